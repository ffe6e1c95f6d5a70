// What the encoders and the decoders know of a local encoding of GB 2312:
// one description for both, an Encoding. Each encoding has its home in a
// file of its own, which defines its Encoding beside its scalar mappings and
// its block mapping: dos.h (8-bit GB), sgb.h (SGB) and utf8.h (UTF-8).
//
// An encoder reaches the encoding through readChar (by readCharOf), a
// decoder through writeChar (by writeCharOf), and their block loops through
// blocks (encodings.h) and, for a two-byte encoding, the ranges of its
// bytes.
// 8-bit GB and SGB are two-byte encodings: a character is a lead byte and a
// trail byte, and the steps at the end of this file implement readChar and
// writeChar on that.
#ifndef GBCODE_ENCODING_H
#define GBCODE_ENCODING_H

#include "bytestream.h"
#include "gbcode.h"

struct ByteRange {
    int lo, hi;
};

inline bool inRange(int b, ByteRange r)
{
    return b >= r.lo && b <= r.hi;
}

// How the block loops map a run of whole characters to GB codes and back
// (encodings.h holds the mapping of each).
enum BlockMapping {
    HIGH_BIT,        // dos.h: each byte with its high bit flipped
    SGB_ARITHMETIC,  // sgb.h: the SGB arithmetic on lead and trail bytes
    UTF8_TABLES,     // utf8.h: the tables of the characters, on runs of any length
};

// Which way a block mapping goes.
enum MapDirection { TO_GB, FROM_GB };

// The characters of a two-byte encoding: a lead byte and a trail byte in
// trail or trail2, the mappings of such a pair to its GB code and back, and
// the report of a byte that begins no character (ignoreByte). The report is
// reached through the encoding, so that the messages of a program are
// those of the encodings it names (tests/manpages_test.cpp).
struct PairEncoding {
    ByteRange lead, trail, trail2;
    void (*toGb)(int lead, int trail, int *row, int *cell);
    void (*fromGb)(int row, int cell, int *lead, int *trail);
    int (*ignore)(int c);
};

inline bool isTrail(const PairEncoding &e, int b)
{
    return inRange(b, e.trail) || inRange(b, e.trail2);
}

struct Encoding {
    // The encoder's input step, for c, a byte 0x80..0xFF just read from in:
    // reads the rest of the character that c begins and returns 1 with its
    // GB code, or returns 0 having reported on standard error what it drops
    // and given back any byte it does not drop. A code that would read as
    // "~}" (readsAsClose) is dropped. When the input ends because a read
    // failed, a character whose rest was never read is not judged.
    int (*readChar)(int c, ByteIn *in, int *row, int *cell);
    // The same for the first byte of the input, where an encoding reads it
    // otherwise (UTF-8 drops a byte-order mark there without a word); null
    // where it does not.
    int (*readFirstChar)(int c, ByteIn *in, int *row, int *cell);
    // The decoder's output step: writes the character of the GB code (row,
    // cell), both bytes 0x21..0x7E.
    void (*writeChar)(int row, int cell, ByteOut *out);
    BlockMapping blocks;
    PairEncoding pairs;  // for a two-byte encoding (readCharOf)
};

// Reports the byte c, a byte 0x80..0xFF that begins no character, as
// dropped ("ignored non-Ascii character"). Returns 0, as readChar does then.
int ignoreByte(int c);

// For a byte c that begins no character and next, the byte read after it:
// gives back next, to be read again, and returns true, c then to be
// dropped; or, when next is the end of an input that a failed read cut
// short, returns false: c is left unjudged.
inline bool giveBack(int next, ByteIn *in)
{
    if (next < 0 && readFailed(in))
        return false;
    ungetByte(in, next);
    return true;
}

// readChar of a two-byte encoding: a lead byte and a trail byte give their
// GB code; a lead without a trail and any other byte are dropped alone, a
// pair whose code reads as "~}" both bytes, each reported.
inline int readPair(const PairEncoding &e, int c, ByteIn *in, int *row, int *cell)
{
    if (!inRange(c, e.lead))
        return e.ignore(c);
    int trail = getByte(in);
    if (!isTrail(e, trail))
        return giveBack(trail, in) ? e.ignore(c) : 0;
    e.toGb(c, trail, row, cell);
    if (!readsAsClose(*row, *cell))
        return 1;
    e.ignore(c);
    return e.ignore(trail);
}

// The encoder's input step of encoding e: readChar, but a lead byte of a
// two-byte encoding is taken here, which gives what readChar gives and
// saves the call through it on the commonest case. (An encoding without
// pairs has the empty range {1, 0} as its lead.)
inline int readCharOf(const Encoding *e, int c, ByteIn *in, int *row, int *cell)
{
    if (inRange(c, e->pairs.lead))
        return readPair(e->pairs, c, in, row, cell);
    return e->readChar(c, in, row, cell);
}

// Writes the two bytes that fromGb maps the GB code (row, cell) to.
inline void putPair(void (*fromGb)(int row, int cell, int *b1, int *b2), int row, int cell,
                    ByteOut *out)
{
    int b1, b2;
    fromGb(row, cell, &b1, &b2);
    putByte(out, b1);
    putByte(out, b2);
}

// writeChar of a two-byte encoding whose mapping from GB codes is fromGb.
template <void (*fromGb)(int row, int cell, int *b1, int *b2)>
void writePair(int row, int cell, ByteOut *out)
{
    putPair(fromGb, row, cell, out);
}

// The decoder's output step of encoding e: writeChar, but the GB code of a
// two-byte encoding is mapped and written here, as writeChar writes it,
// which saves the call through writeChar. (An encoding without pairs has
// no fromGb.)
inline void writeCharOf(const Encoding *e, int row, int cell, ByteOut *out)
{
    if (e->pairs.fromGb != nullptr)
        putPair(e->pairs.fromGb, row, cell, out);
    else
        e->writeChar(row, cell, out);
}

#endif
