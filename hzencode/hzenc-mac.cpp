// hzenc-mac: converts SGB (Macintosh) text on standard input to HZ on
// standard output, optionally keeping every output line within a given
// length by soft line breaks.
#include "programs.h"

int main(int argc, char **argv)
{
    setUp(HZENC_MAC, argc, argv);
    HZENC_MAC.library->filter(&stdIn, &stdOut);
    endProgram(0);
}
