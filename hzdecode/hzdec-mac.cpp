// hzdec-mac: converts HZ on standard input back to SGB on standard output.
#include "hzdecode.h"
#include "sgb.h"

int main(int argc, char **argv)
{
    hzdecode::encoding = &sgbEncoding;
    hzdecode::readOptions(argc, argv);
    hzdecode::filter(&stdIn, &stdOut);
    endProgram(0);
}
