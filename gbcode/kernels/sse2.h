// The kernel for x86-64, on SSE2 (part of every such processor): 16 bytes
// per instruction, and the pair mappings on 8 characters at once, each pair
// of bytes taken as a little-endian 16-bit word (its first byte low).
#ifndef GBCODE_KERNELS_SSE2_H
#define GBCODE_KERNELS_SSE2_H

#include <emmintrin.h>

namespace kernels {

struct Sse2 {
    static const bool WHOLE_BLOCKS = false;

    static __m128i load(const unsigned char *p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    }

    static void store(unsigned char *o, __m128i v)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), v);
    }

    // Per byte, all ones where the byte of v lies in lo..lo + width.
    static __m128i inRange(__m128i v, __m128i lo, __m128i width)
    {
        __m128i d = _mm_sub_epi8(v, lo);
        return _mm_cmpeq_epi8(_mm_min_epu8(d, width), d);
    }

    static uint64_t inRange(const unsigned char *p, unsigned char lo, unsigned char hi)
    {
        // b lies in lo..hi exactly when b - lo (modulo 256) is at most hi - lo.
        const __m128i low = _mm_set1_epi8((char)lo), width = _mm_set1_epi8((char)(hi - lo));
        uint64_t bits = 0;
        for (size_t i = 0; i < BLOCK; i += 16)
            bits |= (uint64_t)(unsigned)_mm_movemask_epi8(inRange(load(p + i), low, width)) << i;
        return bits;
    }

    static uint64_t equal(const unsigned char *p, unsigned char b)
    {
        const __m128i v = _mm_set1_epi8((char)b);
        uint64_t bits = 0;
        for (size_t i = 0; i < BLOCK; i += 16)
            bits |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(load(p + i), v)) << i;
        return bits;
    }

    static uint64_t high(const unsigned char *p)
    {
        uint64_t bits = 0;
        for (size_t i = 0; i < BLOCK; i += 16)
            bits |= (uint64_t)(unsigned)_mm_movemask_epi8(load(p + i)) << i;
        return bits;
    }

    static void copy(const unsigned char *p, size_t n, unsigned char *o, unsigned char flip)
    {
        const __m128i bits = _mm_set1_epi8((char)flip);
        inPiecesOf32(n, [&](size_t i) {
            __m128i v = load(p + i), w = load(p + i + 16);
            store(o + i, _mm_xor_si128(v, bits));
            store(o + i + 16, _mm_xor_si128(w, bits));
        });
    }

    // The lanes of the pair mappings (sgb.h): 16-bit lanes, each holding
    // one byte of a pair.
    typedef __m128i Lanes;
    static __m128i splat(int k)
    {
        return _mm_set1_epi16((short)k);
    }
    static __m128i add(__m128i a, __m128i b)
    {
        return _mm_add_epi16(a, b);
    }
    static __m128i sub(__m128i a, __m128i b)
    {
        return _mm_sub_epi16(a, b);
    }
    // The sum of two lanes fits in one. (pavgw gives the same, but the
    // decoders' loop of runs then compiles to 3% more instructions for
    // 8-bit GB.)
    static __m128i average(__m128i a, __m128i b)
    {
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, b), splat(1)), 1);
    }
    static __m128i twice(__m128i a)
    {
        return _mm_slli_epi16(a, 1);
    }
    static __m128i greater(__m128i a, __m128i b)
    {
        return _mm_cmpgt_epi16(a, b);  // signed, but the lanes hold 0..0xFF
    }
    static __m128i odd(__m128i a)
    {
        return _mm_cmpeq_epi16(_mm_and_si128(a, splat(1)), splat(1));
    }
    static __m128i both(__m128i a, __m128i b)
    {
        return _mm_and_si128(a, b);
    }
    static __m128i select(__m128i m, __m128i a, __m128i b)
    {
        return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
    }

    // Map on the 8 pairs of v, each pair a little-endian 16-bit word (its
    // first byte low).
    template <class Map>
    static __m128i mapPiece(__m128i v)
    {
        const __m128i low = splat(0x00FF);
        __m128i first, second;
        Map::template lanes<Sse2>(_mm_and_si128(v, low), _mm_srli_epi16(v, 8), &first, &second);
        return _mm_or_si128(_mm_and_si128(first, low), _mm_slli_epi16(second, 8));
    }

    template <class Map>
    static void mapPairs(const unsigned char *p, size_t n, unsigned char *o)
    {
        inPiecesOf32(n, [&](size_t i) {
            store(o + i, mapPiece<Map>(load(p + i)));
            store(o + i + 16, mapPiece<Map>(load(p + i + 16)));
        });
    }
};

}  // namespace kernels

#endif
