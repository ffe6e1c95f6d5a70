// The three HZ encoders, hzenc-dos (8-bit GB input), hzenc-mac (SGB input)
// and hzenc-utf8 (UTF-8 input): one command line and one encoding loop; the
// input encoding, which each program's main sets, decides what a byte
// 0x80..0xFF is.
#ifndef HZENCODE_HZENCODE_H
#define HZENCODE_HZENCODE_H

#include "bytestream.h"
#include "encoding.h"
#include "kernels/kernels.h"

namespace hzencode {

// Settings, written by main (readOptions) before filter runs.
extern const Encoding *encoding;  // the program's input encoding (dos.h, sgb.h, utf8.h)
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
