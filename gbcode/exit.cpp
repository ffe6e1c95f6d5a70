// The end of the process, once its streams are written out: the programs'
// exitProcess, which a runner of the filters replaces (seams.h).
#include "seams.h"

#include <unistd.h>

void exitProcess(int status)
{
    _exit(status);
}
