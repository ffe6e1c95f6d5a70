// The kernel in plain C++, for every processor: classification a byte (or
// for the high bits a word of 8 bytes) at a time, copies a byte and pair
// mappings a pair at a time. The same results on little- and big-endian machines:
// bit i always stands for byte i.
#ifndef GBCODE_KERNELS_PORTABLE_H
#define GBCODE_KERNELS_PORTABLE_H

#include <cstring>

namespace kernels {

struct Portable {
    // The 8 bytes at p as a word whose lowest byte is p[0].
    static uint64_t word(const unsigned char *p)
    {
        uint64_t w;
        memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        w = __builtin_bswap64(w);
#endif
        return w;
    }

    // The high bit of each byte of w, gathered into bits 0..7.
    static uint64_t gather(uint64_t w)
    {
        return ((w & 0x8080808080808080u) * 0x0002040810204081u) >> 56;
    }

    static uint64_t inRange(const unsigned char *p, unsigned char lo, unsigned char hi)
    {
        // b lies in lo..hi exactly when b - lo (modulo 256) is at most hi - lo.
        const unsigned char width = (unsigned char)(hi - lo);
        uint64_t bits = 0;
        for (size_t i = 0; i < BLOCK; i++)
            bits |= (uint64_t)((unsigned char)(p[i] - lo) <= width) << i;
        return bits;
    }

    static uint64_t equal(const unsigned char *p, unsigned char b)
    {
        return inRange(p, b, b);
    }

    static uint64_t high(const unsigned char *p)
    {
        uint64_t bits = 0;
        for (size_t i = 0; i < BLOCK; i += 8)
            bits |= gather(word(p + i)) << i;
        return bits;
    }

    static void copy(const unsigned char *p, size_t n, unsigned char *o, unsigned char flip)
    {
        for (size_t i = 0; i < n; i++)
            o[i] = (unsigned char)(p[i] ^ flip);
    }

    // A pair at a time, with the scalar mapping (no lanes).
    template <class Map>
    static void mapPairs(const unsigned char *p, size_t n, unsigned char *o)
    {
        for (size_t i = 0; i + 1 < n; i += 2) {
            int a, b;
            Map::one(p[i], p[i + 1], &a, &b);
            o[i] = (unsigned char)a;
            o[i + 1] = (unsigned char)b;
        }
    }
};

}  // namespace kernels

#endif
