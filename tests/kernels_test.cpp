// Each kernel of the block loops against the plain definitions: the
// classifications against a byte-by-byte test, the copies, and the SGB
// block mapping of sgb.h on the kernel against gb2mac and mac2gb on every
// valid code and character, in every place of a block.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dos.h"
#include "kernels/kernels.h"
#include "programs.h"
#include "run.h"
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

// The AVX2 kernel runs exactly where the compiler's own test of the
// processor finds every instruction set that it is compiled for.
TEST(Kernels, Avx2RunsWhereTheProcessorHasItsInstructions)
{
#ifdef HZ_KERNEL_AVX2
    __builtin_cpu_init();
    EXPECT_EQ(kernels::runs(kernels::AVX2), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                                __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("popcnt"));
    EXPECT_EQ(kernels::best(), kernels::runs(kernels::AVX2) ? kernels::AVX2 : kernels::SSE2);
#elif defined(__x86_64__) && HZ_SIMD
    GTEST_SKIP() << "this C library does not tell which instruction sets the processor has";
#else
    GTEST_SKIP() << "this build has no AVX2 kernel";
#endif
}

TEST(Kernels, Avx2AgreesWithTheDefinitions)
{
#ifdef HZ_KERNEL_AVX2
    if (!kernels::runs(kernels::AVX2))
        GTEST_SKIP() << "this processor has no AVX2";
    checkKernel<kernels::Avx2>();
#else
    GTEST_SKIP() << "this build has no AVX2 kernel";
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

// A block of random bytes, each from the ranges given (a lo..hi per byte
// chosen at random).
using Rng = std::mt19937_64;

template <class K>
typename K::Block randomBlock(Rng &rng, Block &raw, const std::vector<std::pair<int, int>> &ranges)
{
    for (size_t i = 0; i < BLOCK; i++) {
        auto [lo, hi] = ranges[rng() % ranges.size()];
        raw.bytes[i] = (unsigned char)(lo + (int)(rng() % (unsigned)(hi - lo + 1)));
    }
    return K::load(raw.bytes);
}

// A mask with bits set at random, sometimes few, sometimes many.
uint64_t randomBits(Rng &rng)
{
    switch (rng() % 4) {
    case 0:
        return rng() & rng() & rng();
    case 1:
        return rng() | rng();
    default:
        return rng();
    }
}

// The operations of the whole-block loops against their definitions, on
// random blocks and masks.
template <class K>
void checkWholeBlockOperations()
{
    Rng rng(7);
    const std::vector<std::pair<int, int>> anyByte = {{0, 255}, {0x7E, 0x7E}, {0x80, 0x81}, {0x9E, 0xA1}};
    const std::vector<std::pair<int, int>> gbBytes = {{0x21, 0x7E}, {0x21, 0x22}, {0x5F, 0x60}, {0x7D, 0x7E}};
    for (int round = 0; round < 20000; round++) {
        Block raw, outBytes;
        const typename K::Block b = randomBlock<K>(rng, raw, anyByte);
        const unsigned char *p = raw.bytes;
        const uint64_t at = randomBits(rng);
        const unsigned char c = (unsigned char)rng();
        const int lo = (int)(rng() % 256), hi = (int)(rng() % 256);

        uint64_t equal = 0, inRange = 0, high = 0;
        for (size_t i = 0; i < BLOCK; i++) {
            equal |= (uint64_t)(p[i] == c) << i;
            inRange |= (uint64_t)(lo <= hi ? p[i] >= lo && p[i] <= hi : p[i] >= lo || p[i] <= hi) << i;
            high |= (uint64_t)(p[i] >= 0x80) << i;
        }
        ASSERT_EQ(K::equal(b, c), equal);
        ASSERT_EQ(K::inRange(b, K::range((unsigned char)lo, (unsigned char)hi)), inRange) << lo << ".." << hi;
        ASSERT_EQ(K::has(b, c), equal != 0);
        ASSERT_EQ(K::hasHigh(b), high != 0);
        ASSERT_EQ(K::equalEither(b, c, p[at % BLOCK]), equal | K::equal(b, p[at % BLOCK]));
        ASSERT_EQ(K::has(b, p[at % BLOCK]), true);
        ASSERT_EQ(K::hasHighOutside(b, K::range((unsigned char)lo, (unsigned char)hi)), (high & ~inRange) != 0);

        K::store(outBytes.bytes, K::clearHigh(b));
        for (size_t i = 0; i < BLOCK; i++)
            ASSERT_EQ(outBytes.bytes[i], p[i] & 0x7F);
        K::store(outBytes.bytes, K::setHighAt(b, at));
        for (size_t i = 0; i < BLOCK; i++)
            ASSERT_EQ(outBytes.bytes[i], at >> i & 1 ? p[i] | 0x80 : p[i]);
        K::store(outBytes.bytes, K::putAt(b, at, c));
        for (size_t i = 0; i < BLOCK; i++)
            ASSERT_EQ(outBytes.bytes[i], at >> i & 1 ? c : p[i]);

        // mac2gb on any bytes; gb2mac on GB bytes, as the decoders map only
        // units that passed the range check.
        K::store(outBytes.bytes, K::template mapAt<SgbToGb>(b, at));
        for (size_t i = 0; i < BLOCK; i++) {
            int row, cell, want = p[i];
            if (at >> i & 1) {
                mac2gb(p[i], i + 1 < BLOCK ? p[i + 1] : 0, &row, &cell);
                want = row;
            } else if (i > 0 && (at >> (i - 1) & 1)) {
                mac2gb(p[i - 1], p[i], &row, &cell);
                want = cell;
            }
            ASSERT_EQ(outBytes.bytes[i], (unsigned char)want) << "mapAt<SgbToGb> at " << i << " of " << std::hex << at;
        }
        Block gbRaw;
        const typename K::Block gb = randomBlock<K>(rng, gbRaw, gbBytes);
        K::store(outBytes.bytes, K::template mapAt<GbToSgb>(gb, at));
        for (size_t i = 0; i < BLOCK; i++) {
            int lead, trail, want = gbRaw.bytes[i];
            if (at >> i & 1) {
                gb2mac(gbRaw.bytes[i], 0x21, &lead, &trail);
                want = lead;
            } else if (i > 0 && (at >> (i - 1) & 1)) {
                gb2mac(gbRaw.bytes[i - 1], gbRaw.bytes[i], &lead, &trail);
                want = trail;
            }
            ASSERT_EQ(outBytes.bytes[i], (unsigned char)want) << "mapAt<GbToSgb> at " << i << " of " << std::hex << at;
        }
        // With the block one byte on, whose last byte is the byte past the
        // block.
        gbRaw.bytes[BLOCK] = (unsigned char)(0x21 + rng() % 94);
        K::store(outBytes.bytes, K::template mapAt<GbToSgb>(gb, K::load(gbRaw.bytes + 1), at));
        for (size_t i = 0; i < BLOCK; i++) {
            int lead, trail, want = gbRaw.bytes[i];
            if (at >> i & 1) {
                gb2mac(gbRaw.bytes[i], gbRaw.bytes[i + 1], &lead, &trail);
                want = lead;
            } else if (i > 0 && (at >> (i - 1) & 1)) {
                gb2mac(gbRaw.bytes[i - 1], gbRaw.bytes[i], &lead, &trail);
                want = trail;
            }
            ASSERT_EQ(outBytes.bytes[i], (unsigned char)want) << "mapAt<GbToSgb> with after at " << i << " of " << std::hex << at;
        }

        uint64_t prefix = 0, sum = 0;
        for (size_t i = 0; i < BLOCK; i++) {
            sum ^= at >> i & 1;
            prefix |= sum << i;
        }
        ASSERT_EQ(K::prefixXor(at), prefix);

        // A shuffle with every kind of place, at every place of the block.
        unsigned char control[16], extras[16];
        for (size_t i = 0; i < 16; i++) {
            control[i] = (unsigned char)(rng() % 3 == 0 ? 0x80 | rng() : rng() % 4);
            extras[i] = (unsigned char)(rng() % 2 ? 0 : rng());
        }
        kernels::forEachPlace<4>([&](auto place) {
            unsigned char o[16];
            K::template expand<place>(o, b, control, extras);
            for (size_t i = 0; i < 16; i++)
                ASSERT_EQ(o[i], extras[i] | (control[i] & 0x80 ? 0 : p[place + control[i]])) << place;
        });
        unsigned char keep[8], keep2[8];
        for (size_t i = 0; i < 8; i++) {
            keep[i] = (unsigned char)(rng() % 8);
            keep2[i] = (unsigned char)(8 + rng() % 8);
        }
        kernels::forEachPlace<8>([&](auto place) {
            unsigned char o[8];
            K::template compact<place>(o, b, keep);
            for (size_t i = 0; i < 8; i++)
                ASSERT_EQ(o[i], p[place + keep[i]]) << place;
        });
        const size_t n = rng() % 9;
        kernels::forEachPlace<16>([&](auto place) {
            unsigned char o[16];
            K::template compactPair<place>(o, b, keep, keep2, n);
            for (size_t i = 0; i < n; i++)
                ASSERT_EQ(o[i], p[place + keep[i]]) << place;
            for (size_t i = 0; i < 8; i++)
                ASSERT_EQ(o[n + i], p[place + keep2[i]]) << place;
        });
    }
}

TEST(Kernels, WholeBlockOperationsAgreeWithTheDefinitions)
{
    checkWholeBlockOperations<kernels::Portable>();
#ifdef HZ_KERNEL_AVX2
    if (kernels::runs(kernels::AVX2))
        checkWholeBlockOperations<kernels::Avx2>();
#endif
}

// The first bytes of the pairs that runs of set bits are read as.
TEST(Kernels, PairStartsAreTheEvenPlacesOfEachRun)
{
    Rng rng(8);
    for (int round = 0; round < 100000; round++) {
        const uint64_t x = randomBits(rng);
        uint64_t want = 0;
        size_t start = 0;
        for (size_t i = 0; i < 64; i++) {
            if (!(x >> i & 1))
                continue;
            if (i == 0 || !(x >> (i - 1) & 1))
                start = i;
            want |= (uint64_t)((i - start) % 2 == 0) << i;
        }
        ASSERT_EQ(kernels::pairStarts(x), want) << std::hex << x;
    }
}

// Each compaction keeps the bytes at the set bits of its index, in order.
TEST(Kernels, CompactTableKeepsTheMarkedBytes)
{
    for (unsigned bits = 0; bits < 256; bits++) {
        unsigned n = 0;
        for (unsigned i = 0; i < 8; i++) {
            if (bits >> i & 1) {
                ASSERT_EQ(kernels::COMPACT.second[bits][n], 8 + i);
                ASSERT_EQ(kernels::COMPACT.control[bits][n++], i);
            }
        }
        ASSERT_EQ(n, kernels::bitCount(bits));
    }
}

// Every function of the programs that uses an AVX instruction (a VEX or
// EVEX one: a mnemonic with the "v" prefix, or a ymm or zmm register) must
// be one of the AVX2 kernel's, which run only where the processor has AVX2:
// code outside it that the compiler made for AVX2 (an inline function of a
// header, instantiated in AVX2 code and kept by the linker for the whole
// program) would stop an older processor with an illegal instruction. The
// C library's own variants (named avx or evex) choose themselves at run
// time.
TEST(Kernels, OnlyTheAvx2KernelUsesAvxInTheirBinaries)
{
#ifndef HZ_KERNEL_AVX2
    GTEST_SKIP() << "this build has no AVX2 kernel";
#else
    std::vector<std::string> names{"hzcheck"};
    for (const Program *p : PROGRAMS)
        names.push_back(p->name);
    for (const std::string &name : names) {
        const std::string command = "objdump -d --no-show-raw-insn -C '" + program(name) + "'";
        FILE *f = popen(command.c_str(), "r");
        ASSERT_NE(f, nullptr) << command;
        std::string function, line;
        std::set<std::string> offending;
        size_t functions = 0, avxFunctions = 0;
        bool avxHere = false;
        char buf[4096];
        while (fgets(buf, sizeof buf, f) != nullptr) {
            line = buf;
            const size_t open = line.find(" <"), close = line.rfind(">:");
            if (open != std::string::npos && close != std::string::npos && line[0] != ' ') {
                function = line.substr(open + 2, close - open - 2);
                functions++;
                avxHere = false;
                continue;
            }
            const size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            const std::string instruction = line.substr(tab + 1);
            const bool avx = instruction[0] == 'v' || instruction.find("%ymm") != std::string::npos ||
                             instruction.find("%zmm") != std::string::npos;
            if (!avx || avxHere)
                continue;
            avxHere = true;
            std::string lower = function;
            for (char &c : lower)
                c = (char)tolower((unsigned char)c);
            if (function.find("kernels::Avx2") != std::string::npos ||
                function.find("kernels::Apart<kernels::Avx2>") != std::string::npos)
                avxFunctions++;
            else if (lower.find("avx") == std::string::npos && lower.find("evex") == std::string::npos)
                offending.insert(function);
        }
        ASSERT_EQ(pclose(f), 0) << command;
        EXPECT_GT(functions, 50u) << name << ": objdump gave no functions";
        EXPECT_GT(avxFunctions, 0u) << name << ": no function of the AVX2 kernel found";
        for (const std::string &fn : offending)
            ADD_FAILURE() << name << ": AVX instructions outside the AVX2 kernel, in " << fn;
    }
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
