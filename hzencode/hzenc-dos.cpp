// hzenc-dos: converts 8-bit GB (EUC-CN) text on standard input to HZ on
// standard output, optionally keeping every output line within a given
// length by soft line breaks.
#include "dos.h"
#include "hzencode.h"

int main(int argc, char **argv)
{
    hzencode::encoding = &dosEncoding;
    hzencode::readOptions(argc, argv);
    hzencode::filter(&stdIn, &stdOut);
    endProgram(0);
}
