// hzdec-mac: converts HZ on standard input back to SGB on standard output.
#include "programs.h"

int main(int argc, char **argv)
{
    setUp(HZDEC_MAC, argc, argv);
    HZDEC_MAC.library->filter(&stdIn, &stdOut);
    endProgram(0);
}
