// hzdec-mac: converts HZ on standard input back to SGB on standard output.
#include "hzdecode.h"

int main(int argc, char **argv)
{
    hzdecode::decoding = &hzdecode::macDecoding;
    hzdecode::readOptions(argc, argv);
    hzdecode::filter(&stdIn, &stdOut);
    endProgram(0);
}
