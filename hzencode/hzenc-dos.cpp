// hzenc-dos: converts 8-bit GB (EUC-CN) text on standard input to HZ on
// standard output, optionally keeping every output line within a given
// length by soft line breaks.
#include "programs.h"

int main(int argc, char **argv)
{
    setUp(HZENC_DOS, argc, argv);
    HZENC_DOS.library->filter(&stdIn, &stdOut);
    endProgram(0);
}
