// The command line of hzdec-dos and hzdec-mac: -n must stand alone; any
// other arguments are ignored.
#include "hzdecode.h"

namespace hzdecode {

const Encoding *encoding = nullptr;
int LF2CR = 0;

void readOptions(int argc, char **argv)
{
    LF2CR = argc == 2 && argv[1][0] == '-' && argv[1][1] == 'n';
}

}  // namespace hzdecode
