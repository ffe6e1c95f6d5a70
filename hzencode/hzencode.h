// The two HZ encoders, hzenc-dos (8-bit GB input) and hzenc-mac (SGB
// input): one command line and one encoding loop; only the input step, which
// decides what a byte 0x80..0xFF is, differs between them.
#ifndef HZENCODE_HZENCODE_H
#define HZENCODE_HZENCODE_H

#include "bytestream.h"

// Settings, written by main before filter runs.
extern int CR2LF;           // -n: an input carriage return is written as a line feed
extern int termStyle;       // -t: line-length control on
extern int MAXLEN;          // the longest output line under -t, line feed not counted
extern const int MINLEN;    // the smallest MAXLEN that -t accepts
extern const char *progname;

[[noreturn]] void warning();
void filter(ByteIn *in, ByteOut *out);

// The same conversion as filter, one byte at a time: the reference that the
// fast paths of filter must match byte for byte.
void plainFilter(ByteIn *in, ByteOut *out);

// The input step of each encoder. c is a byte 0x80..0xFF just read. When c
// and the byte after it form a valid character, readChar stores its GB code
// and returns 1. Otherwise it reports what it drops on standard error, puts
// back any byte it does not drop, and returns 0. When the input ends
// because a read failed, a lead whose trail was never read is not judged:
// the failure is reported instead.
int readChar(int c, ByteIn *in, int *row, int *cell);

// The bytes of a valid character of the input encoding: a lead byte in
// lead, a trail byte in trail or trail2. Each program's input step defines
// them (dos.cpp, mac.cpp); readChar and the fast path both test them.
struct ByteRange {
    int lo, hi;
};
struct CharBytes {
    ByteRange lead, trail, trail2;
};
extern const CharBytes charBytes;

inline bool isLead(int b)
{
    return b >= charBytes.lead.lo && b <= charBytes.lead.hi;
}

inline bool isTrail(int b)
{
    return (b >= charBytes.trail.lo && b <= charBytes.trail.hi) ||
           (b >= charBytes.trail2.lo && b <= charBytes.trail2.hi);
}

// The program's mapping of a valid character to its GB code: dos2gb or
// mac2gb.
void mapChar(int lead, int trail, int *row, int *cell);

// Whether a GB code would read back as the end of GB mode: 0x7E 0x7D is
// written as "~}", which every HZ reader takes as the escape. Row 0x7E holds
// no character, so the pair that maps there is dropped, not written.
inline bool readsAsClose(int row, int cell)
{
    return row == 0x7E && cell == 0x7D;
}

// Maps the valid pair lead, trail to its GB code and returns 1, or reports
// both bytes as dropped and returns 0 when that code would read as "~}".
int takeChar(int lead, int trail, int *row, int *cell);

#endif
