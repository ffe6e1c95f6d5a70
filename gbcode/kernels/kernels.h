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
// splat, add...) in which sgb.h writes its arithmetic once for all of them.
//
// Portable is plain C++ and runs everywhere; Sse2 (x86-64) and Neon
// (aarch64) exist where the compiler targets them and HZ_SIMD is not 0.
// A filter instantiates its block loop for each kernel of the build and
// runs the best one the processor has, chosen once per run.
#ifndef GBCODE_KERNELS_KERNELS_H
#define GBCODE_KERNELS_KERNELS_H

#include <cstddef>
#include <cstdint>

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

}  // namespace kernels

#include "portable.h"
#if HZ_SIMD && defined(__SSE2__) && defined(__GNUC__)
#include "sse2.h"
#define HZ_KERNEL_SSE2 1
#endif
#if HZ_SIMD && defined(__ARM_NEON) && defined(__aarch64__) && defined(__GNUC__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include "neon.h"
#define HZ_KERNEL_NEON 1
#endif

namespace kernels {

// The kernels by name. Adding one means adding it here, to KERNELS, to
// built and name, and to withKernel below.
enum Kernel { PORTABLE, SSE2, NEON };

// Every kernel, in the order in which the tests, the fuzz harnesses and the
// benchmark run those that built() says this build holds.
const Kernel KERNELS[] = {PORTABLE, SSE2, NEON};

// Whether this build holds kernel k (the processor then runs it: SSE2 is
// part of every x86-64 processor, NEON of every aarch64 one).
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
    case NEON:
#ifdef HZ_KERNEL_NEON
        return true;
#else
        return false;
#endif
    }
    return false;
}

inline const char *name(Kernel k)
{
    return k == SSE2 ? "sse2" : k == NEON ? "neon" : "portable";
}

// The kernel a filter runs when nothing else is asked for.
inline Kernel best()
{
    return built(SSE2) ? SSE2 : built(NEON) ? NEON : PORTABLE;
}

// Whether the block loops beat the byte-at-a-time loop here: the portable
// kernel alone classifies a byte at a time and measures slower, so where no
// SIMD kernel is built the filters run their plain loop.
inline bool blockLoopsPay()
{
    return best() != PORTABLE;
}

// Runs Loop::run<K>(args...), a library's block loop instantiated for the
// kernel K that k names: the one place where the kernel chosen for a run
// becomes code. k must be a kernel this build holds.
template <class Loop, class... Args>
auto withKernel(Kernel k, Args... args) -> decltype(Loop::template run<Portable>(args...))
{
    switch (k) {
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
