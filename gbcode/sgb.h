// SGB, the Macintosh encoding: bytes 0x00..0x7F are ASCII; a character is a
// lead byte 0x81..0xAF, which covers an odd row and the even row after it,
// and a trail byte that gives the parity and the cell (0x40..0x7E,
// 0x80..0x9E for odd rows, 0x9F..0xFC for even rows). Lead bytes 0xF0..0xFC
// begin user-defined codes and 0xB0..0xEF, 0xFD..0xFF are single-byte
// characters, none of which has a GB code. Its mappings, its description
// and its block mapping.
#ifndef GBCODE_SGB_H
#define GBCODE_SGB_H

#include <cstddef>

#include "encoding.h"

void mac2gb(int lead, int trail, int *row, int *cell);
void gb2mac(int row, int cell, int *lead, int *trail);

// Its characters, as the encoder reads them and the decoder writes them.
extern const Encoding sgbEncoding;

// The block mapping: mac2gb and gb2mac as arithmetic on a kernel's lanes,
// written once for every instruction set. A kernel that has lanes maps a
// run of pairs with lanes(): the first bytes of the pairs in one set of
// lanes, the second in another, each lane a byte value. It gives these
// operations on them (a mask is all ones in a lane where it holds, else 0):
//
//   splat(k)                 every lane k
//   add(a, b), sub(a, b)     lane by lane, modulo the lane's width
//   average(a, b)            (a + b + 1) / 2 lane by lane, without overflow
//   twice(a)                 each lane shifted left by one
//   greater(a, b)            the mask of a > b (lanes 0..0xFF as unsigned)
//   odd(a)                   the mask of a lane whose lowest bit is set
//   both(a, b)               a AND b
//   select(m, a, b)          a where the mask m holds, else b
//
// A kernel without lanes maps a pair at a time with one(), the scalar
// mapping itself. Both are defined for valid characters and codes only.
//
// The lanes are inlined into each kernel's code, and so compiled for the
// kernel's instruction set: a copy of their own would be baseline code,
// which passes the lanes of AVX2 through memory (they are taken by
// reference for that). Since no such call is made, GCC's warning on that
// convention (-Wpsabi) does not apply to them.
#ifdef __GNUC__
#define HZ_IN_KERNEL __attribute__((always_inline))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#else
#define HZ_IN_KERNEL
#endif

struct SgbToGb {
    static constexpr void (*one)(int lead, int trail, int *row, int *cell) = mac2gb;

    template <class L, class V = typename L::Lanes>
    HZ_IN_KERNEL static void lanes(const V &lead, const V &trail, V *row, V *cell)
    {
        // Trails from 0x9F on are the even rows (the mask, -1, adds one);
        // below, the odd rows skip 0x7F.
        const V even = L::greater(trail, L::splat(0x9E));
        *row = L::sub(L::add(L::twice(L::sub(lead, L::splat(0x81))), L::splat(0x21)), even);
        // Odd rows: trail - 0x1F, one less from 0x80 on; even rows: trail -
        // 0x7E, the odd rows' formula less another 0x5E.
        const V oddCell = L::add(L::sub(trail, L::splat(0x1F)), L::greater(trail, L::splat(0x7F)));
        *cell = L::sub(oddCell, L::both(even, L::splat(0x5E)));
    }
};

struct GbToSgb {
    static constexpr void (*one)(int row, int cell, int *lead, int *trail) = gb2mac;

    // The lead ((row - 0x21) >> 1) + 0x81 is (row + 0xE1) >> 1, an average.
    // Odd rows take the trails 0x40..0x7E, then 0x80 on (0x7F is skipped:
    // the mask, -1, adds one); even rows take 0x9F..0xFC.
    template <class L, class V = typename L::Lanes>
    HZ_IN_KERNEL static void lanes(const V &row, const V &cell, V *lead, V *trail)
    {
        *lead = L::average(row, L::splat(0xE0));
        const V oddTrail = L::sub(L::add(cell, L::splat(0x1F)), L::greater(cell, L::splat(0x5F)));
        *trail = L::select(L::odd(row), oddTrail, L::add(cell, L::splat(0x7E)));
    }
};

#ifdef __GNUC__
#pragma GCC diagnostic pop
#endif

// mac2gb (TO_GB) or gb2mac (FROM_GB) on a run of whole characters or codes,
// with kernel K.
template <MapDirection d, class K>
void sgbBlockMap(const unsigned char *p, size_t n, unsigned char *o)
{
    if (d == TO_GB)
        K::template mapPairs<SgbToGb>(p, n, o);
    else
        K::template mapPairs<GbToSgb>(p, n, o);
}

#endif
