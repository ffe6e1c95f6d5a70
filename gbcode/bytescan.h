// Bulk copying for the fast paths of the filters: a run of bytes that need
// no decision is copied (and, where the encoding asks for it, has its high
// bit flipped) in one pass, 16 bytes at a time where SSE2 is there, and the
// copy stops at the first byte that the byte-at-a-time loop must see.
//
// For text whose runs are short, a block of 64 bytes is classified at once
// into bit masks (bit i for byte i), so that the filters find each run's end
// with a count of trailing zeros instead of a branch per byte.
#ifndef GBCODE_BYTESCAN_H
#define GBCODE_BYTESCAN_H

#include <cstddef>
#include <cstdint>

#include "gbcode.h"
#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#define BYTESCAN_SSE2 1
#endif

// Copies bytes from p to o, each XORed with flip, for as long as they lie in
// lo..hi and differ from stop1 and stop2, at most n of them, and returns how
// many it copied. A stop byte outside lo..hi stops nothing more, so a caller
// that needs fewer stops passes such a byte. o must have room for n bytes;
// bytes after the returned count may have been written too.
inline size_t copySpan(const unsigned char *p, size_t n, unsigned char *o, unsigned char lo,
                       unsigned char hi, unsigned char stop1, unsigned char stop2,
                       unsigned char flip)
{
    size_t i = 0;
#ifdef BYTESCAN_SSE2
    // b lies in lo..hi exactly when b - lo (modulo 256) is at most hi - lo.
    const __m128i low = _mm_set1_epi8((char)lo), width = _mm_set1_epi8((char)(hi - lo));
    const __m128i s1 = _mm_set1_epi8((char)stop1), s2 = _mm_set1_epi8((char)stop2);
    const __m128i bits = _mm_set1_epi8((char)flip);
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        __m128i d = _mm_sub_epi8(v, low);
        __m128i good = _mm_cmpeq_epi8(_mm_min_epu8(d, width), d);
        __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(v, s1), _mm_cmpeq_epi8(v, s2));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i), _mm_xor_si128(v, bits));
        unsigned bad = (unsigned)_mm_movemask_epi8(_mm_andnot_si128(stop, good)) ^ 0xFFFFu;
        if (bad != 0)
            return i + (size_t)__builtin_ctz(bad);
    }
#endif
    for (; i < n; i++) {
        unsigned char b = p[i];
        if (b < lo || b > hi || b == stop1 || b == stop2)
            break;
        o[i] = (unsigned char)(b ^ flip);
    }
    return i;
}

const size_t BLOCK = 64;
// The bits of the even positions of a block.
const uint64_t EVEN_BITS = 0x5555555555555555u;

// Bit i is set when p[i] lies in lo..hi, for the BLOCK bytes at p.
inline uint64_t rangeBits(const unsigned char *p, unsigned char lo, unsigned char hi)
{
    uint64_t bits = 0;
#ifdef BYTESCAN_SSE2
    const __m128i low = _mm_set1_epi8((char)lo), width = _mm_set1_epi8((char)(hi - lo));
    for (size_t i = 0; i < BLOCK; i += 16) {
        __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)), low);
        unsigned m = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, width), d));
        bits |= (uint64_t)m << i;
    }
#else
    for (size_t i = 0; i < BLOCK; i++)
        bits |= (uint64_t)((unsigned char)(p[i] - lo) <= (unsigned char)(hi - lo)) << i;
#endif
    return bits;
}

inline uint64_t byteBits(const unsigned char *p, unsigned char b)
{
#ifdef BYTESCAN_SSE2
    uint64_t bits = 0;
    const __m128i v = _mm_set1_epi8((char)b);
    for (size_t i = 0; i < BLOCK; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        bits |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(x, v)) << i;
    }
    return bits;
#else
    return rangeBits(p, b, b);
#endif
}

// Bit i is set when p[i] is 0x80 or above.
inline uint64_t highBits(const unsigned char *p)
{
#ifdef BYTESCAN_SSE2
    uint64_t bits = 0;
    for (size_t i = 0; i < BLOCK; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        bits |= (uint64_t)(unsigned)_mm_movemask_epi8(x) << i;
    }
    return bits;
#else
    return rangeBits(p, 0x80, 0xFF);
#endif
}

// The number of set bits below the lowest clear one: the length of the run
// that starts at bit 0.
inline unsigned runLength(uint64_t bits)
{
    if (~bits == 0)
        return 64;
#ifdef __GNUC__
    return (unsigned)__builtin_ctzll(~bits);
#else
    unsigned n = 0;
    for (; bits & 1; bits >>= 1)
        n++;
    return n;
#endif
}

// The lowest n bits (n at most 64).
inline uint64_t lowBits(size_t n)
{
    return n >= 64 ? ~(uint64_t)0 : ((uint64_t)1 << n) - 1;
}

// The length in bytes of the run of good pairs at the start of a block,
// where bit i (i even) of pairs tells whether the pair at byte i is good.
inline unsigned pairRun(uint64_t pairs)
{
    return runLength(pairs | ~EVEN_BITS);
}

// Copies n bytes (at most BLOCK) from p to o, each XORed with flip, in
// pieces of 16 and at least 32 bytes: it may read and write up to 31 bytes
// more than n. The first two pieces go unconditionally, since a loop whose
// length depends on the data would cost a mispredicted branch per run.
inline void copyBlock(const unsigned char *p, size_t n, unsigned char *o, unsigned char flip)
{
#ifdef BYTESCAN_SSE2
    const __m128i bits = _mm_set1_epi8((char)flip);
    size_t i = 0;
    do {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i), _mm_xor_si128(v, bits));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i + 16), _mm_xor_si128(w, bits));
        i += 32;
    } while (i < n);
#else
    for (size_t i = 0; i < n; i++)
        o[i] = (unsigned char)(p[i] ^ flip);
#endif
}

// The SGB mappings of gbcode.h done on 8 characters at once, each pair of
// bytes taken as a little-endian 16-bit word (its first byte low): the
// mappings are plain arithmetic on the row or lead and a choice by the
// parity of the row, so that a table lookup per character, which cost more
// than everything else on dense text, is not needed. mac2gb and gb2mac stay
// the definition; the unit tests hold these to them over every code.
#ifdef BYTESCAN_SSE2
// Per byte, all ones where the byte of v lies in lo..lo + width (per byte of
// lo and width).
inline __m128i inRange(__m128i v, __m128i lo, __m128i width)
{
    __m128i d = _mm_sub_epi8(v, lo);
    return _mm_cmpeq_epi8(_mm_min_epu8(d, width), d);
}

// gb2mac on 8 GB codes (row, cell).
inline __m128i sgbFromGb(__m128i v)
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    __m128i row = _mm_and_si128(v, low), cell = _mm_srli_epi16(v, 8);
    __m128i lead = _mm_add_epi16(_mm_srli_epi16(_mm_sub_epi16(row, _mm_set1_epi16(0x21)), 1),
                                 _mm_set1_epi16(0x81));
    // Odd rows take the trails 0x40..0x7E, then 0x80 on (0x7F is skipped);
    // even rows take 0x9F..0xFC.
    __m128i odd = _mm_cmpeq_epi16(_mm_and_si128(row, _mm_set1_epi16(1)), _mm_set1_epi16(1));
    __m128i oddTrail = _mm_sub_epi16(_mm_add_epi16(cell, _mm_set1_epi16(0x1F)),
                                     _mm_cmpgt_epi16(cell, _mm_set1_epi16(0x5F)));
    __m128i evenTrail = _mm_add_epi16(cell, _mm_set1_epi16(0x7E));
    __m128i trail = _mm_or_si128(_mm_and_si128(odd, oddTrail), _mm_andnot_si128(odd, evenTrail));
    return _mm_or_si128(_mm_and_si128(lead, low), _mm_slli_epi16(trail, 8));
}

// mac2gb on 8 valid SGB characters (lead, trail).
inline __m128i gbFromSgb(__m128i v)
{
    __m128i lead = _mm_and_si128(v, _mm_set1_epi16(0x00FF)), trail = _mm_srli_epi16(v, 8);
    // Trails from 0x9F on are the even rows; below, the odd rows skip 0x7F.
    __m128i even = _mm_cmpgt_epi16(trail, _mm_set1_epi16(0x9E));
    __m128i row = _mm_sub_epi16(
        _mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(lead, _mm_set1_epi16(0x81)), 1), _mm_set1_epi16(0x21)),
        even);
    // Odd rows: trail - 0x1F, one less from 0x80 on; even rows: trail - 0x7E,
    // which is the odd rows' formula less another 0x5E.
    __m128i cell = _mm_add_epi16(_mm_sub_epi16(trail, _mm_set1_epi16(0x1F)),
                                 _mm_cmpgt_epi16(trail, _mm_set1_epi16(0x7F)));
    cell = _mm_sub_epi16(cell, _mm_and_si128(even, _mm_set1_epi16(0x5E)));
    return _mm_or_si128(_mm_and_si128(row, _mm_set1_epi16(0x00FF)), _mm_slli_epi16(cell, 8));
}

// Bit 2k and bit 2k + 1 set when the k-th pair of v is a valid SGB
// character that the encoder takes: lead 0x81..0xAF, trail 0x40..0x7E or
// 0x80..0xFC, but not 0xAF 0xFB, whose GB code 0x7E 0x7D would read as "~}".
inline unsigned sgbPairBits(__m128i v)
{
    __m128i ok = _mm_or_si128(inRange(v, _mm_set1_epi16(0x4081), _mm_set1_epi16(0x3E2E)),
                              inRange(v, _mm_set1_epi16((short)0x8081), _mm_set1_epi16(0x7C2E)));
    ok = _mm_andnot_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16((short)0xFBAF)), ok);
    return (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi16(ok, _mm_set1_epi16(-1)));
}
#endif

// Maps the n bytes of whole pairs at p to o with gb2mac (toSgb) or mac2gb,
// like copyBlock: in pieces of 32 bytes, so that it may read and write up to
// 31 bytes more than n. The pairs must be valid for the mapping.
inline void mapSgbBlock(const unsigned char *p, size_t n, unsigned char *o, bool toSgb)
{
#ifdef BYTESCAN_SSE2
    size_t i = 0;
    do {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 16));
        v = toSgb ? sgbFromGb(v) : gbFromSgb(v);
        w = toSgb ? sgbFromGb(w) : gbFromSgb(w);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i + 16), w);
        i += 32;
    } while (i < n);
#else
    for (size_t i = 0; i + 1 < n; i += 2) {
        int a, b;
        if (toSgb)
            gb2mac(p[i], p[i + 1], &a, &b);
        else
            mac2gb(p[i], p[i + 1], &a, &b);
        o[i] = (unsigned char)a;
        o[i + 1] = (unsigned char)b;
    }
#endif
}

// Maps whole groups of 8 valid pairs at p to o, GB codes to SGB (toSgb) or
// SGB characters to GB codes, and returns how many bytes it mapped: a
// multiple of 16, up to the first group that holds a pair it does not take
// or would pass n. It writes nothing past n; the caller maps what is left
// one pair at a time. A valid SGB character has a lead 0x81..0xAF and a
// trail 0x40..0x7E or 0x80..0xFC (0xAF 0xFB, which maps to 0x7E 0x7D, is
// left to the caller); a GB code taken here has a row
// 0x21..0x7D and a cell 0x21..0x7E (a row that is a tilde is the caller's).
inline size_t mapGroups(const unsigned char *p, size_t n, unsigned char *o, bool toSgb)
{
    size_t i = 0;
#ifdef BYTESCAN_SSE2
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        unsigned valid = toSgb ? (unsigned)_mm_movemask_epi8(
                                     inRange(v, _mm_set1_epi16(0x2121), _mm_set1_epi16(0x5D5C)))
                               : sgbPairBits(v);
        if (valid != 0xFFFFu)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i), toSgb ? sgbFromGb(v) : gbFromSgb(v));
    }
#else
    (void)p, (void)n, (void)o, (void)toSgb;
#endif
    return i;
}

#endif
