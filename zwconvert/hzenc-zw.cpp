// hzenc-zw: converts ZW text on standard input, whose Chinese lines begin
// with "zW" and hold 7-bit GB codes, to HZ on standard output.
#include "zwconvert.h"

int main(int argc, char **argv)
{
    zwconvert::readOptions(argc, argv);
    zwconvert::filter(&stdIn, &stdOut);
    endProgram(0);
}
