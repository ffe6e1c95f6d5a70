// The test seams: what the byte streams offer only to the code that runs
// the filters inside its own process (the in-process runner of the tests
// and fuzz harnesses, tests/inprocess.h, and the benchmark's hz-kernels).
// The programs use none of it but exitProcess, which they reach through
// endProgram.
//
// - A stream over any descriptor, with a buffer of fewer bytes than
//   STREAM_CAPACITY and reads of at most a few bytes, so that buffer edges
//   and short reads fall everywhere: openIn and openOut, which set the
//   fields size and readLimit of ByteIn and ByteOut. A program's streams
//   use the whole buffer and read without a limit.
// - The end of the process: exitProcess, which endProgram calls once the
//   streams are written out. The programs link the one of exit.cpp, which
//   ends the process; a runner links its own instead, which jumps back to
//   it (exit.cpp is a library of its own for that).
#ifndef GBCODE_SEAMS_H
#define GBCODE_SEAMS_H

#include "bytestream.h"

// Makes fd the descriptor of in, with nothing read from it yet, a buffer of
// size bytes (1..STREAM_CAPACITY) and reads of at most readLimit bytes (0:
// no limit); likewise for out, without the limit.
void openIn(ByteIn *in, int fd, size_t size = STREAM_CAPACITY, size_t readLimit = 0);
void openOut(ByteOut *out, int fd, size_t size = STREAM_CAPACITY);

// How the process really ends once the streams are written out.
[[noreturn]] void exitProcess(int status);

#endif
