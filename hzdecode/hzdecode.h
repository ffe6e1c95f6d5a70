// The two HZ decoders, hzdec-dos (8-bit GB output) and hzdec-mac (SGB
// output): one reader of HZ; the output encoding, a value that each
// program's main names, decides how a GB code is written.
#ifndef HZDECODE_HZDECODE_H
#define HZDECODE_HZDECODE_H

#include "bytestream.h"
#include "kernels/kernels.h"

namespace hzdecode {

// How a block loop maps a run of GB codes to the output encoding.
enum Layout {
    HIGH_BIT,  // each byte with its high bit set (8-bit GB)
    SGB,       // the SGB arithmetic of the kernels
};

struct Decoding {
    void (*fromGb)(int row, int cell, int *b1, int *b2);  // gb2dos or gb2mac
    Layout layout;
};

extern const Decoding dosDecoding;  // dos.cpp: 8-bit GB
extern const Decoding macDecoding;  // mac.cpp: SGB

// Settings, written by main (readOptions) before filter runs.
extern const Decoding *decoding;  // the program's output encoding
extern int LF2CR;  // -n: each line feed written outside GB mode is written as a carriage return

// Reads the command line: -n as the one argument sets LF2CR; any other
// arguments are ignored.
void readOptions(int argc, char **argv);

// Converts in to out with the block loop of the best kernel of this
// processor; filterWith runs the block loop of kernel k (one this build
// holds), and plainFilter one byte at a time: the reference that the block
// loops must match byte for byte.
void filter(ByteIn *in, ByteOut *out);
void filterWith(kernels::Kernel k, ByteIn *in, ByteOut *out);
void plainFilter(ByteIn *in, ByteOut *out);

}  // namespace hzdecode

#endif
