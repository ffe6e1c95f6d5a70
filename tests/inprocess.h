// Runs the filters inside the test process, on memory files as standard
// input, output and error, with stream buffers of any size: the way the
// differential tests compare every block loop with the byte-at-a-time loop
// at every buffer edge without starting a process per case.
#ifndef TESTS_INPROCESS_H
#define TESTS_INPROCESS_H

#include <cstddef>
#include <functional>
#include <string>

#include "run.h"

struct Streams {
    size_t inSize = 128 * 1024;   // the input buffer
    size_t outSize = 128 * 1024;  // the output and error buffers
    size_t readLimit = 0;         // the most a read gives, 0 for no limit
    bool merged = false;          // standard error on the same file as standard output
};

// Runs body, which reads standard input and writes standard output and
// error as a program would, on input, and gives what it wrote and its
// status. The end of the program (endProgram, from a usage or range error
// or after body returns) comes back here.
Result runInProcess(const std::function<void()> &body, const std::string &input, const Streams &streams = {});

#endif
