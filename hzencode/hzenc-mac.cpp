// hzenc-mac: converts SGB (Macintosh) text on standard input to HZ on
// standard output, optionally keeping every output line within a given
// length by soft line breaks.
#include "hzencode.h"
#include "sgb.h"

int main(int argc, char **argv)
{
    hzencode::encoding = &sgbEncoding;
    hzencode::readOptions(argc, argv);
    hzencode::filter(&stdIn, &stdOut);
    endProgram(0);
}
