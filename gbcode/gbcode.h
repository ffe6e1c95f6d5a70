// GB 2312 codes as HZ carries them (row and cell, each 0x21..0x7E) and the
// one check on them. The local encodings, each with its mappings to and from
// GB codes, have their homes in dos.h (8-bit GB), sgb.h (SGB) and utf8.h
// (UTF-8).
//
// Values are plain ints so that a caller may pass the end-of-input value -1
// or any other out-of-range byte; the mappings compute with it as it is and
// check nothing. Whoever writes a result writes its low eight bits.
#ifndef GBCODE_GBCODE_H
#define GBCODE_GBCODE_H

// The range of each byte of a GB code.
const int GB_FIRST = 0x21, GB_LAST = 0x7E;

// A byte of a GB code as HZ carries it, the range GBrange checks (-1, the
// end of input, is none).
inline bool gbByte(int c)
{
    return c >= GB_FIRST && c <= GB_LAST;
}

// Returns when row and cell both lie in 0x21..0x7E. Otherwise writes
// "GB code out of range: ..." to standard error and ends the program with
// status 1, after the output written so far.
void GBrange(int row, int cell);

// Whether a GB code would read back as the end of GB mode: 0x7E 0x7D is
// written as "~}", which every HZ reader takes as the escape. Row 0x7E holds
// no character, so the encoders drop the input that maps there.
inline bool readsAsClose(int row, int cell)
{
    return row == 0x7E && cell == 0x7D;
}

#endif
