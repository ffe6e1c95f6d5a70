// The two HZ decoders, hzdec-dos (8-bit GB output) and hzdec-mac (SGB
// output): one reader of HZ; only the mapping of each GB code differs.
#ifndef HZDECODE_HZDECODE_H
#define HZDECODE_HZDECODE_H

#include "bytestream.h"

// -n: each line feed written outside GB mode is written as a carriage return.
extern int LF2CR;

void filter(ByteIn *in, ByteOut *out);

// The same conversion as filter, one byte at a time: the reference that the
// fast paths of filter must match byte for byte.
void plainFilter(ByteIn *in, ByteOut *out);

// The output mapping of each decoder: gb2dos or gb2mac.
void gb2local(int row, int cell, int *b1, int *b2);

#endif
