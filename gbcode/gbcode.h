// GB 2312 codes as HZ carries them (row and cell, each 0x21..0x7E), the one
// check on them, and the mappings to and from the two 8-bit local encodings:
// SGB on the Macintosh and 8-bit GB (EUC-CN) on DOS.
//
// Values are plain ints so that a caller may pass the end-of-input value -1
// or any other out-of-range byte; the mappings compute with it as it is and
// check nothing. Whoever writes a result writes its low eight bits.
#ifndef GBCODE_GBCODE_H
#define GBCODE_GBCODE_H

// Returns when row and cell both lie in 0x21..0x7E. Otherwise writes
// "GB code out of range: ..." to standard error and ends the program with
// status 1, after the output written so far.
void GBrange(int row, int cell);

// SGB: a lead byte 0x81..0xAF covers an odd row and the even row after it;
// the trail byte gives the parity and the cell (0x40..0x7E, 0x80..0x9E for
// odd rows, 0x9F..0xFC for even rows).
void mac2gb(int lead, int trail, int *row, int *cell);
void gb2mac(int row, int cell, int *lead, int *trail);

// 8-bit GB: both bytes carry the high bit.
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

#endif
