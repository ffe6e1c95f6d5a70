// hzenc-utf8: converts UTF-8 text on standard input to HZ on standard
// output, optionally keeping every output line within a given length by
// soft line breaks.
#include "programs.h"

int main(int argc, char **argv)
{
    setUp(HZENC_UTF8, argc, argv);
    HZENC_UTF8.library->filter(&stdIn, &stdOut);
    endProgram(0);
}
