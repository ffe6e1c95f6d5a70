// SGB, the Macintosh encoding: bytes 0x00..0x7F are ASCII; a character is a
// lead byte 0x81..0xAF, which covers an odd row and the even row after it,
// and a trail byte that gives the parity and the cell (0x40..0x7E,
// 0x80..0x9E for odd rows, 0x9F..0xFC for even rows). Lead bytes 0xF0..0xFC
// begin user-defined codes and 0xB0..0xEF, 0xFD..0xFF are single-byte
// characters, none of which has a GB code. Its mappings, its description
// and its block mapping.
#ifndef GBCODE_SGB_H
#define GBCODE_SGB_H

#include <cstddef>

#include "encoding.h"

void mac2gb(int lead, int trail, int *row, int *cell);
void gb2mac(int row, int cell, int *lead, int *trail);

// Its characters, as the encoder reads them and the decoder writes them.
extern const Encoding sgbEncoding;

// The block mapping: mac2gb (TO_GB) or gb2mac (FROM_GB) on a run of whole
// characters or codes, with kernel K.
template <MapDirection d, class K>
void sgbBlockMap(const unsigned char *p, size_t n, unsigned char *o)
{
    if (d == TO_GB)
        K::sgbToGb(p, n, o);
    else
        K::gbToSgb(p, n, o);
}

#endif
