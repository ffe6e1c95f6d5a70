// hzdec-dos and hzdec-mac: convert HZ on standard input back to 8-bit GB or
// SGB on standard output. The one option, -n, must stand alone; any other
// arguments are ignored.
#include "hzdecode.h"

int LF2CR = 0;

int main(int argc, char **argv)
{
    LF2CR = argc == 2 && argv[1][0] == '-' && argv[1][1] == 'n';
    filter(&stdIn, &stdOut);
    endProgram(0);
}
