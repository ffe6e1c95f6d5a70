// The command line of hzenc-zw: -c and -a.
#include "zwconvert.h"

namespace zwconvert {

int showComment = 0;
int mapASCII = 0;
const char *progname = "hzenc-zw";

void warning()
{
    putMessage(&stdErr, "usage: %s [-c] [-a] < foo.zw > foo.hz\n", progname);
    endProgram(1);
}

void readOptions(int argc, char **argv)
{
    // Clears what an earlier call may have set.
    showComment = 0;
    mapASCII = 0;
    // Comes before the loop because warning prints progname; with no argv[0] the built-in name
    // stays.
    if (argc > 0 && argv[0] != nullptr)
        progname = argv[0];
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (arg[0] != '-')
            warning();
        // A lone "-" has its terminating null here, so it falls to default and ends in the usage
        // message.
        switch (arg[1]) {
        case 'a':
            mapASCII = 1;
            break;
        case 'c':
            showComment = 1;
            break;
        default:
            warning();
        }
    }
}

}  // namespace zwconvert
