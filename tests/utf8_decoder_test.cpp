// hzdec-utf8 as users run it: HZ on standard input, UTF-8 on standard
// output, warnings and the range error on standard error, and the exit
// status. It reads HZ as hzdec-dos does, so its reader is held to the
// pipeline through iconv that it replaces, on generated HZ; the cases below
// are what UTF-8 adds: the characters, and the codes that have none.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cases.h"
#include "run.h"
#include "utf8.h"

namespace {

void expectRuns(const std::vector<Case> &cases)
{
    ::expectRuns("hzdec-utf8", cases);
}

std::string noChar(const std::string &code)
{
    return "GB code without a character: " + code + "\n";
}

const std::string a = "\xE5\x95\x8A", zhong = "\xE4\xB8\xAD", replacement = "\xEF\xBF\xBD";

TEST(Utf8DecoderGbMode, EachCodeIsWrittenAsItsCharacter)
{
    expectRuns({
        {{}, "A~{0!~}B\n", {"A" + a + "B\n", "", 0}},
        {{}, "~{0!VP~}~{0!~}", {a + zhong + a, "", 0}},
        // Characters of two bytes in UTF-8, and the codes that GBK reads as
        // middle dot and em dash, as iconv reads them.
        {{}, "~{&A(9~}", {"\xCE\xB1\xC3\xBC", "", 0}},
        {{}, "~{!$!*~}", {"\xE3\x83\xBB\xE2\x80\x95", "", 0}},
        // The first and the last code with a character.
        {{}, "~{!!w~~}", {"\xE3\x80\x80\xE9\xBD\x84", "", 0}},
        {{}, "~{0!", {a, "", 0}},
    });
}

// A code in range that GB 2312 leaves without a character: U+FFFD, with a
// message, and the conversion goes on.
TEST(Utf8DecoderGbMode, ACodeWithoutACharacterIsTheReplacementCharacter)
{
    expectRuns({
        {{}, "~{*!~}", {replacement, noChar("2a21"), 0}},
        {{}, "~{0!*!0!~}x", {a + replacement + a + "x", noChar("2a21"), 0}},
        // Row 0x57 ends at cell 0x79; rows 0x78 to 0x7E are empty, so that
        // "~~" and "~{" inside GB mode are codes without a character too.
        {{}, "~{Wz~~~{~}", {replacement + replacement + replacement, noChar("577a") + noChar("7e7e") + noChar("7e7b"), 0}},
        {{"-n"}, "~{x!~}\n", {replacement + "\r", noChar("7821"), 0}},
    });
}

TEST(Utf8DecoderReader, ReadsHzAsHzdecDosDoes)
{
    expectRuns({
        {{}, "a~~b~\ncd", {"a~bcd", "", 0}},
        {{}, "~x~}", {"~x~}", "unexpected escape sequence: ~x\nunexpected escape sequence: ~}\n", 0}},
        {{}, "a\xB0" "b", {"ab", "unexpected non-ASCII char: b0\n", 0}},
        // Out of range inside GB mode: what came before, then the message.
        {{}, "~{0!\n", {a, "GB code out of range: \n\xFF (hex:  affffffff)\n", 1}},
        {{}, "~{0! !", {a, "GB code out of range:  ! (hex: 2021)\n", 1}},
        {{"-n"}, "a\nb~{0!~}\n", {"a\rb" + a + "\r", "", 0}},
        // Only a lone -n counts; other arguments are ignored.
        {{"-n", "-x"}, "a\n", {"a\n", "", 0}},
        {{"-x"}, "~{0!~}", {a, "", 0}},
    });
}

using Rng = std::mt19937;

int pick(Rng &rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// HZ with every kind of escape and dropped byte outside GB mode, runs of
// codes with a character (short and long), soft breaks, carriage returns,
// and at the end now and then a unit out of range.
std::string hzText(Rng &rng, size_t size)
{
    static const char *const escapes[] = {"~~", "~\n", "~}", "~x", "~ ", "~\r", "~\xB0", "\xC4", "\r\n"};
    std::string s;
    while (s.size() < size) {
        if (pick(rng, 0, 2) == 0) {
            for (int n = pick(rng, 1, 60); n > 0; n--)
                s += (char)pick(rng, 0x20, 0x7D);
            s += escapes[pick(rng, 0, 8)];
            continue;
        }
        s += "~{";
        for (int n = pick(rng, 0, pick(rng, 0, 3) == 0 ? 200 : 12); n > 0;) {
            int row = pick(rng, 0x21, 0x77), cell = pick(rng, 0x21, 0x7E);
            if (gb2utf8(row, cell).length != 0) {
                s += {(char)row, (char)cell};
                n--;
            }
        }
        s += pick(rng, 0, 3) ? "~}" : "~}\n";
    }
    if (pick(rng, 0, 3) == 0)
        s += pick(rng, 0, 1) ? "~{0!\n" : "~{0";
    return s;
}

// hzdec-utf8 gives what hzdec-dos and iconv give together, stdout and
// stderr, with and without -n, from a few bytes to several stream buffers;
// its status is hzdec-dos's.
TEST(Utf8DecoderPipeline, IsHzdecDosThenIconv)
{
    int warned = 0, ended = 0;
    for (unsigned seed = 1; seed <= 8; seed++) {
        Rng rng(seed);
        const std::string hz = hzText(rng, seed < 8 ? (size_t)pick(rng, 1, 3000) : 400000);
        for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{{}, {"-n"}}) {
            const std::string line = args.empty() ? "" : " -n";
            Result pipeline = runShell("\"$BIN/hzdec-dos\"" + line + " | iconv -f GB2312 -t UTF-8", hz);
            pipeline.status = run("hzdec-dos", args, hz).status;
            Result ours = run("hzdec-utf8", args, hz);
            warned += !pipeline.err.empty();
            ended += pipeline.status == 1;
            EXPECT_TRUE(ours == pipeline) << "hzdec-utf8" << line << ", seed " << seed << ", " << hz.size()
                                          << " bytes: " << ours.out.size() << " bytes out, stderr \""
                                          << shown(ours.err.substr(0, 200)) << "\", status " << ours.status;
        }
    }
    // The comparison covers the warnings and the fatal end as well.
    EXPECT_GT(warned, 8);
    EXPECT_GT(ended, 0);
}

// Every code with a character, in one run and in runs a row each, so that
// the table of the fast path is held to iconv entry by entry.
TEST(Utf8DecoderPipeline, EveryCodeIsWhatHzdecDosAndIconvMakeOfIt)
{
    std::string oneRun = "~{", rows;
    for (int row = 0x21; row <= 0x7E; row++) {
        rows += "~{";
        for (int cell = 0x21; cell <= 0x7E; cell++) {
            if (gb2utf8(row, cell).length != 0) {
                oneRun += {(char)row, (char)cell};
                rows += {(char)row, (char)cell};
            }
        }
        rows += "~}\n";
    }
    oneRun += "~}";
    for (const std::string &hz : {oneRun, rows})
        EXPECT_EQ(run("hzdec-utf8", {}, hz), runShell("\"$BIN/hzdec-dos\" | iconv -f GB2312 -t UTF-8", hz));
}

}  // namespace
