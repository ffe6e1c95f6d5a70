// UTF-8: bytes 0x00..0x7F are ASCII; a character is a lead byte 0xC2..0xF4
// and one to three continuation bytes 0x80..0xBF. The characters of GB 2312
// are those of glibc's iconv GB2312 converter (unicode.h), all below
// U+10000, so of two or three bytes. Its sequences, its mappings (tables
// that the compiler builds both ways from that one list), its description
// and its block mappings.
#ifndef GBCODE_UTF8_H
#define GBCODE_UTF8_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encoding.h"

// The number of bytes of a UTF-8 sequence that begins with the byte lead: 1
// for ASCII, 2 to 4 for a lead byte, and 0 for a byte that begins none: a
// continuation byte 0x80..0xBF, 0xC0 and 0xC1 (which could begin only
// overlong forms) and 0xF5..0xFF (past U+10FFFF).
inline int utf8Length(int lead)
{
    if (lead < 0x80)
        return lead < 0 ? 0 : 1;
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return lead < 0xF5 ? 4 : 0;
}

// Whether b may stand at offset k (1 to length - 1) of a sequence that
// begins with lead: a continuation byte 0x80..0xBF, and as the second byte
// after 0xE0, 0xED, 0xF0 and 0xF4 only those that rule out an overlong form
// (E0 80..9F, F0 80..8F), a surrogate (ED A0..BF) and a code point past
// U+10FFFF (F4 90..BF).
inline bool utf8Follows(int lead, int k, int b)
{
    int lo = 0x80, hi = 0xBF;
    if (k == 1) {
        if (lead == 0xE0)
            lo = 0xA0;
        else if (lead == 0xED)
            hi = 0x9F;
        else if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;
    }
    return b >= lo && b <= hi;
}

// Reads the rest of the UTF-8 sequence whose first byte c (0x80..0xFF) was
// just read from in, and returns its code point. When c begins no valid
// sequence, returns -1 after reporting c and each continuation byte read
// after it, one message a byte ("ignored invalid UTF-8 byte: ..."; read
// afresh, each of those would begin no sequence either), and gives back the
// byte that ended the sequence, to be read afresh. When the input ends
// because a read failed in the middle of the sequence, returns -1 without a
// report: the rest of it was never read.
long readUtf8(int c, ByteIn *in);

// A character of GB 2312 as UTF-8: its bytes (at most three, as every one
// lies below U+10000) and their number, 0 for a GB code without a
// character. A fast path may copy all four bytes of the entry and advance
// by length.
struct Utf8Bytes {
    unsigned char bytes[3];
    unsigned char length;
};

// The number of groups of 64 code points from U+0800 on that hold a
// character of GB 2312, and one more, of none.
const int UNICODE_GROUPS = 336;

struct UnicodeTables {
    // By GB code, row << 7 | cell.
    Utf8Bytes utf8[128 * 128];
    // The GB codes, row and cell (0 and 0 for none), of U+0080..U+07FF, the
    // characters of two bytes in UTF-8, by code point - 0x80.
    unsigned char gbOf2[0x800 - 0x80][2];
    // For a character of three bytes in UTF-8, 0xE0 | a, 0x80 | b, 0x80 | c
    // (U+0800..U+FFFF), where in gbOf3 the group of 64 that holds it starts,
    // at b * 256 + a: the first two bytes of a sequence as a little-endian
    // word, masked by 0x3F0F. The overlong forms (a = 0, b < 0x20) and the
    // surrogates are in group 0, which holds no GB code.
    uint16_t groupOf3[0x3F10];
    // At that start + c, the GB code of the character.
    unsigned char gbOf3[UNICODE_GROUPS * 64][2];
};

extern const UnicodeTables unicodeTables;

// The UTF-8 of the GB code (row, cell), each 0x21..0x7E.
inline const Utf8Bytes &gb2utf8(int row, int cell)
{
    return unicodeTables.utf8[row << 7 | cell];
}

// The GB code of the character cp: false when GB 2312 has none. Besides
// the characters that iconv maps, U+00B7 (middle dot) and U+2014 (em dash)
// give 0x21 0x24 and 0x21 0x2A, as GBK and GB 18030 map them: modern text
// writes these where GB 2312 text had those codes, whose characters are
// U+30FB and U+2015 for iconv.
inline bool unicode2gb(long cp, int *row, int *cell)
{
    const unsigned char *gb;
    if (cp < 0x80 || cp > 0xFFFF)
        return false;
    if (cp < 0x800)
        gb = unicodeTables.gbOf2[cp - 0x80];
    else
        gb = unicodeTables
                 .gbOf3[unicodeTables.groupOf3[(cp >> 6 & 0x3F) << 8 | cp >> 12] + (cp & 0x3F)];
    *row = gb[0];
    *cell = gb[1];
    return gb[0] != 0;
}

// Its characters, as the encoder reads them and the decoder writes them: a
// character without a GB code, and each byte of an invalid sequence, is
// dropped with a message; a GB code without a character is written as
// U+FFFD with one.
extern const Encoding utf8Encoding;

// The block mappings, which the block loops run on whole runs: each stops
// where the scalar step has to decide.

// Writes the UTF-8 of the GB codes among the n bytes at p (n even, each
// byte 0x21..0x7E) to o, up to the first code without a character, and
// returns the number of bytes of p taken; *end is the end of what it wrote.
// Writes up to one byte past that end.
inline size_t gbRunToUtf8(const unsigned char *p, size_t n, unsigned char *o, unsigned char **end)
{
    const Utf8Bytes *const utf8 = unicodeTables.utf8;
    size_t i = 0;
    for (; i < n; i += 2) {
        const Utf8Bytes &u = utf8[p[i] << 7 | p[i + 1]];
        if (u.length == 0)
            break;
        memcpy(o, &u, sizeof u);
        o += u.length;
    }
    *end = o;
    return i;
}

// The four bytes at p as a word whose lowest byte is p[0].
inline uint32_t littleEndian32(const unsigned char *p)
{
    uint32_t w;
    memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap32(w);
#endif
    return w;
}

// Writes the GB codes of at most max characters of the UTF-8 at p to o,
// two bytes each, up to the first byte at or past n or the first sequence
// that is not a valid one of two or three bytes with a GB code, and returns
// the number of bytes of p taken; *chars is the number of characters. The
// last sequence taken may end up to two bytes past n, and the four bytes
// from its start are read: the caller's buffer must hold them.
size_t utf8RunToGb(const unsigned char *p, size_t n, size_t max, unsigned char *o, size_t *chars);

#endif
