// hzcheck: reports every damaged spot of HZ files, with its line and column,
// and with -r writes them repaired to standard output. Unlike the five
// filters it takes file names. The status is 0 when no error was found, 1
// when one was, 2 when a file could not be read or the command line is
// wrong.
#include "hzcheck.h"

int main(int argc, char **argv)
{
    int files = hzcheck::readOptions(argc, argv);
    endProgram(hzcheck::checkFiles(files, argv));
}
