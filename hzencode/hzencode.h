// The two HZ encoders, hzenc-dos (8-bit GB input) and hzenc-mac (SGB
// input): one command line and one encoding loop; the input encoding, a
// value that each program's main names, decides what a byte 0x80..0xFF is.
#ifndef HZENCODE_HZENCODE_H
#define HZENCODE_HZENCODE_H

#include "bytestream.h"
#include "kernels/kernels.h"

namespace hzencode {

struct ByteRange {
    int lo, hi;
};

inline bool inRange(int b, ByteRange r)
{
    return b >= r.lo && b <= r.hi;
}

// How a block loop maps a run of valid characters to their GB codes.
enum Layout {
    HIGH_BIT,  // each byte less its high bit (8-bit GB)
    SGB,       // the SGB arithmetic of the kernels
};

// An 8-bit input encoding of GB 2312. A valid character is a lead byte and
// a trail byte in trail or trail2. A byte of userDefined begins a two-byte
// code without a GB code, dropped as a pair; any other byte 0x80..0xFF is
// dropped alone. Each is reported on standard error.
struct Encoding {
    ByteRange lead, trail, trail2, userDefined;
    void (*toGb)(int lead, int trail, int *row, int *cell);
    void (*fromGb)(int row, int cell, int *lead, int *trail);
    Layout layout;
};

extern const Encoding dosEncoding;  // dos.cpp: 8-bit GB
extern const Encoding macEncoding;  // mac.cpp: SGB

// Settings, written by main (readOptions) before filter runs.
extern const Encoding *encoding;  // the program's input encoding
extern int CR2LF;                 // -n: an input carriage return is written as a line feed
extern int termStyle;             // -t: line-length control on
extern int MAXLEN;                // the longest output line under -t, line feed not counted
extern const int MINLEN;          // the smallest MAXLEN that -t accepts
extern const char *progname;

// Reads the command line into the settings and sets the rest to their
// initial values; a bad one ends the program through warning.
void readOptions(int argc, char **argv);
[[noreturn]] void warning();

// Converts in to out with the block loop of the best kernel of this
// processor; filterWith runs the block loop of kernel k (one this build
// holds), and plainFilter one byte at a time: the reference that the block
// loops must match byte for byte.
void filter(ByteIn *in, ByteOut *out);
void filterWith(kernels::Kernel k, ByteIn *in, ByteOut *out);
void plainFilter(ByteIn *in, ByteOut *out);

}  // namespace hzencode

#endif
