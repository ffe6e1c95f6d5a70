// The kernel for aarch64, on NEON (part of every such processor): 16 bytes
// per instruction; the SGB mappings take 16 characters at once, their lead
// and trail bytes loaded into two registers apart.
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

    // In pieces of 16 and at least 32 bytes, as the SSE2 kernel does.
    static void copy(const unsigned char *p, size_t n, unsigned char *o, unsigned char flip)
    {
        const uint8x16_t bitsToFlip = vdupq_n_u8(flip);
        size_t i = 0;
        do {
            uint8x16_t v = vld1q_u8(p + i), w = vld1q_u8(p + i + 16);
            vst1q_u8(o + i, veorq_u8(v, bitsToFlip));
            vst1q_u8(o + i + 16, veorq_u8(w, bitsToFlip));
            i += 32;
        } while (i < n);
    }

    // gb2mac on 16 GB codes at a time, like copy in pieces of 32 bytes.
    static void gbToSgb(const unsigned char *p, size_t n, unsigned char *o)
    {
        size_t i = 0;
        do {
            uint8x16x2_t v = vld2q_u8(p + i);
            uint8x16_t row = v.val[0], cell = v.val[1];
            uint8x16x2_t out;
            out.val[0] = vaddq_u8(vshrq_n_u8(vsubq_u8(row, vdupq_n_u8(0x21)), 1), vdupq_n_u8(0x81));
            // Odd rows take the trails 0x40..0x7E, then 0x80 on (0x7F is
            // skipped); even rows take 0x9F..0xFC.
            uint8x16_t oddTrail = vsubq_u8(vaddq_u8(cell, vdupq_n_u8(0x1F)),
                                           vcgtq_u8(cell, vdupq_n_u8(0x5F)));
            uint8x16_t evenTrail = vaddq_u8(cell, vdupq_n_u8(0x7E));
            out.val[1] = vbslq_u8(vtstq_u8(row, vdupq_n_u8(1)), oddTrail, evenTrail);
            vst2q_u8(o + i, out);
            i += 32;
        } while (i < n);
    }

    // mac2gb on 16 valid SGB characters at a time.
    static void sgbToGb(const unsigned char *p, size_t n, unsigned char *o)
    {
        size_t i = 0;
        do {
            uint8x16x2_t v = vld2q_u8(p + i);
            uint8x16_t lead = v.val[0], trail = v.val[1];
            // Trails from 0x9F on are the even rows (all ones, that is -1);
            // below, the odd rows skip 0x7F.
            uint8x16_t even = vcgtq_u8(trail, vdupq_n_u8(0x9E));
            uint8x16x2_t out;
            out.val[0] = vsubq_u8(
                vaddq_u8(vshlq_n_u8(vsubq_u8(lead, vdupq_n_u8(0x81)), 1), vdupq_n_u8(0x21)), even);
            // Odd rows: trail - 0x1F, one less from 0x80 on; even rows:
            // trail - 0x7E, the odd rows' formula less another 0x5E.
            uint8x16_t cell = vaddq_u8(vsubq_u8(trail, vdupq_n_u8(0x1F)),
                                       vcgtq_u8(trail, vdupq_n_u8(0x7F)));
            out.val[1] = vsubq_u8(cell, vandq_u8(even, vdupq_n_u8(0x5E)));
            vst2q_u8(o + i, out);
            i += 32;
        } while (i < n);
    }
};

}  // namespace kernels

#endif
