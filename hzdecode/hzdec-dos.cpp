// hzdec-dos: converts HZ on standard input back to 8-bit GB on standard output.
#include "programs.h"

int main(int argc, char **argv)
{
    setUp(HZDEC_DOS, argc, argv);
    HZDEC_DOS.library->filter(&stdIn, &stdOut);
    endProgram(0);
}
