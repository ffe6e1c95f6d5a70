// The kernel in plain C++, for every processor: classification a byte (or
// for the high bits a word of 8 bytes) at a time, copies a byte and pair
// mappings a pair at a time. The same results on little- and big-endian machines:
// bit i always stands for byte i.
#ifndef GBCODE_KERNELS_PORTABLE_H
#define GBCODE_KERNELS_PORTABLE_H

#include <cstring>

namespace kernels {

struct Portable {
    static const bool WHOLE_BLOCKS = true;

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

    // The operations of the whole-block loops, on a block held as bytes.
    struct Block {
        unsigned char b[BLOCK];
    };

    static Block load(const unsigned char *p)
    {
        Block k;
        memcpy(k.b, p, BLOCK);
        return k;
    }

    static void store(unsigned char *o, const Block &k)
    {
        memcpy(o, k.b, BLOCK);
    }

    static uint64_t inRange(const Block &k, unsigned char lo, unsigned char hi)
    {
        return inRange(k.b, lo, hi);
    }

    struct Range {
        unsigned char lo, hi;
    };

    static Range range(unsigned char lo, unsigned char hi)
    {
        return Range{lo, hi};
    }

    static uint64_t inRange(const Block &k, const Range &r)
    {
        return inRange(k.b, r.lo, r.hi);
    }

    static uint64_t equalEither(const Block &k, unsigned char c, unsigned char d)
    {
        return equal(k, c) | equal(k, d);
    }

    static bool hasHigh(const Block &k)
    {
        return high(k) != 0;
    }

    static bool has(const Block &k, unsigned char c)
    {
        return equal(k, c) != 0;
    }

    static bool hasHighOutside(const Block &k, const Range &r)
    {
        return (high(k) & ~inRange(k, r)) != 0;
    }

    static uint64_t equal(const Block &k, unsigned char c)
    {
        return inRange(k.b, c, c);
    }

    static uint64_t high(const Block &k)
    {
        return high(k.b);
    }

    static Block clearHigh(Block k)
    {
        for (unsigned char &c : k.b)
            c &= 0x7F;
        return k;
    }

    static Block setHighAt(Block k, uint64_t at)
    {
        for (size_t i = 0; i < BLOCK; i++)
            if (at >> i & 1)
                k.b[i] |= 0x80;
        return k;
    }

    static Block putAt(Block k, uint64_t at, unsigned char c)
    {
        for (size_t i = 0; i < BLOCK; i++)
            if (at >> i & 1)
                k.b[i] = c;
        return k;
    }

    template <class Map>
    static Block mapAt(const Block &k, uint64_t firsts)
    {
        Block after{};
        for (size_t i = 0; i + 1 < BLOCK; i++)
            after.b[i] = k.b[i + 1];
        return mapAt<Map>(k, after, firsts);
    }

    template <class Map>
    static Block mapAt(const Block &k, const Block &after, uint64_t firsts)
    {
        Block o = k;
        for (size_t i = 0; i < BLOCK; i++) {
            int first, second;
            if (firsts >> i & 1) {
                Map::one(k.b[i], after.b[i], &first, &second);
                o.b[i] = (unsigned char)first;
            } else if (i > 0 && (firsts >> (i - 1) & 1)) {
                Map::one(k.b[i - 1], after.b[i - 1], &first, &second);
                o.b[i] = (unsigned char)second;
            }
        }
        return o;
    }

    static unsigned bitCount(uint64_t x)
    {
        return kernels::bitCount(x);
    }

    static uint64_t prefixXor(uint64_t x)
    {
        for (unsigned shift = 1; shift < 64; shift *= 2)
            x ^= x << shift;
        return x;
    }

    template <size_t AT>
    static void expand(unsigned char *o, const Block &v, const unsigned char *control,
                       const unsigned char *extras)
    {
        for (size_t i = 0; i < 16; i++)
            o[i] = (unsigned char)((control[i] & 0x80 ? 0 : v.b[AT + control[i]]) | extras[i]);
    }

    template <size_t AT>
    static void compact(unsigned char *o, const Block &v, const unsigned char *control)
    {
        for (size_t i = 0; i < 8; i++)
            o[i] = v.b[AT + control[i]];
    }

    template <size_t AT>
    static void compactPair(unsigned char *o, const Block &v, const unsigned char *first,
                            const unsigned char *second, size_t n)
    {
        compact<AT>(o, v, first);
        for (size_t i = 0; i < 8; i++)
            o[n + i] = v.b[AT + second[i]];
    }
};

}  // namespace kernels

#endif
