// hzenc-zw: the ZW line format to HZ.
#ifndef ZWCONVERT_ZWCONVERT_H
#define ZWCONVERT_ZWCONVERT_H

#include "bytestream.h"
#include "kernels/kernels.h"

namespace zwconvert {

// Settings, written by main (readOptions) before filter runs.
extern int showComment;  // -c: copy comment lines instead of dropping them
extern int mapASCII;  // -a: "#" and a printable byte give the ASCII byte, not its full-width form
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

}  // namespace zwconvert

#endif
