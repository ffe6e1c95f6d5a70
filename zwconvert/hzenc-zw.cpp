// hzenc-zw: converts ZW text on standard input, whose Chinese lines begin
// with "zW" and hold 7-bit GB codes, to HZ on standard output.
#include "programs.h"

int main(int argc, char **argv)
{
    setUp(HZENC_ZW, argc, argv);
    HZENC_ZW.library->filter(&stdIn, &stdOut);
    endProgram(0);
}
