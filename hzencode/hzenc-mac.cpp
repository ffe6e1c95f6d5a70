// hzenc-mac: converts SGB (Macintosh) text on standard input to HZ on
// standard output, optionally keeping every output line within a given
// length by soft line breaks.
#include "hzencode.h"

int main(int argc, char **argv)
{
    hzencode::encoding = &hzencode::macEncoding;
    hzencode::readOptions(argc, argv);
    hzencode::filter(&stdIn, &stdOut);
    endProgram(0);
}
