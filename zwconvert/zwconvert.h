// hzenc-zw: the ZW line format to HZ.
#ifndef ZWCONVERT_ZWCONVERT_H
#define ZWCONVERT_ZWCONVERT_H

#include "bytestream.h"

extern int showComment;   // -c: copy comment lines instead of dropping them
extern int mapASCII;      // -a: "#" and a printable byte give the ASCII byte, not its full-width form
extern const char *progname;

[[noreturn]] void warning();
void filter(ByteIn *in, ByteOut *out);

// The same conversion as filter, one byte at a time: the reference that the
// fast paths of filter must match byte for byte.
void plainFilter(ByteIn *in, ByteOut *out);

#endif
