// hzdec-utf8: converts HZ on standard input to UTF-8 on standard output.
#include "programs.h"

int main(int argc, char **argv)
{
    setUp(HZDEC_UTF8, argc, argv);
    HZDEC_UTF8.library->filter(&stdIn, &stdOut);
    endProgram(0);
}
