// The three HZ decoders, hzdec-dos (8-bit GB output), hzdec-mac (SGB
// output) and hzdec-utf8 (UTF-8 output): one reader of HZ; the output
// encoding, which each program's main sets, decides how a GB code is
// written.
#ifndef HZDECODE_HZDECODE_H
#define HZDECODE_HZDECODE_H

#include "bytestream.h"
#include "encoding.h"
#include "kernels/kernels.h"

namespace hzdecode {

// Settings, written by main (readOptions) before filter runs.
extern const Encoding *encoding;  // the program's output encoding (dos.h, sgb.h, utf8.h)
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
