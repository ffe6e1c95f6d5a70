// The whole-block loop of hzdec-utf8: a block of HZ that reads without a
// message (hzblock.h), with many GB codes, is written as UTF-8 at once: each
// byte of it gets a slot of 4 bytes, its byte of text, the UTF-8 of the code
// that begins there or nothing, and the slots are compacted by shuffles from
// a table, without a branch per run of text or of codes.
#ifndef HZDECODE_UTF8BLOCKS_H
#define HZDECODE_UTF8BLOCKS_H

#include <cstring>
#include <type_traits>

#include "hzblock.h"
#include "kernels/wholeblocks.h"
#include "utf8.h"

namespace hzdecode {

// Blocks with fewer GB codes than UTF8_CODES go to the loop of runs, which
// is faster on them, and after one of them the whole blocks wait for
// UTF8_WAIT calls: in text with few codes they would read most blocks twice.
const unsigned UTF8_CODES = 16, UTF8_WAIT = 64;

// A block gives at most 96 bytes (a code of 2 bytes gives at most 3 of
// UTF-8), and the writes of its last slots reach 16 bytes further.
const size_t UTF8_ROOM = 3 * kernels::BLOCK / 2 + 16;

#ifdef HZ_KERNEL_AVX2
// For 4 slots of 4 bytes, each holding 0 to 3 bytes to write (their
// number in the top byte of the slot): the shuffle that gathers those bytes
// in order and their number, by the low bits of the 4 numbers, then their
// high bits.
struct SlotTable {
    unsigned char control[256][16];
    unsigned char length[256];
};

constexpr SlotTable makeSlotTable()
{
    SlotTable t{};
    for (unsigned k = 0; k < 256; k++) {
        unsigned n = 0;
        for (unsigned slot = 0; slot < 4; slot++) {
            const unsigned length = (k >> slot & 1) | (k >> (slot + 4) & 1) << 1;
            for (unsigned b = 0; b < length; b++)
                t.control[k][n++] = (unsigned char)(4 * slot + b);
        }
        for (unsigned b = n; b < 16; b++)
            t.control[k][b] = 0x80;  // a zero byte
        t.length[k] = (unsigned char)n;
    }
    return t;
}

inline constexpr SlotTable SLOTS = makeSlotTable();

// 0xFFFFFFFF in the 32-bit lane i of the result whose bit i is set in the 8
// bits m, else 0.
HZ_AVX2 inline __m256i lanesOf(unsigned m)
{
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32((int)m), bit), bit);
}

// Writes the bytes of the block at p whose bits are set in keep, and the
// UTF-8 of the GB codes whose first bytes' bits are set in codes, in order,
// to o, and returns the number of bytes written; *missing is set when a code
// has no character. Each byte of the block has a slot of 32 bits: the byte
// of text, or the table's entry of the code that begins there, or nothing;
// then 4 slots at a time are compacted by a shuffle. Writes up to 16 bytes
// past its end.
HZ_AVX2 inline size_t writeSlots(const unsigned char *p, uint64_t keep, uint64_t codes,
                                 unsigned char *o, bool *missing)
{
    alignas(32) uint32_t slots[kernels::BLOCK];
    const __m256i one = _mm256_set1_epi32(1 << 24);
    for (unsigned at = 0; at < kernels::BLOCK; at += 8) {
        const __m256i bytes = _mm256_cvtepu8_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + at)));
        const __m256i isText = lanesOf((unsigned)(keep >> at & 0xFF));
        _mm256_store_si256(reinterpret_cast<__m256i *>(slots + at),
                           _mm256_and_si256(isText, _mm256_or_si256(bytes, one)));
    }
    // The AND of the codes' entries: the top byte, the length, is 2 or 3,
    // and 0 for a code without a character, which clears bit 25.
    uint32_t lengths = ~(uint32_t)0;
    const Utf8Bytes *const utf8 = unicodeTables.utf8;
    for (uint64_t left = codes; left != 0; left &= left - 1) {
        const unsigned i = kernels::lowestBit(left);
        uint32_t entry;
        memcpy(&entry, &utf8[p[i] << 7 | p[i + 1]], sizeof entry);
        slots[i] = entry;
        lengths &= entry;
    }
    *missing = (lengths >> 25 & 1) == 0;
    unsigned char *w = o;
    for (unsigned at = 0; at < kernels::BLOCK; at += 8) {
        const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i *>(slots + at));
        // The low bits of the slots' numbers of bytes, read from the slots
        // (1 for text, 2 or 3 for a code), and the high ones, set for codes
        // alone.
        const unsigned low = (unsigned)_mm256_movemask_ps(
                           _mm256_castsi256_ps(_mm256_slli_epi32(v, 7))),
                       high = (unsigned)(codes >> at & 0xFF);
        const unsigned first = (low & 15) | (high & 15) << 4, second = low >> 4 | (high & 0xF0);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(w),
                         _mm_shuffle_epi8(_mm256_castsi256_si128(v),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                              SLOTS.control[first]))));
        w += SLOTS.length[first];
        _mm_storeu_si128(reinterpret_cast<__m128i *>(w),
                         _mm_shuffle_epi8(_mm256_extracti128_si256(v, 1),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                              SLOTS.control[second]))));
        w += SLOTS.length[second];
    }
    return (size_t)(w - o);
}
#endif

// What writeSlots does, one item at a time, for the other kernels.
inline size_t writeItems(const unsigned char *p, uint64_t keep, uint64_t codes, unsigned char *o,
                         bool *missing)
{
    unsigned char *w = o;
    for (uint64_t items = keep | codes; items != 0; items &= items - 1) {
        const unsigned i = kernels::lowestBit(items);
        if (codes >> i & 1) {
            const Utf8Bytes &u = gb2utf8(p[i], p[i + 1]);
            memcpy(w, &u, sizeof u);
            w += u.length;
            *missing |= u.length == 0;
        } else {
            *w++ = p[i];
        }
    }
    return (size_t)(w - o);
}

template <class K>
struct Utf8WholeBlocks {
    typename K::Range gbBytes;
    bool state;   // GB mode
    bool sparse;  // whether the block refused is one for the loop of runs

    // Takes the block at p when it reads without a message, has many GB
    // codes and each of them has a character, else refuses it (the loop of
    // runs then writes a code without one, with its message).
    bool convert(const unsigned char *&p, unsigned char *&o)
    {
        HzBlock h;
        if (!readHz<K>(p, K::load(p), state, gbBytes, &h))
            return false;
        const uint64_t end = ~(h.last << 63);
        // The text bytes to keep: of "~~" the second tilde, of "~\n" nothing.
        const uint64_t softBreaks = h.escapes & ~(h.tildes >> 1);
        // Text is outside GB mode but for the bytes of "~}".
        const uint64_t keep = ~(h.gb | h.closes | h.closes << 1 | h.escapes | softBreaks << 1) &
                              end;
        // The first byte of each GB code.
        const uint64_t codes = rowPlaces(h) & ~h.opens & end;
        if (K::bitCount(codes) < UTF8_CODES) {
            sparse = true;
            return false;
        }
        bool missing = false;
        size_t n;
#ifdef HZ_KERNEL_AVX2
        if constexpr (std::is_same<K, kernels::Avx2>::value)
            n = writeSlots(p, keep, codes, o, &missing);
        else
#endif
            n = writeItems(p, keep, codes, o, &missing);
        if (missing) {
            // Codes without a character come in numbers (text of another
            // character set), and the loop of runs writes them.
            sparse = true;
            return false;
        }
        p += kernels::BLOCK - h.last;
        o += n;
        state = (h.last ? h.inGb : h.gb) >> 63;
        return true;
    }

    // Whether it refused a block for having few GB codes, or codes without
    // a character.
    static bool run(bool *gbMode, ByteIn *in, ByteOut *out)
    {
        Utf8WholeBlocks w = {K::range(GB_FIRST, GB_LAST), *gbMode, false};
        kernels::wholeBlocks<UTF8_ROOM>(in, out, w);
        *gbMode = w.state;
        return w.sparse;
    }
};

// The wait of hzdec-utf8's whole blocks (on real text the block loop hands
// over to the step about once in ten blocks).
inline kernels::Backoff<UTF8_WAIT> utf8Backoff;

// Runs the whole blocks of hzdec-utf8 without -n, which the loop of runs
// takes (a line feed there is written as another byte). Where GB codes are
// few, or lack characters, the loop of runs is faster, and the whole blocks
// would pay for reading each block twice: after such a block they wait for
// UTF8_WAIT blocks.
template <class K>
void runUtf8WholeBlocks(bool *gbMode, ByteIn *in, ByteOut *out)
{
    utf8Backoff.run(
        [&] { return kernels::Apart<K>::template run<Utf8WholeBlocks<K>>(gbMode, in, out); });
}

}  // namespace hzdecode

#endif
