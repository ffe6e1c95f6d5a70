// The kernel for x86-64 processors with AVX2: 32 bytes per instruction,
// byte shuffles by table for the whole-block loops, and the prefix XOR of a
// mask by one carry-less multiplication.
//
// Every function here carries the target attribute, so that the rest of a
// program stays on the SSE2 baseline and runs on any x86-64 processor; a
// filter enters this kernel only through kernels::withKernel, and only when
// the processor has what HZ_AVX2 names (kernels::runs). The block loops it
// runs are inlined into one function that carries the attribute too, so the
// instantiation with this kernel is AVX2 code from end to end, while the
// inline helpers of other headers keep their baseline copies.
#ifndef GBCODE_KERNELS_AVX2_H
#define GBCODE_KERNELS_AVX2_H

#include <immintrin.h>

#define HZ_AVX2 __attribute__((target("avx2,bmi,pclmul,popcnt")))

namespace kernels {

struct Avx2 {
    static const bool WHOLE_BLOCKS = true;

    // A block of 64 bytes in two registers.
    struct Block {
        __m256i lo, hi;
    };

    HZ_AVX2 static __m256i load32(const unsigned char *p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    }

    HZ_AVX2 static void store32(unsigned char *o, __m256i v)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o), v);
    }

    HZ_AVX2 static Block load(const unsigned char *p)
    {
        return Block{load32(p), load32(p + 32)};
    }

    HZ_AVX2 static void store(unsigned char *o, const Block &b)
    {
        store32(o, b.lo);
        store32(o + 32, b.hi);
    }

    // The high bit of each byte of a pair of comparisons (each byte 0x00 or
    // 0xFF), bit i for byte i.
    HZ_AVX2 static uint64_t bits(__m256i lo, __m256i hi)
    {
        return (uint64_t)(uint32_t)_mm256_movemask_epi8(lo) |
               (uint64_t)(uint32_t)_mm256_movemask_epi8(hi) << 32;
    }

    HZ_AVX2 static uint64_t equal(const Block &b, unsigned char c)
    {
        const __m256i v = _mm256_set1_epi8((char)c);
        return bits(_mm256_cmpeq_epi8(b.lo, v), _mm256_cmpeq_epi8(b.hi, v));
    }

    // A test for the bytes lo..hi: b lies in it exactly when b - lo (modulo
    // 256) is at most hi - lo, that is when b - lo - 0x80, as a signed
    // byte, is below hi - lo - 0x7F, or always when hi - lo is 0xFF.
    struct Range {
        __m256i shift, limit, all;
    };

    HZ_AVX2 static Range range(unsigned char lo, unsigned char hi)
    {
        const unsigned width = (unsigned char)(hi - lo);
        return Range{_mm256_set1_epi8((char)(unsigned char)(0x80 - lo)),
                     _mm256_set1_epi8((char)(width - 0x7F)),
                     _mm256_set1_epi8(width == 0xFF ? -1 : 0)};
    }

    HZ_AVX2 static __m256i inRange(__m256i v, const Range &r)
    {
        return _mm256_or_si256(_mm256_cmpgt_epi8(r.limit, _mm256_add_epi8(v, r.shift)), r.all);
    }

    HZ_AVX2 static uint64_t inRange(const Block &b, const Range &r)
    {
        return bits(inRange(b.lo, r), inRange(b.hi, r));
    }

    HZ_AVX2 static uint64_t inRange(const Block &b, unsigned char lo, unsigned char hi)
    {
        return inRange(b, range(lo, hi));
    }

    // Bit i set when byte i is c or d.
    HZ_AVX2 static uint64_t equalEither(const Block &b, unsigned char c, unsigned char d)
    {
        const __m256i u = _mm256_set1_epi8((char)c), v = _mm256_set1_epi8((char)d);
        return bits(_mm256_or_si256(_mm256_cmpeq_epi8(b.lo, u), _mm256_cmpeq_epi8(b.lo, v)),
                    _mm256_or_si256(_mm256_cmpeq_epi8(b.hi, u), _mm256_cmpeq_epi8(b.hi, v)));
    }

    // Whether any byte is 0x80 or above.
    HZ_AVX2 static bool hasHigh(const Block &b)
    {
        return !_mm256_testz_si256(_mm256_or_si256(b.lo, b.hi), _mm256_set1_epi8((char)0x80));
    }

    // Whether any byte is c; whether any byte 0x80 or above lies outside r.
    HZ_AVX2 static bool has(const Block &b, unsigned char c)
    {
        const __m256i v = _mm256_set1_epi8((char)c);
        return !_mm256_testz_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(b.lo, v), _mm256_cmpeq_epi8(b.hi, v)),
            _mm256_set1_epi8(-1));
    }

    HZ_AVX2 static bool hasHighOutside(const Block &b, const Range &r)
    {
        __m256i lo = _mm256_andnot_si256(inRange(b.lo, r), b.lo),
                hi = _mm256_andnot_si256(inRange(b.hi, r), b.hi);
        return !_mm256_testz_si256(_mm256_or_si256(lo, hi), _mm256_set1_epi8((char)0x80));
    }

    HZ_AVX2 static uint64_t high(const Block &b)
    {
        return bits(b.lo, b.hi);
    }

    // The classifications of the block at p, for the loops that walk a block
    // run by run.
    HZ_AVX2 static uint64_t inRange(const unsigned char *p, unsigned char lo, unsigned char hi)
    {
        return inRange(load(p), lo, hi);
    }

    HZ_AVX2 static uint64_t equal(const unsigned char *p, unsigned char c)
    {
        return equal(load(p), c);
    }

    HZ_AVX2 static uint64_t high(const unsigned char *p)
    {
        return high(load(p));
    }

    // 0xFF in each byte whose bit is set in the 32 bits m, 0x00 elsewhere.
    HZ_AVX2 static __m256i bytesOf(uint32_t m)
    {
        // Byte i takes byte i / 8 of m, then keeps the bit of its place.
        const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                                                2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
        const __m256i place = _mm256_set1_epi64x((long long)0x8040201008040201u);
        __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32((int)m), spread);
        return _mm256_cmpeq_epi8(_mm256_and_si256(v, place), place);
    }

    HZ_AVX2 static Block bytesOf(uint64_t m)
    {
        return Block{bytesOf((uint32_t)m), bytesOf((uint32_t)(m >> 32))};
    }

    // The block one byte on: byte i of the result is byte i + 1 of b, and
    // the last byte is 0.
    HZ_AVX2 static Block next(const Block &b)
    {
        // Each half's bytes 1..31, then the first byte of the half after it.
        __m256i loCarry = _mm256_permute2x128_si256(b.lo, b.hi, 0x21);
        __m256i hiCarry = _mm256_permute2x128_si256(b.hi, b.hi, 0x81);
        return Block{_mm256_alignr_epi8(loCarry, b.lo, 1), _mm256_alignr_epi8(hiCarry, b.hi, 1)};
    }

    // The block one byte back: byte i of the result is byte i - 1 of b, and
    // the first byte is 0.
    HZ_AVX2 static Block previous(const Block &b)
    {
        __m256i loCarry = _mm256_permute2x128_si256(b.lo, b.lo, 0x08);
        __m256i hiCarry = _mm256_permute2x128_si256(b.lo, b.hi, 0x21);
        return Block{_mm256_alignr_epi8(b.lo, loCarry, 15), _mm256_alignr_epi8(b.hi, hiCarry, 15)};
    }

    HZ_AVX2 static Block select(const Block &mask, const Block &yes, const Block &no)
    {
        return Block{_mm256_blendv_epi8(no.lo, yes.lo, mask.lo),
                     _mm256_blendv_epi8(no.hi, yes.hi, mask.hi)};
    }

    // Each byte with its high bit cleared.
    HZ_AVX2 static Block clearHigh(const Block &b)
    {
        const __m256i low7 = _mm256_set1_epi8(0x7F);
        return Block{_mm256_and_si256(b.lo, low7), _mm256_and_si256(b.hi, low7)};
    }

    // The bytes whose bits are set in at, with their high bit set.
    HZ_AVX2 static Block setHighAt(const Block &b, uint64_t at)
    {
        const __m256i bit = _mm256_set1_epi8((char)0x80);
        Block m = bytesOf(at);
        return Block{_mm256_or_si256(b.lo, _mm256_and_si256(m.lo, bit)),
                     _mm256_or_si256(b.hi, _mm256_and_si256(m.hi, bit))};
    }

    // The bytes whose bits are set in at replaced by c.
    HZ_AVX2 static Block putAt(const Block &b, uint64_t at, unsigned char c)
    {
        const __m256i v = _mm256_set1_epi8((char)c);
        return select(bytesOf(at), Block{v, v}, b);
    }

    // The lanes of the pair mappings of sgb.h, for mapAt and mapPairs: one
    // byte each. The vector goes in a struct: the formulas of sgb.h are
    // baseline code that only ever runs inlined here, and clang refuses a
    // bare __m256i passed between such a function and an AVX2 one, since
    // outside the kernel that would change how it is passed.
    struct ByteLanes {
        struct Lanes {
            __m256i v;
        };
        typedef Lanes V;
        HZ_AVX2 static V splat(int k)
        {
            return V{_mm256_set1_epi8((char)k)};
        }
        HZ_AVX2 static V add(V a, V b)
        {
            return V{_mm256_add_epi8(a.v, b.v)};
        }
        HZ_AVX2 static V sub(V a, V b)
        {
            return V{_mm256_sub_epi8(a.v, b.v)};
        }
        HZ_AVX2 static V average(V a, V b)
        {
            return V{_mm256_avg_epu8(a.v, b.v)};
        }
        HZ_AVX2 static V twice(V a)
        {
            return V{_mm256_add_epi8(a.v, a.v)};
        }
        HZ_AVX2 static V greater(V a, V b)
        {
            const __m256i bias = _mm256_set1_epi8((char)0x80);  // unsigned, as signed bytes
            return V{_mm256_cmpgt_epi8(_mm256_xor_si256(a.v, bias), _mm256_xor_si256(b.v, bias))};
        }
        HZ_AVX2 static V odd(V a)
        {
            const __m256i one = _mm256_set1_epi8(1);
            return V{_mm256_cmpeq_epi8(_mm256_and_si256(a.v, one), one)};
        }
        HZ_AVX2 static V both(V a, V b)
        {
            return V{_mm256_and_si256(a.v, b.v)};
        }
        HZ_AVX2 static V select(V m, V a, V b)
        {
            return V{_mm256_blendv_epi8(b.v, a.v, m.v)};
        }
    };

    // Map once on the pairs that begin at every byte, the byte and the one
    // after it; the second bytes then move one byte on, to where the second
    // byte of each pair is.
    template <class Map>
    HZ_AVX2 static Block mapAt(const Block &b, uint64_t firsts)
    {
        return mapAt<Map>(b, next(b), firsts);
    }

    // With the block one byte on at hand (a load), which saves the shuffles
    // of next.
    template <class Map>
    HZ_AVX2 static Block mapAt(const Block &b, const Block &after, uint64_t firsts)
    {
        const Block isFirst = bytesOf(firsts);
        ByteLanes::V firstLo, secondLo, firstHi, secondHi;
        Map::template lanes<ByteLanes>({b.lo}, {after.lo}, &firstLo, &secondLo);
        Map::template lanes<ByteLanes>({b.hi}, {after.hi}, &firstHi, &secondHi);
        const Block first{firstLo.v, firstHi.v}, second{secondLo.v, secondHi.v};
        // Byte i + 1 of b unless a pair begins at i: one byte on, byte i + 1
        // is then the second byte of that pair or itself, but for byte 0,
        // which is byte 0 of b.
        const Block moved = previous(select(isFirst, second, after));
        const __m256i firstByte = _mm256_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        return select(isFirst, first,
                      Block{_mm256_blendv_epi8(moved.lo, b.lo, firstByte), moved.hi});
    }

    HZ_AVX2 static unsigned bitCount(uint64_t x)
    {
        return (unsigned)__builtin_popcountll(x);
    }

    // Bit i: the XOR of bits 0..i of x.
    HZ_AVX2 static uint64_t prefixXor(uint64_t x)
    {
        __m128i v = _mm_clmulepi64_si128(_mm_cvtsi64_si128((long long)x), _mm_set1_epi8(-1), 0);
        return (uint64_t)_mm_cvtsi128_si64(v);
    }

    // The 16 bytes of b from byte AT, rounded down to a multiple of 16.
    template <size_t AT>
    HZ_AVX2 static __m128i lane(const Block &b)
    {
        const __m256i &half = AT < 32 ? b.lo : b.hi;
        return AT % 32 < 16 ? _mm256_castsi256_si128(half) : _mm256_extracti128_si256(half, 1);
    }

    // The control of a shuffle of the lane of byte AT, for a control that
    // counts its places from byte AT.
    template <size_t AT>
    HZ_AVX2 static __m128i fromLane(__m128i control)
    {
        return AT % 16 == 0 ? control : _mm_or_si128(control, _mm_set1_epi8((char)(AT % 16)));
    }

    template <size_t AT>
    HZ_AVX2 static void expand(unsigned char *o, const Block &v, const unsigned char *control,
                               const unsigned char *extras)
    {
        __m128i c = fromLane<AT>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(control)));
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(extras));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o),
                         _mm_or_si128(_mm_shuffle_epi8(lane<AT>(v), c), x));
    }

    template <size_t AT>
    HZ_AVX2 static void compact(unsigned char *o, const Block &v, const unsigned char *control)
    {
        __m128i c = fromLane<AT>(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(control)));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(lane<AT>(v), c));
    }

    // Both groups of a lane by one shuffle, the second written n bytes on.
    template <size_t AT>
    HZ_AVX2 static void compactPair(unsigned char *o, const Block &v, const unsigned char *first,
                                    const unsigned char *second, size_t n)
    {
        static_assert(AT % 16 == 0, "a pair is a lane");
        __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(first));
        c = _mm_castps_si128(
            _mm_loadh_pi(_mm_castsi128_ps(c), reinterpret_cast<const __m64 *>(second)));
        __m128i r = _mm_shuffle_epi8(lane<AT>(v), c);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(o), r);
        _mm_storeh_pi(reinterpret_cast<__m64 *>(o + n), _mm_castsi128_ps(r));
    }

    // Copies a whole block at a time: a loop whose length depends on the
    // data would cost a mispredicted branch per run.
    HZ_AVX2 static void copy(const unsigned char *p, size_t n, unsigned char *o, unsigned char flip)
    {
        const __m256i bits = _mm256_set1_epi8((char)flip);
        size_t i = 0;
        do {
            store32(o + i, _mm256_xor_si256(load32(p + i), bits));
            store32(o + i + 32, _mm256_xor_si256(load32(p + i + 32), bits));
            i += 64;
        } while (i < n);
    }

    // Map on the 16 pairs of v, each pair a little-endian 16-bit word (its
    // first byte low): the mapping on the even bytes, whose lanes of the
    // other bytes are dropped.
    template <class Map>
    HZ_AVX2 static __m256i mapPiece(__m256i v)
    {
        const __m256i low = _mm256_set1_epi16(0x00FF);
        ByteLanes::V first, second;
        Map::template lanes<ByteLanes>({v}, {_mm256_srli_epi16(v, 8)}, &first, &second);
        return _mm256_or_si256(_mm256_and_si256(first.v, low), _mm256_slli_epi16(second.v, 8));
    }

    // Like copy, a whole block at a time.
    template <class Map>
    HZ_AVX2 static void mapPairs(const unsigned char *p, size_t n, unsigned char *o)
    {
        size_t i = 0;
        do {
            store32(o + i, mapPiece<Map>(load32(p + i)));
            store32(o + i + 32, mapPiece<Map>(load32(p + i + 32)));
            i += 64;
        } while (i < n);
    }
};

}  // namespace kernels

#endif
