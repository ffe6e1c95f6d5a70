// What a run of a program gives, whether as a process (run.h) or inside
// the process that runs it (inprocess.h): its standard output and error,
// byte for byte, and its exit status.
#ifndef TESTS_RESULT_H
#define TESTS_RESULT_H

#include <string>

struct Result {
    std::string out;
    std::string err;
    int status;  // the exit status, or 128 + the signal that ended a process
};

#endif
