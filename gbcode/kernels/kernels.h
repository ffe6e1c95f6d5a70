// The kernels of the filters' block loops: what they do to 64 bytes at a
// time, once for each instruction set. Each kernel is a struct of the same
// static functions:
//
//   uint64_t inRange(p, lo, hi)  bit i set when p[i] lies in lo..hi, for the
//                                BLOCK bytes at p
//   uint64_t equal(p, b)         bit i set when p[i] is b
//   uint64_t high(p)             bit i set when p[i] is 0x80 or above
//   void copy(p, n, o, flip)     copies n bytes (at most BLOCK) from p to o,
//                                each XORed with flip; may read and write up
//                                to BLOCK bytes past n
//   void mapPairs<Map>(p, n, o)  maps the n bytes of whole pairs at p to o
//                                with Map, a pair mapping such as those of
//                                sgb.h; like copy, may go up to BLOCK bytes
//                                past n
//
// and a kernel with SIMD registers gives the lane operations (Lanes,
// splat, add..., in the kernel itself or a struct of its own) in which
// sgb.h writes its arithmetic once for all of them.
//
// A kernel whose WHOLE_BLOCKS is true also has what the whole-block loops
// use, which turn a block into its output at once, without a branch per
// run: a Block type that holds 64 bytes, and
//
//   Block load(p), store(o, b)   the BLOCK bytes at p, to o
//   inRange(b, lo, hi), equal(b, c), high(b)
//                                the classifications above, of a Block
//   Range range(lo, hi)          a test for inRange(b, r), made once for a
//                                loop
//   uint64_t equalEither(b, c, d) bit i set when b[i] is c or d
//   bool has(b, c)               whether any byte of b is c
//   bool hasHigh(b)              whether any byte of b is 0x80 or above
//   bool hasHighOutside(b, r)    whether any byte 0x80 or above is outside r
//   Block clearHigh(b)           every byte with its high bit cleared
//   Block setHighAt(b, at)       the bytes at the bits of at with it set
//   Block putAt(b, at, c)        the bytes at the bits of at replaced by c
//   Block mapAt<Map>(b, after, firsts)
//                                the same with the second byte of each pair
//                                from after, the block one byte on (its last
//                                byte the byte past b): byte i + 1 of b but
//                                at the end
//   Block mapAt<Map>(b, firsts)  byte i becomes the first byte that Map
//                                gives for the pair (b[i], b[i + 1]) where
//                                bit i of firsts is set (0 after the last
//                                byte), or else the second for (b[i - 1],
//                                b[i]) where bit i - 1 is; a pair mapping of
//                                sgb.h, on valid characters or codes
//   uint64_t prefixXor(x)        bit i is the XOR of bits 0..i of x
//   unsigned bitCount(x)         the number of set bits of x
//   void expand<AT>(o, v, c, x)  writes 16 bytes at o: byte i is x[i] OR'd
//                                with byte AT + c[i] of v, or with 0 where
//                                c[i] >= 0x80 (AT a multiple of 4, each c[i]
//                                that is a place less than 16 - AT % 16)
//   void compact<AT>(o, v, c)    writes 8 bytes at o: byte i is byte AT +
//                                c[i] of v (AT a multiple of 8, c[i] 0..7)
//   void compactPair<AT>(o, v, c, d, n)
//                                compact<AT>(o, v, c), then at o + n the 8
//                                bytes AT + d[i] of v (AT a multiple of 16,
//                                d[i] 8..15, n <= 8)
//
// Portable is plain C++ and runs everywhere; Sse2 (x86-64) and Neon
// (aarch64) exist where the compiler targets them and HZ_SIMD is not 0, and
// Avx2 beside Sse2, for the x86-64 processors that have it (runs), where
// the C library tells which those are (glibc 2.33 and later). A
// filter runs its block loop through withKernel, with the best kernel the
// processor has, chosen once per run.
#ifndef GBCODE_KERNELS_KERNELS_H
#define GBCODE_KERNELS_KERNELS_H

#include <cstddef>
#include <cstdint>
#include <utility>

#ifndef HZ_SIMD
#define HZ_SIMD 1
#endif

namespace kernels {

const size_t BLOCK = 64;
// The bits of the even positions of a block.
const uint64_t EVEN_BITS = 0x5555555555555555u;

// The position of the lowest set bit; bits must not be 0.
inline unsigned lowestBit(uint64_t bits)
{
#ifdef __GNUC__
    return (unsigned)__builtin_ctzll(bits);
#else
    unsigned n = 0;
    for (; !(bits & 1); bits >>= 1)
        n++;
    return n;
#endif
}

// The position of the highest set bit; bits must not be 0.
inline unsigned highestBit(uint64_t bits)
{
#ifdef __GNUC__
    return 63u - (unsigned)__builtin_clzll(bits);
#else
    unsigned n = 63;
    for (; !(bits >> 63); bits <<= 1)
        n--;
    return n;
#endif
}

// The number of set bits.
inline unsigned bitCount(uint64_t bits)
{
#if defined(__GNUC__) && defined(__POPCNT__)
    return (unsigned)__builtin_popcountll(bits);
#else
    // Without the instruction (x86-64's baseline has none) these few steps
    // cost less than the compiler's call into its run-time library.
    bits = bits - (bits >> 1 & 0x5555555555555555u);
    bits = (bits & 0x3333333333333333u) + (bits >> 2 & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return (unsigned)(bits * 0x0101010101010101u >> 56);
#endif
}

// The number of set bits below the lowest clear one: the length of the run
// that starts at bit 0.
inline unsigned runLength(uint64_t bits)
{
    return ~bits == 0 ? 64 : lowestBit(~bits);
}

// The lowest n bits (n at most 64).
inline uint64_t lowBits(size_t n)
{
    return n >= 64 ? ~(uint64_t)0 : ((uint64_t)1 << n) - 1;
}

// Calls piece(i) for i = 0, 32, 64... while i < n, and at least once: the
// SIMD kernels copy and map in pieces of 32 bytes, the first two of 16 bytes
// without a test, since a loop whose length depends on the data would cost
// a mispredicted branch per run.
template <class Piece>
inline void inPiecesOf32(size_t n, Piece piece)
{
    size_t i = 0;
    do {
        piece(i);
        i += 32;
    } while (i < n);
}

// The length in bytes of the run of good pairs at the start of a block,
// where bit i (i even) of pairs tells whether the pair at byte i is good.
inline unsigned pairRun(uint64_t pairs)
{
    return runLength(pairs | ~EVEN_BITS);
}

// The set bits of x at even distances from the start of their run of set
// bits (a set bit whose lower neighbour is clear, or bit 0): the first byte
// of each pair where the runs are read as pairs, such as the lead bytes in
// a run of high bytes or the escape starts in a run of tildes. A run that
// starts at an odd place is found by the carry of adding one at its start,
// which clears it and stops past its end.
inline uint64_t pairStarts(uint64_t x)
{
    const uint64_t oddStarts = x & ~(x << 1) & ~EVEN_BITS;
    const uint64_t evenRuns = (x + oddStarts) & x;
    return (evenRuns & EVEN_BITS) | (x & ~evenRuns & ~EVEN_BITS);
}

// Calls f(std::integral_constant<size_t, AT>()) for AT = 0, STEP, 2 STEP,
// .. below BLOCK, each AT a constant, as the places of expand and compact
// must be.
template <size_t STEP, class F, size_t... I>
inline void forEachPlace(F f, std::index_sequence<I...>)
{
    (f(std::integral_constant<size_t, I * STEP>()), ...);
}

template <size_t STEP, class F>
inline void forEachPlace(F f)
{
    forEachPlace<STEP>(f, std::make_index_sequence<BLOCK / STEP>());
}

// For each set of 8 bits, the places of the set bits from the lowest: the
// control of compact that keeps the bytes of a group of 8 at those bits;
// and the same places counted from the group before, 8 more, for the
// second group of compactPair.
struct CompactTable {
    unsigned char control[256][8];
    unsigned char second[256][8];
};

constexpr CompactTable makeCompactTable()
{
    CompactTable t{};
    for (unsigned bits = 0; bits < 256; bits++) {
        unsigned n = 0;
        for (unsigned i = 0; i < 8; i++)
            if (bits >> i & 1) {
                t.control[bits][n] = (unsigned char)i;
                t.second[bits][n++] = (unsigned char)(8 + i);
            }
    }
    return t;
}

inline constexpr CompactTable COMPACT = makeCompactTable();

}  // namespace kernels

#include "portable.h"
#if HZ_SIMD && defined(__SSE2__) && defined(__GNUC__)
#include "sse2.h"
#define HZ_KERNEL_SSE2 1
#endif
#if HZ_SIMD && defined(__x86_64__) && defined(__GNUC__) && __has_include(<sys/platform/x86.h>)
// The C library's header spells bool as C's _Bool, which g++ takes in C++
// and clang does not.
#if defined(__clang__) && !defined(_Bool)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif

#include "avx2.h"
#define HZ_KERNEL_AVX2 1
#endif
#if HZ_SIMD && defined(__ARM_NEON) && defined(__aarch64__) && defined(__GNUC__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include "neon.h"
#define HZ_KERNEL_NEON 1
#endif

namespace kernels {

// The kernels by name. Adding one means adding it here, to KERNELS, to
// built, runs and name, and to withKernel below.
enum Kernel { PORTABLE, SSE2, AVX2, NEON };

// Every kernel, in the order in which the tests, the fuzz harnesses and the
// benchmark run those that runs() says this processor runs.
const Kernel KERNELS[] = {PORTABLE, SSE2, AVX2, NEON};

// Whether this build holds kernel k.
inline bool built(Kernel k)
{
    switch (k) {
    case PORTABLE:
        return true;
    case SSE2:
#ifdef HZ_KERNEL_SSE2
        return true;
#else
        return false;
#endif
    case AVX2:
#ifdef HZ_KERNEL_AVX2
        return true;
#else
        return false;
#endif
    case NEON:
#ifdef HZ_KERNEL_NEON
        return true;
#else
        return false;
#endif
    }
    return false;
}

// Whether this build holds kernel k and this processor runs it. SSE2 is
// part of every x86-64 processor and NEON of every aarch64 one. Whether the
// processor has AVX2 and the instructions that its kernel uses with it, and
// the system keeps the AVX registers, is read from what the C library found
// at its start for its own choice of functions (<sys/platform/x86.h>):
// __builtin_cpu_supports would link the C runtime's own survey of the
// processor, a dozen cpuid queries at the start of every program, each a
// trap into the hypervisor on a virtual machine (45 microseconds in all
// here, 7% of the start-up of a filter).
inline bool runs(Kernel k)
{
#ifdef HZ_KERNEL_AVX2
    if (k == AVX2)
        return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1) &&
               CPU_FEATURE_ACTIVE(PCLMULQDQ) && CPU_FEATURE_ACTIVE(POPCNT);
#endif
    return built(k);
}

inline const char *name(Kernel k)
{
    switch (k) {
    case SSE2:
        return "sse2";
    case AVX2:
        return "avx2";
    case NEON:
        return "neon";
    default:
        return "portable";
    }
}

// The kernel a filter runs when nothing else is asked for.
inline Kernel best()
{
    return runs(AVX2) ? AVX2 : runs(SSE2) ? SSE2 : runs(NEON) ? NEON : PORTABLE;
}

// Whether the block loops beat the byte-at-a-time loop here: the portable
// kernel alone classifies a byte at a time and measures slower, so where no
// SIMD kernel is built the filters run their plain loop.
inline bool blockLoopsPay()
{
    return best() != PORTABLE;
}

// Apart<K>::run<F>(args...) calls F::run(args...) for code made for kernel
// K: as it is, or for AVX2 as a function of its own that is compiled for
// AVX2 with everything it calls that can be inlined inlined, so that all of
// it is AVX2 code, while the inline helpers of the headers keep their
// baseline copies for the rest of the program.
template <class K>
struct Apart {
    template <class F, class... Args>
    static auto run(Args... args)
    {
        return F::run(args...);
    }
};

#ifdef HZ_KERNEL_AVX2
template <>
struct Apart<Avx2> {
    template <class F, class... Args>
    HZ_AVX2 __attribute__((flatten, noinline)) static auto run(Args... args)
    {
        return F::run(args...);
    }
};
#endif

template <class Loop, class K>
struct LoopOf {
    template <class... Args>
    static auto run(Args... args)
    {
        return Loop::template run<K>(args...);
    }
};

// Runs Loop::run<K>(args...), a library's block loop instantiated for the
// kernel K that k names: the one place where the kernel chosen for a run
// becomes code. k must be a kernel that runs here.
template <class Loop, class... Args>
auto withKernel(Kernel k, Args... args) -> decltype(Loop::template run<Portable>(args...))
{
    switch (k) {
#ifdef HZ_KERNEL_AVX2
    case AVX2:
        return Apart<Avx2>::run<LoopOf<Loop, Avx2>>(args...);
#endif
#ifdef HZ_KERNEL_SSE2
    case SSE2:
        return Loop::template run<Sse2>(args...);
#endif
#ifdef HZ_KERNEL_NEON
    case NEON:
        return Loop::template run<Neon>(args...);
#endif
    default:
        return Loop::template run<Portable>(args...);
    }
}

}  // namespace kernels

#endif
