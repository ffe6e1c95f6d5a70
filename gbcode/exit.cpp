// The end of the process, once its streams are written out.
#include "bytestream.h"

#include <unistd.h>

void exitProcess(int status)
{
    _exit(status);
}
