// Runs the programs' logic inside the process of the test suite or of a
// fuzz harness: memory files as standard input, output and error, stream
// buffers of any size, reads cut short, and an exitProcess that jumps back
// to the runner when the program ends (endProgram, from a usage or range
// error or after its filter), so that the block loops can be compared with
// the byte-at-a-time loop at every buffer edge without a process per case.
#ifndef TESTS_INPROCESS_H
#define TESTS_INPROCESS_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "programs.h"
#include "result.h"

struct Streams {
    size_t inSize = STREAM_CAPACITY;   // the input buffer
    size_t outSize = STREAM_CAPACITY;  // the output and error buffers
    size_t readLimit = 0;              // the most a read gives, 0 for no limit
    bool merged = false;               // standard error on the same file as standard output
};

// Runs body, which reads standard input and writes standard output and
// error as a program would, on input, and gives what it wrote and its
// status; the program ends as main ends it when body returns. Code that
// runs in body must own no memory: the end of the program jumps out of it.
// When readInput is given, it tells whether the program read its input (or
// found it empty), which a program that its command line ends does not.
Result runInProcess(const std::function<void()> &body, const std::string &input, const Streams &streams = {},
                    bool *readInput = nullptr);

// The loop that a run takes where main calls filter: plainFilter, or the
// block loop of a kernel that this build holds.
struct Loop {
    bool plain;
    kernels::Kernel kernel;
};
const Loop PLAIN = {true, kernels::PORTABLE};
inline Loop blockLoopOf(kernels::Kernel k)
{
    return {false, k};
}

// Runs program as its main does (argv[0] its name, args after it: setUp,
// then the loop in place of filter) on input.
Result runProgramInProcess(const Program &program, const std::vector<std::string> &args, Loop loop,
                           const std::string &input, const Streams &streams = {}, bool *readInput = nullptr);

// The kernels that this build holds, in the order of kernels::KERNELS.
std::vector<kernels::Kernel> builtKernels();

#endif
