// UTF-8 and the mapping between GB codes and Unicode: how one sequence is
// read from a stream (valid, or which bytes are dropped), and the tables of
// both directions against iconv's GB2312 converter, code by code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytestream.h"
#include "inprocess.h"
#include "run.h"
#include "utf8.h"

namespace {

// Reads input as hzenc-utf8's step does: ASCII as it stands, each valid
// sequence as "U+XXXX ", what readUtf8 drops reported on standard error.
Result readAll(const std::string &input, const Streams &streams = {})
{
    return runInProcess(
        [] {
            for (int c; (c = getByte(&stdIn)) >= 0;) {
                if (c < 0x80) {
                    putByte(&stdOut, c);
                    continue;
                }
                long cp = readUtf8(c, &stdIn);
                if (cp >= 0)
                    putMessage(&stdOut, "U+%04X ", (int)cp);
            }
        },
        input, streams);
}

std::string dropped(const std::vector<const char *> &bytes)
{
    std::string s;
    for (const char *b : bytes)
        s += "ignored invalid UTF-8 byte: " + std::string(b) + "\n";
    return s;
}

TEST(ReadUtf8, TakesEveryValidSequenceAtTheEndsOfItsRanges)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"A\xC2\x80" "B", "AU+0080 B"},
        {"\xDF\xBF", "U+07FF "},
        {"\xE0\xA0\x80", "U+0800 "},
        {"\xE4\xB8\xAD\xE6\x96\x87", "U+4E2D U+6587 "},
        {"\xED\x9F\xBF\xEE\x80\x80", "U+D7FF U+E000 "},
        {"\xEF\xBB\xBF\xEF\xBF\xBF", "U+FEFF U+FFFF "},
        {"\xF0\x90\x80\x80", "U+10000 "},
        {"\xF4\x8F\xBF\xBF", "U+10FFFF "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readAll(c.in), (Result{c.out, "", 0})) << shown(c.in);
}

// A byte that begins no valid sequence is dropped with its own message, and
// the byte after it is read afresh.
TEST(ReadUtf8, DropsEachByteOfAnInvalidSequenceAndReadsTheNextAfresh)
{
    struct Case {
        std::string in, out;
        std::vector<const char *> dropped;
    } cases[] = {
        // Stray continuation bytes.
        {"a\x80" "b\xBF", "ab", {"80", "bf"}},
        // Leads that begin only overlong forms, or code points past U+10FFFF.
        {"\xC0\x80\xC1\xBF", "", {"c0", "80", "c1", "bf"}},
        {"\xF5\x80\xFF\xFE", "", {"f5", "80", "ff", "fe"}},
        // Overlong forms after a lead that begins valid ones too.
        {"\xE0\x80\x80", "", {"e0", "80", "80"}},
        {"\xE0\x9F\xBF" "x", "x", {"e0", "9f", "bf"}},
        {"\xF0\x8F\xBF\xBF", "", {"f0", "8f", "bf", "bf"}},
        // Surrogates, and past U+10FFFF.
        {"\xED\xA0\x80\xED\xBF\xBF", "", {"ed", "a0", "80", "ed", "bf", "bf"}},
        {"\xF4\x90\x80\x80", "", {"f4", "90", "80", "80"}},
        // Cut short by ASCII, by another lead, by the end of the input: the
        // lead and the continuation bytes before the cut are dropped, one by
        // one, and the byte at the cut begins afresh.
        {"\xE4\xB8" "A", "A", {"e4", "b8"}},
        {"\xF0\x9F\x98" "\n", "\n", {"f0", "9f", "98"}},
        {"\xC3\xC3\xA9", "U+00E9 ", {"c3"}},
        {"\xE4\xE4\xB8\xAD", "U+4E2D ", {"e4"}},
        {"\xE4\xB8", "", {"e4", "b8"}},
        {"\xF4", "", {"f4"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readAll(c.in), (Result{c.out, dropped(c.dropped), 0})) << shown(c.in);
}

// A sequence split over two reads (one byte a read) is read whole.
TEST(ReadUtf8, ReadsASequenceAcrossTheEdgeOfTheInputBuffer)
{
    Streams oneByte;
    oneByte.inSize = 1;
    EXPECT_EQ(readAll("\xF0\x90\x80\x80\xE4\xB8" "A\xE4\xB8\xAD", oneByte),
              (Result{"U+10000 AU+4E2D ", dropped({"e4", "b8"}), 0}));
}

// The UTF-8 of a GB code as the 8-bit GB bytes of that code give it through
// iconv, and the code point it encodes.
std::string utf8Of(int row, int cell)
{
    const Utf8Bytes &u = gb2utf8(row, cell);
    return std::string(reinterpret_cast<const char *>(u.bytes), u.length);
}

long codePoint(const std::string &utf8)
{
    const unsigned char *b = reinterpret_cast<const unsigned char *>(utf8.data());
    if (utf8.size() == 2)
        return (b[0] & 0x1F) << 6 | (b[1] & 0x3F);
    return (b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F);
}

std::string eightBit(int row, int cell)
{
    return {(char)(row | 0x80), (char)(cell | 0x80)};
}

// Every GB code to UTF-8 and back: the codes with a character give what
// iconv gives for their 8-bit GB bytes, and iconv takes that back to the
// code; each of the others iconv drops. GB 2312 has 682 symbols and 6763
// characters.
TEST(GbAndUnicode, EveryGbCodeIsWhatIconvMakesOfIt)
{
    std::string gb, utf8, unassigned;
    int count = 0;
    for (int row = 0x21; row <= 0x7E; row++) {
        for (int cell = 0x21; cell <= 0x7E; cell++) {
            const std::string u = utf8Of(row, cell);
            if (u.empty()) {
                unassigned += eightBit(row, cell) + "\n";
                continue;
            }
            gb += eightBit(row, cell);
            utf8 += u;
            count++;
            int r = 0, c = 0;
            EXPECT_TRUE(unicode2gb(codePoint(u), &r, &c) && r == row && c == cell)
                << std::hex << row << " " << cell << " -> U+" << codePoint(u) << " -> " << r << " " << c;
        }
    }
    EXPECT_EQ(count, 682 + 6763);
    EXPECT_EQ(runShell("iconv -f GB2312 -t UTF-8", gb), (Result{utf8, "", 0}));
    EXPECT_EQ(runShell("iconv -f UTF-8 -t GB2312", utf8), (Result{gb, "", 0}));
    Result none = runShell("iconv -c -f GB2312 -t UTF-8", unassigned);
    EXPECT_EQ(none.out, std::string((size_t)(94 * 94 - count), '\n'));
}

// Every code point from U+0080 on has a GB code exactly when iconv converts
// it to GB 2312, and it is the code iconv gives; the encoders' two more are
// the only exceptions.
TEST(GbAndUnicode, EveryCodePointHasTheGbCodeIconvGivesIt)
{
    std::string utf8, ours;
    for (long cp = 0x80; cp <= 0x10FFFF; cp++) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        if (cp < 0x800) {
            utf8 += (char)(0xC0 | cp >> 6);
        } else if (cp < 0x10000) {
            utf8 += (char)(0xE0 | cp >> 12);
            utf8 += (char)(0x80 | (cp >> 6 & 0x3F));
        } else {
            utf8 += (char)(0xF0 | cp >> 18);
            utf8 += (char)(0x80 | (cp >> 12 & 0x3F));
            utf8 += (char)(0x80 | (cp >> 6 & 0x3F));
        }
        utf8 += (char)(0x80 | (cp & 0x3F));
        utf8 += '\n';
        int row, cell;
        if (unicode2gb(cp, &row, &cell) && cp != 0xB7 && cp != 0x2014)
            ours += eightBit(row, cell);
        ours += '\n';
    }
    Result iconv = runShell("iconv -c -f UTF-8 -t GB2312", utf8);
    EXPECT_TRUE(iconv.out == ours) << iconv.out.size() << " bytes from iconv, " << ours.size() << " from the table";

    // The encoders' own two: modern text's middle dot and em dash, where
    // iconv has the katakana middle dot and the horizontal bar.
    int row, cell;
    EXPECT_TRUE(unicode2gb(0xB7, &row, &cell) && row == 0x21 && cell == 0x24);
    EXPECT_TRUE(unicode2gb(0x2014, &row, &cell) && row == 0x21 && cell == 0x2A);
    EXPECT_EQ(utf8Of(0x21, 0x24), "\xE3\x83\xBB");
    EXPECT_EQ(utf8Of(0x21, 0x2A), "\xE2\x80\x95");
    EXPECT_EQ(runShell("iconv -f UTF-8 -t GB2312", "\xC2\xB7").status, 1);
    EXPECT_EQ(runShell("iconv -f UTF-8 -t GB2312", "\xE2\x80\x94").status, 1);
    // Nothing for ASCII (the programs pass it as it stands), for what is no
    // code point, or for U+FFFD, which hzdec-utf8 writes for a code without
    // a character.
    for (long cp : {0L, 0x41L, 0x7FL, -1L, 0xFFFDL, 0x110000L, 0x7FFFFFFFL})
        EXPECT_FALSE(unicode2gb(cp, &row, &cell)) << std::hex << cp;
}

}  // namespace
