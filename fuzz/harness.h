// What the fuzz harnesses share. The libraries of all six programs link
// into one harness, each program's command line is read by its own
// readOptions, and the in-process runner of the tests (tests/inprocess.h)
// runs them on memory files, so that usage errors and fatal range errors
// are reached like any other path.
#ifndef FUZZ_HARNESS_H
#define FUZZ_HARNESS_H

#include <cstdint>
#include <string>
#include <vector>

#include "inprocess.h"
#include "programs.h"

// A run of a program (tests/inprocess.h), and whether it got past its
// options and read the input.
struct Run : Result {
    bool filterRan = false;
};

// Runs p as its main would (setUp, then filterWith in place of filter),
// with argv[0] = p.name and args after it, input on standard input, and
// the block loop of the case's kernel. When it got to its filter, runs it
// again with plainFilter (whole buffers, no read limit) and stops the
// fuzzer unless stdout, stderr and status are the same.
Run runProgram(const Program &p, const std::vector<std::string> &args, const std::string &input);

// What the fuzzer's input asks for: its first byte chooses the command line.
// A first byte 0xC0..0xFF is followed by (byte & 3) raw arguments, each
// ended by a NUL byte, for the option parser; any other first byte is a set
// of flags that the harness turns into valid options (bits 0..2; when bit 2
// is set the byte after it is a number for them), the size of the reads
// (bits 3..5, see readSize), and in bits 6..7 the kernel and the stream
// buffers: 0 the best kernel with buffers of 1021 bytes, 1 the portable
// kernel with those, 2 the best kernel with an input buffer of 4099 bytes
// and output buffers of 701, 3 the SIMD kernel below the best (SSE2 where
// AVX2 runs, else the best) with buffers of 1021. The kernels are those of
// kernelsToRun (tests/kernelchoice.h): with HZ_KERNEL set, its kernel
// stands in for all of them.
struct Case {
    bool raw;
    unsigned flags;
    unsigned number;
    size_t readSize;                // 0: as much as the buffer takes
    kernels::Kernel kernel;         // the block loop to compare with plainFilter
    size_t inSize, outSize;         // the stream buffers
    std::vector<std::string> args;  // the raw arguments
    std::string data;               // the program's input
};
Case parseCase(const uint8_t *bytes, size_t size);

// From now on programs run with c's kernel and stream buffers, and each read
// of their standard input gives at most c.readSize bytes (0: no limit), as
// a slow pipe would. The plainFilter run of the comparison reads without a
// limit and with whole buffers, so that it also shows that the output does
// not depend on where the reads end.
void useCase(const Case &c);

// The text an encoder keeps of its input and the warnings it writes for the
// bytes it drops, by the rules for valid characters: hzenc-dos takes lead
// and trail 0xA1..0xFE; hzenc-mac takes lead 0x81..0xAF with trail
// 0x40..0x7E or 0x80..0xFC, drops a user-defined code (lead 0xF0..0xFC with a
// valid trail) as a pair, and any other high byte alone. Both drop the pair
// of the GB code 0x7E 0x7D, which would read as "~}", reporting each byte.
struct Kept {
    std::string text;      // ASCII (carriage returns as line feeds under -n) and valid pairs
    std::string warnings;  // exactly what the encoder writes on standard error
};
Kept keptByEncoder(const std::string &input, bool mac, bool cr2lf);

// Checks the HZ escapes of an encoder's output: every byte is 7-bit, and
// between "~{" and "~}" come only two-byte units of 0x21..0x7E.
void checkGBBytes(const std::string &hz);

// Checks that no line of hz is longer than maxlen bytes.
void checkLineLengths(const std::string &hz, int maxlen);

// Valid options for an encoder from a case's flags: 1 "-n", 2 "-t", and
// with 4 as well "-t" followed by the case's number.
std::vector<std::string> encoderOptions(const Case &c);

// Runs an encoder on the case with its raw arguments or encoderOptions.
// When the command line is bad (filterRan false), checks that the run gave
// the usage message, status 1 and no output.
Run runEncoderCase(const Program &encoder, const Case &c);

// The command line of a decoder for a case: its raw arguments, or "-n"
// when flag 1 is set.
std::vector<std::string> decoderOptions(const Case &c);

// Encodes text with encoder under the options the case chooses (but -n,
// which would turn carriage returns into line feeds) and expects decoder,
// with args, to give it back without a message, its line feeds as carriage
// returns under lfToCr.
void expectRoundTrip(const Program &encoder, const Program &decoder, const Case &c,
                     const std::vector<std::string> &args, const std::string &text, bool lfToCr);

// The usage message of a program with this option summary.
std::string usage(const char *name, const char *options);

// Stops the fuzzer with a message when cond is false; the input is saved.
#define FUZZ_CHECK(cond, ...) \
    do { \
        if (!(cond)) \
            fuzzFailure(__FILE__, __LINE__, #cond, __VA_ARGS__); \
    } while (0)
[[noreturn]] void fuzzFailure(const char *file, int line, const char *cond, const char *fmt, ...);

// Bytes as C-like escapes, for messages.
std::string shown(const std::string &bytes);

#endif
