// hzenc-utf8 as users run it: UTF-8 on standard input, HZ on standard
// output, warnings on standard error, and the exit status. It writes what
// hzenc-dos writes for the same text in 8-bit GB, so its writer (escapes,
// soft breaks, -n, the usage message) is held to the pipeline through iconv
// that it replaces, on generated text; the cases below are what only UTF-8
// has: its characters, the bytes that are none, and those without a GB code.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cases.h"
#include "run.h"
#include "utf8.h"

namespace {

using namespace std::string_literals;

void expectRuns(const std::vector<Case> &cases)
{
    ::expectRuns("hzenc-utf8", cases);
}

std::string noCode(const std::string &cp)
{
    return "ignored character without a GB code: U+" + cp + "\n";
}

std::string invalid(const std::vector<std::string> &bytes)
{
    std::string s;
    for (const std::string &b : bytes)
        s += "ignored invalid UTF-8 byte: " + b + "\n";
    return s;
}

// Characters: U+554A (GB code "0!"), U+4E2D ("VP"), U+3000 ("!!"), U+03B1
// ("&A", two bytes in UTF-8), U+00FC ("(9"), U+FF01 ("#!").
const std::string a = "\xE5\x95\x8A", zhong = "\xE4\xB8\xAD", space = "\xE3\x80\x80";
const std::string alpha = "\xCE\xB1", uUmlaut = "\xC3\xBC", bang = "\xEF\xBC\x81";

TEST(Utf8EncoderText, CharactersOfGb2312GoOutAsTheirCodes)
{
    expectRuns({
        {{}, "", {"", "", 0}},
        {{}, "a~b\n", {"a~~b\n", "", 0}},
        {{}, "A" + a + "\n", {"A~{0!~}\n", "", 0}},
        {{}, a + zhong + space, {"~{0!VP!!~}", "", 0}},
        {{}, a + "x" + zhong, {"~{0!~}x~{VP~}", "", 0}},
        // Characters of two bytes in UTF-8, and full-width forms.
        {{}, alpha + uUmlaut + bang, {"~{&A(9#!~}", "", 0}},
        // The encoders' own two: middle dot and em dash, as GBK maps them,
        // and the characters iconv gives those codes.
        {{}, "\xC2\xB7\xE2\x80\x94", {"~{!$!*~}", "", 0}},
        {{}, "\xE3\x83\xBB\xE2\x80\x95", {"~{!$!*~}", "", 0}},
    });
}

// A character that GB 2312 lacks is dropped with its code point; the run
// and the line go on as if it had not been there.
TEST(Utf8EncoderText, ACharacterWithoutAGbCodeIsReportedAndDropped)
{
    expectRuns({
        {{}, "5 \xE2\x82\xAC", {"5 ", noCode("20AC"), 0}},
        {{}, a + "\xE2\x82\xAC" + a, {"~{0!0!~}", noCode("20AC"), 0}},
        // The smallest, traditional forms, the replacement character,
        // emoji and the last code point.
        {{}, "\xC2\x80\xE9\xAB\x94\xEF\xBF\xBD", {"", noCode("0080") + noCode("9AD4") + noCode("FFFD"), 0}},
        {{}, "\xF0\x9F\x98\x80" "x\xF4\x8F\xBF\xBF", {"x", noCode("1F600") + noCode("10FFFF"), 0}},
        // A letter and a combining accent are two characters.
        {{}, "u\xCC\x88", {"u", noCode("0308"), 0}},
        {{"-t7"}, "abc\xE2\x82\xAC" "defgh", {"abcdef~\ngh", noCode("20AC"), 0}},
        {{"-t7"}, a + "\xF0\x9F\x98\x80" + a + a, {"~{0!~}~\n~{0!~}~\n~{0!~}", noCode("1F600"), 0}},
    });
}

// Each byte that begins no valid sequence is dropped with its own message,
// and the byte after it is read afresh.
TEST(Utf8EncoderInvalid, EachByteOfAnInvalidSequenceIsReportedAndTheNextReadAfresh)
{
    expectRuns({
        {{}, "a\x80" "b\xBF", {"ab", invalid({"80", "bf"}), 0}},
        {{}, a + "\x80" + a, {"~{0!0!~}", invalid({"80"}), 0}},
        {{}, "\xC0\xAF\xC1\x81", {"", invalid({"c0", "af", "c1", "81"}), 0}},
        {{}, "\xE0\x80\xAF" "x", {"x", invalid({"e0", "80", "af"}), 0}},
        {{}, "\xED\xA0\x80", {"", invalid({"ed", "a0", "80"}), 0}},
        {{}, "\xF4\x90\x80\x80\xF5\xFE\xFF", {"", invalid({"f4", "90", "80", "80", "f5", "fe", "ff"}), 0}},
        // Cut short by ASCII, by a line feed, by another character, by the
        // end of the input.
        {{}, "\xE5\x95" "A", {"A", invalid({"e5", "95"}), 0}},
        {{}, a + "\xE5\x95\n" + a, {"~{0!~}\n~{0!~}", invalid({"e5", "95"}), 0}},
        {{}, "\xE5" + a, {"~{0!~}", invalid({"e5"}), 0}},
        {{}, a + "\xE5\x95", {"~{0!~}", invalid({"e5", "95"}), 0}},
        // No soft break and no run for what is dropped.
        {{"-t7"}, "abcde\x80\n", {"abcde\n", invalid({"80"}), 0}},
        {{"-t7"}, a + "\xE5" "1", {"~{0!~}~\n1", invalid({"e5"}), 0}},
    });
}

// A byte-order mark is dropped without a message at the very start of the
// input only; anywhere else it is a character without a GB code.
TEST(Utf8EncoderText, AByteOrderMarkAtTheStartIsDroppedSilently)
{
    const std::string bom = "\xEF\xBB\xBF";
    expectRuns({
        {{}, bom, {"", "", 0}},
        {{}, bom + "A" + a, {"A~{0!~}", "", 0}},
        {{}, bom + a, {"~{0!~}", "", 0}},
        {{}, bom + bom + "A", {"A", noCode("FEFF"), 0}},
        {{}, "A" + bom, {"A", noCode("FEFF"), 0}},
        {{}, "\n" + bom, {"\n", noCode("FEFF"), 0}},
        {{}, a + bom + a, {"~{0!0!~}", noCode("FEFF"), 0}},
        // A mark cut short at the start is two invalid bytes.
        {{}, "\xEF\xBB" "A", {"A", invalid({"ef", "bb"}), 0}},
    });
}

TEST(Utf8EncoderOptions, TheCommandLineIsThatOfHzencDos)
{
    const std::string usage = "usage: " + program("hzenc-utf8") + " [-n] [-t[maximum-line-length]] < foo > foo.hz\n";
    expectRuns({
        {{"-n"}, "x\r\n" + a + "\r", {"x\n\n~{0!~}\n", "", 0}},
        {{"-t7"}, a + a + a, {"~{0!~}~\n~{0!~}~\n~{0!~}", "", 0}},
        {{"-x"}, "abc", {"", usage, 1}},
        {{"-t", "60"}, a, {"", usage, 1}},
        {{"-tail"}, a, {"", usage, 1}},
        {{"new.txt"}, a, {"", usage, 1}},
    });
}

using Rng = std::mt19937;

int pick(Rng &rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// The GB codes that have a character, as 8-bit GB.
const std::vector<std::string> &assignedCodes()
{
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> c;
        for (int row = 0x21; row <= 0x7E; row++)
            for (int cell = 0x21; cell <= 0x7E; cell++)
                if (gb2utf8(row, cell).length != 0)
                    c.push_back({(char)(row | 0x80), (char)(cell | 0x80)});
        return c;
    }();
    return codes;
}

// 8-bit GB text of about size bytes: lines of ASCII (tildes, braces,
// carriage returns and control bytes among it) and runs of characters of
// every row, some short and some long, the share of each changing from
// line to line.
std::string gbText(Rng &rng, size_t size)
{
    static const char specials[] = "~~{}\r\t ";
    std::string s;
    while (s.size() < size) {
        const int chinese = pick(rng, 0, 10);
        for (int n = pick(rng, 0, 90); n > 0; n--) {
            if (pick(rng, 0, 9) < chinese)
                s += assignedCodes()[(size_t)pick(rng, 0, (int)assignedCodes().size() - 1)];
            else if (pick(rng, 0, 3) == 0)
                s += specials[pick(rng, 0, (int)sizeof specials - 2)];
            else
                s += (char)pick(rng, 0x20, 0x7E);
        }
        s += '\n';
    }
    return s;
}

std::string toUtf8(const std::string &gb)
{
    Result r = runShell("iconv -f GB2312 -t UTF-8", gb);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// hzenc-utf8 gives what iconv and hzenc-dos give together, with and without
// -t and -n, on text from a few bytes to several stream buffers.
TEST(Utf8EncoderPipeline, IsIconvThenHzencDos)
{
    const std::vector<std::vector<std::string>> options = {{}, {"-t"}, {"-t7"}, {"-t8"}, {"-t60"}, {"-n"}, {"-n", "-t9"}};
    for (unsigned seed = 1; seed <= 6; seed++) {
        Rng rng(seed);
        const std::string text = toUtf8(gbText(rng, seed < 6 ? (size_t)pick(rng, 1, 3000) : 400000));
        for (const std::vector<std::string> &args : options) {
            std::string line;
            for (const std::string &arg : args)
                line += " " + arg;
            Result pipeline = runShell("iconv -f UTF-8 -t GB2312 | \"$BIN/hzenc-dos\"" + line, text);
            ASSERT_EQ(pipeline.status, 0) << pipeline.err;
            Result ours = run("hzenc-utf8", args, text);
            EXPECT_TRUE(ours == pipeline) << "hzenc-utf8" << line << ", seed " << seed << ", " << text.size()
                                          << " bytes: " << ours.out.size() << " bytes out, stderr \""
                                          << shown(ours.err.substr(0, 200)) << "\"";
        }
    }
}

// Every character of GB 2312, one after another and each line a row, so
// that the tables of the fast path are held to iconv entry by entry.
TEST(Utf8EncoderPipeline, EveryCharacterIsWhatIconvAndHzencDosMakeOfIt)
{
    std::string gb;
    for (size_t i = 0; i < assignedCodes().size(); i++)
        gb += assignedCodes()[i] + (i % 94 == 93 ? "\n" : "");
    const std::string text = toUtf8(gb);
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{{}, {"-t60"}}) {
        std::string line = args.empty() ? "" : " " + args[0];
        EXPECT_EQ(run("hzenc-utf8", args, text), runShell("iconv -f UTF-8 -t GB2312 | \"$BIN/hzenc-dos\"" + line, text));
    }
}

}  // namespace
