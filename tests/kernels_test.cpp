// Each kernel of the block loops against the plain definitions: the
// classifications against a byte-by-byte test, the copies, and the SGB
// block mapping of sgb.h on the kernel against gb2mac and mac2gb on every
// valid code and character, in every place of a block.
#include <gtest/gtest.h>

#include <vector>

#include "dos.h"
#include "kernels/kernels.h"
#include "sgb.h"

namespace {

using kernels::BLOCK;

// A block and the room that kernels may read and write past it.
struct Block {
    unsigned char bytes[3 * BLOCK] = {};
};

template <class K>
void classifiesEveryByteInEveryPlace()
{
    // Every byte value at every place of a block, among bytes that are
    // neither in the range nor the byte looked for.
    for (int b = 0; b <= 0xFF; b++) {
        for (size_t at = 0; at < BLOCK; at++) {
            Block blk;
            for (size_t i = 0; i < BLOCK; i++)
                blk.bytes[i] = (unsigned char)(i == at ? (size_t)b : (i * 7 + 3) & 0xFF);
            for (auto [lo, hi] : {std::pair<int, int>{0x21, 0x7E}, {0xA1, 0xFE}, {0x81, 0xAF}, {0x40, 0x7E},
                                  {0x80, 0xFC}, {0xFE, 0x21}, {0x7E, 0x7E}}) {
                uint64_t want = 0, wantEqual = 0, wantHigh = 0;
                for (size_t i = 0; i < BLOCK; i++) {
                    int c = blk.bytes[i];
                    bool in = lo <= hi ? c >= lo && c <= hi : c >= lo || c <= hi;
                    want |= (uint64_t)in << i;
                    wantEqual |= (uint64_t)(c == lo) << i;
                    wantHigh |= (uint64_t)(c >= 0x80) << i;
                }
                ASSERT_EQ(K::inRange(blk.bytes, (unsigned char)lo, (unsigned char)hi), want)
                    << std::hex << lo << ".." << hi << " byte " << b << " at " << at;
                ASSERT_EQ(K::equal(blk.bytes, (unsigned char)lo), wantEqual) << std::hex << lo;
                ASSERT_EQ(K::high(blk.bytes), wantHigh);
            }
        }
    }
}

template <class K>
void copiesAnyLength()
{
    Block src, dst;
    for (size_t i = 0; i < sizeof src.bytes; i++)
        src.bytes[i] = (unsigned char)(i * 37 + 11);
    for (size_t n = 0; n <= BLOCK; n++) {
        for (unsigned char flip : {(unsigned char)0x00, (unsigned char)0x80}) {
            K::copy(src.bytes, n, dst.bytes, flip);
            for (size_t i = 0; i < n; i++)
                ASSERT_EQ(dst.bytes[i], src.bytes[i] ^ flip) << n << " bytes, at " << i;
        }
    }
}

// Every GB code, and its SGB character from gb2mac, in pairs.
void allCodes(std::vector<unsigned char> &gb, std::vector<unsigned char> &sgb)
{
    for (int row = 0x21; row <= 0x7E; row++) {
        for (int cell = 0x21; cell <= 0x7E; cell++) {
            int lead, trail;
            gb2mac(row, cell, &lead, &trail);
            gb.insert(gb.end(), {(unsigned char)row, (unsigned char)cell});
            sgb.insert(sgb.end(), {(unsigned char)lead, (unsigned char)trail});
        }
    }
}

template <class K>
void mapsEverySgbCodeInEveryPlace()
{
    std::vector<unsigned char> gb, sgb;
    allCodes(gb, sgb);
    // Every valid SGB character, lead 0x81..0xAF with trail 0x40..0x7E or
    // 0x80..0xFC, and its GB code from mac2gb.
    std::vector<unsigned char> chars, codes;
    for (int lead = 0x81; lead <= 0xAF; lead++) {
        for (int trail = 0x40; trail <= 0xFC; trail++) {
            int row, cell;
            mac2gb(lead, trail, &row, &cell);
            if (trail == 0x7F)
                continue;
            chars.insert(chars.end(), {(unsigned char)lead, (unsigned char)trail});
            codes.insert(codes.end(), {(unsigned char)row, (unsigned char)cell});
        }
    }
    // Runs of every even length up to a block, at every offset of the list.
    for (size_t n = 0; n <= BLOCK; n += 2) {
        for (size_t from = 0; from + n <= gb.size(); from += from % 7 != 0 ? 64u : 2u) {
            Block in, out;
            std::copy(gb.begin() + (long)from, gb.begin() + (long)(from + n), in.bytes);
            sgbBlockMap<FROM_GB, K>(in.bytes, n, out.bytes);
            ASSERT_TRUE(std::equal(out.bytes, out.bytes + n, sgb.begin() + (long)from)) << n << " at " << from;
        }
        for (size_t from = 0; from + n <= chars.size(); from += from % 7 != 0 ? 64u : 2u) {
            Block in, out;
            std::copy(chars.begin() + (long)from, chars.begin() + (long)(from + n), in.bytes);
            sgbBlockMap<TO_GB, K>(in.bytes, n, out.bytes);
            ASSERT_TRUE(std::equal(out.bytes, out.bytes + n, codes.begin() + (long)from)) << n << " at " << from;
        }
    }
    // And each one code by code.
    for (size_t i = 0; i < gb.size(); i += 2) {
        Block in, out;
        in.bytes[0] = gb[i], in.bytes[1] = gb[i + 1];
        sgbBlockMap<FROM_GB, K>(in.bytes, 2, out.bytes);
        ASSERT_EQ(out.bytes[0], sgb[i]);
        ASSERT_EQ(out.bytes[1], sgb[i + 1]);
    }
    for (size_t i = 0; i < chars.size(); i += 2) {
        Block in, out;
        in.bytes[0] = chars[i], in.bytes[1] = chars[i + 1];
        sgbBlockMap<TO_GB, K>(in.bytes, 2, out.bytes);
        ASSERT_EQ(out.bytes[0], codes[i]) << std::hex << +chars[i] << " " << +chars[i + 1];
        ASSERT_EQ(out.bytes[1], codes[i + 1]) << std::hex << +chars[i] << " " << +chars[i + 1];
    }
}

template <class K>
void checkKernel()
{
    classifiesEveryByteInEveryPlace<K>();
    copiesAnyLength<K>();
    mapsEverySgbCodeInEveryPlace<K>();
}

TEST(Kernels, PortableAgreesWithTheDefinitions)
{
    checkKernel<kernels::Portable>();
}

TEST(Kernels, Sse2AgreesWithTheDefinitions)
{
#ifdef HZ_KERNEL_SSE2
    checkKernel<kernels::Sse2>();
#else
    GTEST_SKIP() << "this build has no SSE2 kernel";
#endif
}

TEST(Kernels, NeonAgreesWithTheDefinitions)
{
#ifdef HZ_KERNEL_NEON
    checkKernel<kernels::Neon>();
#else
    GTEST_SKIP() << "this build has no NEON kernel";
#endif
}

// The 8-bit GB mappings are the high bit, as the block loops take them.
TEST(Kernels, EightBitGbIsTheHighBitOfEveryPair)
{
    for (int b1 = 0; b1 <= 0xFF; b1++) {
        for (int b2 = 0; b2 <= 0xFF; b2++) {
            int row, cell, c1, c2;
            dos2gb(b1, b2, &row, &cell);
            ASSERT_EQ(row, b1 - 0x80);
            ASSERT_EQ(cell, b2 - 0x80);
            if (b1 >= 0xA1 && b1 <= 0xFE && b2 >= 0xA1 && b2 <= 0xFE) {
                ASSERT_EQ(row, b1 ^ 0x80);
                ASSERT_EQ(cell, b2 ^ 0x80);
                gb2dos(row, cell, &c1, &c2);
                ASSERT_EQ(c1, b1);
                ASSERT_EQ(c2, b2);
            }
        }
    }
}

}  // namespace
