// hzenc-zw: the ZW line format to HZ.
#ifndef ZWCONVERT_ZWCONVERT_H
#define ZWCONVERT_ZWCONVERT_H

#include "bytestream.h"

extern int showComment;   // -c: copy comment lines instead of dropping them
extern int mapASCII;      // -a: "#" and a printable byte give the ASCII byte, not its full-width form
extern const char *progname;

[[noreturn]] void warning();
void filter(ByteIn *in, ByteOut *out);

#endif
