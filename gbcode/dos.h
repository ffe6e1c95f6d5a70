// 8-bit GB, the DOS encoding (EUC-CN): a character is two bytes, the row and
// the cell of its GB code each with the high bit set (0xA1..0xFE for a valid
// code); bytes 0x00..0x7F are ASCII. Its mappings, its description and its
// block mapping.
#ifndef GBCODE_DOS_H
#define GBCODE_DOS_H

#include <cstddef>

#include "encoding.h"

inline void dos2gb(int b1, int b2, int *row, int *cell)
{
    *row = b1 - 0x80;
    *cell = b2 - 0x80;
}

inline void gb2dos(int row, int cell, int *b1, int *b2)
{
    *b1 = row + 0x80;
    *b2 = cell + 0x80;
}

// The range of both bytes of a valid character.
constexpr ByteRange DOS_BYTES = {0xA1, 0xFE};

// Its characters, as the encoder reads them and the decoder writes them.
extern const Encoding dosEncoding;

// The block mapping: on valid characters dos2gb and gb2dos flip the high
// bit of each byte, so a copy with kernel K that flips it maps a run of
// them either way.
const unsigned char DOS_HIGH_BIT = 0x80;

template <class K>
void dosBlockMap(const unsigned char *p, size_t n, unsigned char *o)
{
    K::copy(p, n, o, DOS_HIGH_BIT);
}

#endif
