// The kernel for x86-64, on SSE2 (part of every such processor): 16 bytes
// per instruction, and the SGB mappings done on 8 characters at once, each
// pair of bytes taken as a little-endian 16-bit word (its first byte low).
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

    // In pieces of 16 and at least 32 bytes: the first two pieces go
    // unconditionally, since a loop whose length depends on the data would
    // cost a mispredicted branch per run.
    static void copy(const unsigned char *p, size_t n, unsigned char *o, unsigned char flip)
    {
        const __m128i bits = _mm_set1_epi8((char)flip);
        size_t i = 0;
        do {
            __m128i v = load(p + i), w = load(p + i + 16);
            store(o + i, _mm_xor_si128(v, bits));
            store(o + i + 16, _mm_xor_si128(w, bits));
            i += 32;
        } while (i < n);
    }

    // gb2mac on 8 GB codes (row, cell).
    static __m128i sgbFromGb(__m128i v)
    {
        const __m128i low = _mm_set1_epi16(0x00FF);
        __m128i row = _mm_and_si128(v, low), cell = _mm_srli_epi16(v, 8);
        __m128i lead = _mm_add_epi16(_mm_srli_epi16(_mm_sub_epi16(row, _mm_set1_epi16(0x21)), 1),
                                     _mm_set1_epi16(0x81));
        // Odd rows take the trails 0x40..0x7E, then 0x80 on (0x7F is
        // skipped); even rows take 0x9F..0xFC.
        __m128i odd = _mm_cmpeq_epi16(_mm_and_si128(row, _mm_set1_epi16(1)), _mm_set1_epi16(1));
        __m128i oddTrail = _mm_sub_epi16(_mm_add_epi16(cell, _mm_set1_epi16(0x1F)),
                                         _mm_cmpgt_epi16(cell, _mm_set1_epi16(0x5F)));
        __m128i evenTrail = _mm_add_epi16(cell, _mm_set1_epi16(0x7E));
        __m128i trail = _mm_or_si128(_mm_and_si128(odd, oddTrail),
                                     _mm_andnot_si128(odd, evenTrail));
        return _mm_or_si128(_mm_and_si128(lead, low), _mm_slli_epi16(trail, 8));
    }

    // mac2gb on 8 valid SGB characters (lead, trail).
    static __m128i gbFromSgb(__m128i v)
    {
        __m128i lead = _mm_and_si128(v, _mm_set1_epi16(0x00FF)), trail = _mm_srli_epi16(v, 8);
        // Trails from 0x9F on are the even rows; below, the odd rows skip 0x7F.
        __m128i even = _mm_cmpgt_epi16(trail, _mm_set1_epi16(0x9E));
        __m128i row = _mm_sub_epi16(
            _mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(lead, _mm_set1_epi16(0x81)), 1),
                          _mm_set1_epi16(0x21)),
            even);
        // Odd rows: trail - 0x1F, one less from 0x80 on; even rows: trail -
        // 0x7E, which is the odd rows' formula less another 0x5E.
        __m128i cell = _mm_add_epi16(_mm_sub_epi16(trail, _mm_set1_epi16(0x1F)),
                                     _mm_cmpgt_epi16(trail, _mm_set1_epi16(0x7F)));
        cell = _mm_sub_epi16(cell, _mm_and_si128(even, _mm_set1_epi16(0x5E)));
        return _mm_or_si128(_mm_and_si128(row, _mm_set1_epi16(0x00FF)), _mm_slli_epi16(cell, 8));
    }

    // Like copy, in pieces of 32 bytes.
    static void gbToSgb(const unsigned char *p, size_t n, unsigned char *o)
    {
        size_t i = 0;
        do {
            store(o + i, sgbFromGb(load(p + i)));
            store(o + i + 16, sgbFromGb(load(p + i + 16)));
            i += 32;
        } while (i < n);
    }

    static void sgbToGb(const unsigned char *p, size_t n, unsigned char *o)
    {
        size_t i = 0;
        do {
            store(o + i, gbFromSgb(load(p + i)));
            store(o + i + 16, gbFromSgb(load(p + i + 16)));
            i += 32;
        } while (i < n);
    }
};

}  // namespace kernels

#endif
