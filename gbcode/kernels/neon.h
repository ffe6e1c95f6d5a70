// The kernel for aarch64, on NEON (part of every such processor): 16 bytes
// per instruction; the pair mappings take 16 characters at once, their
// first and second bytes loaded into two registers apart.
#ifndef GBCODE_KERNELS_NEON_H
#define GBCODE_KERNELS_NEON_H

#include <arm_neon.h>

namespace kernels {

struct Neon {
    static const bool WHOLE_BLOCKS = false;

    // The 64 bytes of four comparisons (each byte 0x00 or 0xFF) as bits:
    // each byte keeps its own bit of its group of 8, and pairwise additions
    // gather the groups into bytes.
    static uint64_t bits(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d)
    {
        const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        uint8x16_t ab = vpaddq_u8(vandq_u8(a, weights), vandq_u8(b, weights));
        uint8x16_t cd = vpaddq_u8(vandq_u8(c, weights), vandq_u8(d, weights));
        uint8x16_t all = vpaddq_u8(ab, cd);
        all = vpaddq_u8(all, all);
        return vgetq_lane_u64(vreinterpretq_u64_u8(all), 0);
    }

    static uint64_t inRange(const unsigned char *p, unsigned char lo, unsigned char hi)
    {
        // b lies in lo..hi exactly when b - lo (modulo 256) is at most hi - lo.
        const uint8x16_t low = vdupq_n_u8(lo), width = vdupq_n_u8((unsigned char)(hi - lo));
        return bits(vcleq_u8(vsubq_u8(vld1q_u8(p), low), width),
                    vcleq_u8(vsubq_u8(vld1q_u8(p + 16), low), width),
                    vcleq_u8(vsubq_u8(vld1q_u8(p + 32), low), width),
                    vcleq_u8(vsubq_u8(vld1q_u8(p + 48), low), width));
    }

    static uint64_t equal(const unsigned char *p, unsigned char b)
    {
        const uint8x16_t v = vdupq_n_u8(b);
        return bits(vceqq_u8(vld1q_u8(p), v), vceqq_u8(vld1q_u8(p + 16), v),
                    vceqq_u8(vld1q_u8(p + 32), v), vceqq_u8(vld1q_u8(p + 48), v));
    }

    static uint64_t high(const unsigned char *p)
    {
        const uint8x16_t v = vdupq_n_u8(0x80);
        return bits(vcgeq_u8(vld1q_u8(p), v), vcgeq_u8(vld1q_u8(p + 16), v),
                    vcgeq_u8(vld1q_u8(p + 32), v), vcgeq_u8(vld1q_u8(p + 48), v));
    }

    static void copy(const unsigned char *p, size_t n, unsigned char *o, unsigned char flip)
    {
        const uint8x16_t bitsToFlip = vdupq_n_u8(flip);
        inPiecesOf32(n, [&](size_t i) {
            uint8x16_t v = vld1q_u8(p + i), w = vld1q_u8(p + i + 16);
            vst1q_u8(o + i, veorq_u8(v, bitsToFlip));
            vst1q_u8(o + i + 16, veorq_u8(w, bitsToFlip));
        });
    }

    // The lanes of the pair mappings (sgb.h): bytes, the first and the
    // second bytes of 16 pairs loaded into two registers apart.
    typedef uint8x16_t Lanes;
    static uint8x16_t splat(int k)
    {
        return vdupq_n_u8((uint8_t)k);
    }
    static uint8x16_t add(uint8x16_t a, uint8x16_t b)
    {
        return vaddq_u8(a, b);
    }
    static uint8x16_t sub(uint8x16_t a, uint8x16_t b)
    {
        return vsubq_u8(a, b);
    }
    static uint8x16_t average(uint8x16_t a, uint8x16_t b)
    {
        return vrhaddq_u8(a, b);
    }
    static uint8x16_t twice(uint8x16_t a)
    {
        return vshlq_n_u8(a, 1);
    }
    static uint8x16_t greater(uint8x16_t a, uint8x16_t b)
    {
        return vcgtq_u8(a, b);
    }
    static uint8x16_t odd(uint8x16_t a)
    {
        return vtstq_u8(a, splat(1));
    }
    static uint8x16_t both(uint8x16_t a, uint8x16_t b)
    {
        return vandq_u8(a, b);
    }
    static uint8x16_t select(uint8x16_t m, uint8x16_t a, uint8x16_t b)
    {
        return vbslq_u8(m, a, b);
    }

    // Map on 16 pairs at a time.
    template <class Map>
    static void mapPairs(const unsigned char *p, size_t n, unsigned char *o)
    {
        inPiecesOf32(n, [&](size_t i) {
            uint8x16x2_t v = vld2q_u8(p + i), r;
            Map::template lanes<Neon>(v.val[0], v.val[1], &r.val[0], &r.val[1]);
            vst2q_u8(o + i, r);
        });
    }
};

}  // namespace kernels

#endif
