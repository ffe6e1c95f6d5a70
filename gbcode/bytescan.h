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

#endif
