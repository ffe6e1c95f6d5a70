// hzdec-dos: converts HZ on standard input back to 8-bit GB on standard output.
#include "dos.h"
#include "hzdecode.h"

int main(int argc, char **argv)
{
    hzdecode::encoding = &dosEncoding;
    hzdecode::readOptions(argc, argv);
    hzdecode::filter(&stdIn, &stdOut);
    endProgram(0);
}
