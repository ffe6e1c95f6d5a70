// hzenc-zw run as a user runs it: ZW text on standard input, the HZ on
// standard output, messages on standard error and the exit status, byte for
// byte. Every expected result below is worked out from the ZW rules: "zW" at
// the very start of a line opens a Chinese line and GB mode ("~{"); after it
// come two-byte units (a GB code, "#" and a byte, or a line feed); comment
// lines are dropped, or copied under -c with each tilde doubled.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cases.h"
#include "run.h"

using namespace std::string_literals;

namespace {

void expectRuns(const std::vector<Case> &cases)
{
    ::expectRuns("hzenc-zw", cases);
}

// The range message of a unit whose bytes are shown, then given in hex.
std::string outOfRange(const std::string &chars, const std::string &hex)
{
    return "GB code out of range: " + chars + " (hex: " + hex + ")\n";
}

std::string usage()
{
    return "usage: " + program("hzenc-zw") + " [-c] [-a] < foo.zw > foo.hz\n";
}

TEST(ZwLines, ChineseLinesAreWrittenInGBModeAndCommentLinesOnlyUnderC)
{
    expectRuns({
        {{}, "zW0!#\n", {"~{0!~}\n", "", 0}},
        {{}, "zW0!0\"VP#\n", {"~{0!0\"VP~}\n", "", 0}},
        // The units "~~" and "!!" are the codes 0x7E7E and 0x2121, the range's two ends.
        {{}, "zW~~!!#\n", {"~{~~!!~}\n", "", 0}},
        {{}, "zW0!#\nzW0$#\n", {"~{0!~}\n~{0$~}\n", "", 0}},
        {{}, "hello\nzW0!#\n", {"~{0!~}\n", "", 0}},
        {{"-c"}, "hello\nzW0!#\n", {"hello\n~{0!~}\n", "", 0}},
        {{}, "zW0!#\nplain\n", {"~{0!~}\n", "", 0}},
        {{"-c"}, "zW0!#\nplain\n", {"~{0!~}\nplain\n", "", 0}},
        // Inside a Chinese line "zW" is just the GB code 0x7A57.
        {{}, "zW0!zW#\n", {"~{0!zW~}\n", "", 0}},
        {{"-c"}, "zx\n", {"zx\n", "", 0}},
        {{}, "zx\n", {"", "", 0}},
        {{"-c"}, "no line feed", {"no line feed", "", 0}},
        {{}, "no line feed", {"", "", 0}},
    });
}

TEST(ZwLines, OnlyZWAtTheVeryStartOfALineOpensAChineseLine)
{
    expectRuns({
        {{"-c"}, "zw0!#\n", {"zw0!#\n", "", 0}},
        {{}, "zw0!#\n", {"", "", 0}},
        {{"-c"}, " zW0!#\n", {" zW0!#\n", "", 0}},
        {{"-c"}, "say zW0!#\n", {"say zW0!#\n", "", 0}},
        {{}, "say zW0!#\n", {"", "", 0}},
        {{"-c"}, "zzW0!#\n", {"zzW0!#\n", "", 0}},
        {{"-c"}, "Wz\n", {"Wz\n", "", 0}},
        // A "z" that is not followed by "W" gives back the byte after it,
        // which may end the line and let the next one open a Chinese line.
        {{"-c"}, "z\nzW0!#\n", {"z\n~{0!~}\n", "", 0}},
        {{}, "z\nzW0!#\n", {"~{0!~}\n", "", 0}},
        {{"-c"}, "z~\n", {"z~~\n", "", 0}},
        {{"-c"}, "z", {"z", "", 0}},
        {{}, "z", {"", "", 0}},
        {{"-c"}, "hello\nzW", {"hello\n~{", "", 0}},
    });
}

TEST(ZwHashUnits, PrintableBytesAreFullWidthByDefaultAndASCIIUnderA)
{
    expectRuns({
        {{}, "zW#A#\n", {"~{#A~}\n", "", 0}},
        {{"-a"}, "zW#A#\n", {"~{~}A~{~}\n", "", 0}},
        // "!" (0x21) is the first printable byte.
        {{}, "zW#!0!#\n", {"~{#!0!~}\n", "", 0}},
        {{"-a"}, "zW#!0!#\n", {"~{~}!~{0!~}\n", "", 0}},
        // "##" is the unit for "#" itself.
        {{}, "zW###\n", {"~{##~}\n", "", 0}},
        {{"-a"}, "zW###\n", {"~{~}#~{~}\n", "", 0}},
        // "#" counts only as the first byte of a unit: "0#" is the code 0x3023.
        {{}, "zW0#\n", {"~{0#~}~\n", "", 0}},
        {{"-a"}, "zW0#\n", {"~{0#~}~\n", "", 0}},
        {{}, "zW0##A#\n", {"~{0##A~}\n", "", 0}},
        {{"-a"}, "zW0##A#\n", {"~{0#~}A~{~}\n", "", 0}},
    });
}

TEST(ZwHashUnits, OtherBytesAreWrittenOutsideGBModeWithAndWithoutA)
{
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"-a"}}) {
        expectRuns({
            {args, "zW# #\n", {"~{~} ~{~}\n", "", 0}},
            {args, "zW#\t0!#\n", {"~{~}\t~{0!~}\n", "", 0}},
            {args, "zW#\0#\x01#\n"s, {"~{~}\0~{~}\x01~{~}\n"s, "", 0}},
            {args, "zW#\r#\n", {"~{~}\r~{~}\n", "", 0}},
            {args, "zW#\x7f#\x80#\xff#\n", {"~{~}\x7f~{~}\x80~{~}\xff~{~}\n", "", 0}},
            {args, "zW#\xb0#\xa1#\n", {"~{~}\xb0~{~}\xa1~{~}\n", "", 0}},
        });
    }
}

TEST(ZwLineEnds, HashLineFeedIsAHardBreakAndALineFeedAtAUnitBoundaryASoftOne)
{
    expectRuns({
        {{}, "zW0!\n", {"~{0!~}~\n", "", 0}},
        {{}, "zW0!\nzW0$#\n", {"~{0!~}~\n~{0$~}\n", "", 0}},
        {{}, "zW0!\nzW0$\n", {"~{0!~}~\n~{0$~}~\n", "", 0}},
        // The byte after a soft break starts the next line, whatever it is.
        {{"-c"}, "zW0!\nhello\n", {"~{0!~}~\nhello\n", "", 0}},
        {{}, "zW0!\nhello\n", {"~{0!~}~\n", "", 0}},
        {{"-c"}, "zW0!\n\nzW0$#\n", {"~{0!~}~\n\n~{0$~}\n", "", 0}},
        {{}, "zW0!\n\nzW0$#\n", {"~{0!~}~\n~{0$~}\n", "", 0}},
        {{"-c"}, "zW0!\nzx\n", {"~{0!~}~\nzx\n", "", 0}},
        {{"-c"}, "zW0!\nz", {"~{0!~}~\nz", "", 0}},
        {{}, "zW0!#\nzW#\n", {"~{0!~}\n~{~}\n", "", 0}},
        // Empty Chinese lines still give a GB run.
        {{}, "zW\n", {"~{~}~\n", "", 0}},
        {{}, "zW#\n", {"~{~}\n", "", 0}},
        {{}, "zW\nzW\n", {"~{~}~\n~{~}~\n", "", 0}},
        {{"-a"}, "zW#\n", {"~{~}\n", "", 0}},
    });
}

TEST(ZwComments, CopiedByteForByteUnderCWithTildesDoubled)
{
    expectRuns({
        {{"-c"}, "a~b\n", {"a~~b\n", "", 0}},
        {{"-c"}, "~{not GB~}\n", {"~~{not GB~~}\n", "", 0}},
        {{"-c"}, "~~\n", {"~~~~\n", "", 0}},
        {{"-c"}, "end~", {"end~~", "", 0}},
        {{"-c"}, "~\nzW0!#\n", {"~~\n~{0!~}\n", "", 0}},
        {{"-c"}, "\xb0\xa1 \t\r\n"s + "\0\x7f\n"s, {"\xb0\xa1 \t\r\n"s + "\0\x7f\n"s, "", 0}},
        {{"-c"}, "a\n\nb\nzW0!#\n", {"a\n\nb\n~{0!~}\n", "", 0}},
        {{"-c"}, "\n\n", {"\n\n", "", 0}},
        // Without -c a comment line goes whole, its line feed included.
        {{}, "a~b\n", {"", "", 0}},
        {{}, "a\n\nb\nzW0!#\n", {"~{0!~}\n", "", 0}},
        {{}, "\n\n", {"", "", 0}},
        {{"-a"}, "a~b\n", {"", "", 0}},
    });
}

TEST(ZwRangeCheck, AnOddUnitEndsTheProgramAndKeepsTheOutputBeforeIt)
{
    expectRuns({
        {{}, "zW0\n", {"~{", outOfRange("0\n", "30 a"), 1}},
        {{}, "zW0!0\n", {"~{0!", outOfRange("0\n", "30 a"), 1}},
        // Nothing after the fault is converted.
        {{}, "zW0\nzW0!#\n", {"~{", outOfRange("0\n", "30 a"), 1}},
        {{"-c"}, "hi~\nzW0!0\nmore\n", {"hi~~\n~{0!", outOfRange("0\n", "30 a"), 1}},
        {{}, "zW0! !#\n", {"~{0!", outOfRange(" !", "2021"), 1}},
        {{}, "zW!\x7f#\n", {"~{", outOfRange("!\x7f", "217f"), 1}},
        {{}, "zW\x7f!#\n", {"~{", outOfRange("\x7f!", "7f21"), 1}},
        {{}, "zW\xb0\xa1#\n", {"~{", outOfRange("\xb0\xa1", "b0a1"), 1}},
        {{}, "zW\x01!", {"~{", outOfRange("\x01!", " 121"), 1}},
        {{"-a"}, "zW#A0\n", {"~{~}A~{", outOfRange("0\n", "30 a"), 1}},
    });
}

TEST(ZwRangeCheck, ACarriageReturnWorksOnlyAfterAHash)
{
    expectRuns({
        {{}, "zW0!#\r\n", {"~{0!~}\r~{~}~\n", "", 0}},
        {{"-a"}, "zW0!#\r\n", {"~{0!~}\r~{~}~\n", "", 0}},
        {{}, "zW0!#\r\nzW0$#\r\n", {"~{0!~}\r~{~}~\n~{0$~}\r~{~}~\n", "", 0}},
        {{}, "zW0!\r\n", {"~{0!", outOfRange("\r\n", " d a"), 1}},
        {{}, "zW0!\r#\n", {"~{0!", outOfRange("\r#", " d23"), 1}},
    });
}

TEST(ZwEndOfInput, InsideAChineseLineNothingIsAdded)
{
    expectRuns({
        {{}, "zW0!", {"~{0!", "", 0}},
        {{}, "zW", {"~{", "", 0}},
        {{}, "zW#A", {"~{#A", "", 0}},
        {{"-a"}, "zW#A", {"~{~}A~{", "", 0}},
        {{}, "zW# ", {"~{~} ~{", "", 0}},
        // End of input on the second byte of a GB code: the cell is -1,
        // shown as the byte 0xFF and as 32-bit hex.
        {{}, "zW0!0", {"~{0!", outOfRange("0\xff", "30ffffffff"), 1}},
        {{}, "zW0", {"~{", outOfRange("0\xff", "30ffffffff"), 1}},
        {{}, "zW\r", {"~{", outOfRange("\r\xff", " dffffffff"), 1}},
    });
}

TEST(ZwTildeUnits, AUnitThatStartsWithATildeIsWrittenAsItStands)
{
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"-a"}, {"-c"}}) {
        expectRuns({
            {args, "zW~}#\n", {"~{~}~}\n", "", 0}},
            {args, "zW~{0!#\n", {"~{~{0!~}\n", "", 0}},
            {args, "zW0!~~\n", {"~{0!~~~}~\n", "", 0}},
        });
    }
}

// Two rules the ZW format leaves open, as the program settles them: every
// tilde written outside GB mode is doubled, so that a reader gets the tilde
// back, and a "#" as the last byte of the input writes nothing.
TEST(ZwDecisions, TildesOutsideGBModeAreDoubledAndAFinalHashWritesNothing)
{
    expectRuns({
        {{"-a"}, "zW#~#\n", {"~{~}~~~{~}\n", "", 0}},
        {{}, "zW#~#\n", {"~{#~~}\n", "", 0}},
        {{"-c"}, "zW#~#\n", {"~{#~~}\n", "", 0}},
        {{"-c"}, "x~y\n", {"x~~y\n", "", 0}},
        {{"-c", "-a"}, "~\nzW#~#\n", {"~~\n~{~}~~~{~}\n", "", 0}},
        {{}, "zW0!#", {"~{0!", "", 0}},
        {{"-a"}, "zW0!#", {"~{0!", "", 0}},
        {{}, "zW#", {"~{", "", 0}},
        {{"-c"}, "hello\nzW#", {"hello\n~{", "", 0}},
        // A "#" that is the second byte of a unit is no "#" unit.
        {{}, "zW0#", {"~{0#", "", 0}},
    });
}

TEST(ZwOptions, CAndASetTheirSettingsAndOnlyTwoCharactersCount)
{
    const std::string in = "a~\nzW#A#\n";
    const std::string both = "a~~\n~{~}A~{~}\n", commentsOnly = "a~~\n~{#A~}\n",
                      asciiOnly = "~{~}A~{~}\n", neither = "~{#A~}\n";
    expectRuns({
        {{}, in, {neither, "", 0}},
        {{"-c"}, in, {commentsOnly, "", 0}},
        {{"-a"}, in, {asciiOnly, "", 0}},
        {{"-c", "-a"}, in, {both, "", 0}},
        {{"-a", "-c"}, in, {both, "", 0}},
        {{"-a", "-a"}, in, {asciiOnly, "", 0}},
        {{"-ac"}, in, {asciiOnly, "", 0}},
        {{"-ca"}, in, {commentsOnly, "", 0}},
        {{"-cx"}, in, {commentsOnly, "", 0}},
        {{"-a-c"}, in, {asciiOnly, "", 0}},
    });
}

TEST(ZwOptions, UsageErrorsWriteTheUsageAndNoOutput)
{
    const Result refused{"", usage(), 1};
    const std::string in = "hello\nzW0!#\n";
    expectRuns({
        {{"-"}, in, refused},
        {{""}, in, refused},
        {{"c"}, in, refused},
        {{"a"}, in, refused},
        {{"-x"}, in, refused},
        {{"-C"}, in, refused},
        {{"-A"}, in, refused},
        {{"--"}, in, refused},
        {{"-c", "-x"}, in, refused},
        {{"-c", "-a", "-x"}, in, refused},
        {{"-a", "c"}, in, refused},
        {{"-c", ""}, in, refused},
        {{"-x", "-c"}, in, refused},
        {{"-x"}, "", refused},
    });
}

TEST(ZwOptions, EmptyInputGivesEmptyOutput)
{
    for (std::vector<std::string> args :
         {std::vector<std::string>{}, {"-c"}, {"-a"}, {"-c", "-a"}})
        expectRuns({{args, "", {"", "", 0}}});
}

// Inputs longer than one read: every unit, "zW" and soft line end must come
// out the same when it straddles the edge of a block of input.
TEST(ZwLongInput, UnitsAndLineStartsAcrossReadsAreConvertedAlike)
{
    const size_t block = 128 * 1024;  // the default stream buffer
    for (size_t comment = block - 4; comment <= block + 1; comment++) {
        std::string line(comment - 1, 'x');
        std::string in = line + "\nzW0!\nzW#A~}#\n";
        expectRuns({
            {{}, in, {"~{0!~}~\n~{#A~}~}\n", "", 0}},
            {{"-c"}, in, {line + "\n~{0!~}~\n~{#A~}~}\n", "", 0}},
        });
    }
    std::string units;
    for (int i = 0; i < 100000; i++)
        units += "0!";
    for (const std::string &lead : {""s, "xy\n"s}) {
        expectRuns({
            {{}, lead + "zW" + units + "#\n", {"~{" + units + "~}\n", "", 0}},
            {{}, lead + "zW" + units + "0", {"~{" + units, outOfRange("0\xff", "30ffffffff"), 1}},
        });
    }
}

// Long lines made of known pieces, in an order that changes from place to
// place, so that every kind of unit and comment byte meets the edge of a read.
TEST(ZwLongInput, LongLinesOfMixedPiecesComeOutPieceByPiece)
{
    struct Piece {
        std::string zw, hz, hzAscii;
    };
    const Piece units[] = {
        {"0!", "0!", "0!"},        {"~}", "~}", "~}"},           {"#A", "#A", "~}A~{"},
        {"#~", "#~", "~}~~~{"},    {"# ", "~} ~{", "~} ~{"},     {"#\x80", "~}\x80~{", "~}\x80~{"},
        {"##", "##", "~}#~{"},     {"0#", "0#", "0#"},           {"#\r", "~}\r~{", "~}\r~{"},
    };
    const Piece comments[] = {
        {"~", "~~", "~~"}, {"a", "a", "a"}, {"z", "z", "z"}, {"zW", "zW", "zW"}, {"\xb0", "\xb0", "\xb0"},
    };
    unsigned seed = 12345;
    auto pick = [&seed](size_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // The HZ for the options none, -a, -c and -c -a.
    std::string in, want[4];
    for (int line = 0; line < 6; line++) {
        std::string zw = "zW", hz = "~{", hzAscii = "~{";
        for (int i = 0; i < 30000; i++) {
            const Piece &p = units[pick(sizeof units / sizeof units[0])];
            zw += p.zw;
            hz += p.hz;
            hzAscii += p.hzAscii;
        }
        // Odd lines end softly, even ones with "#" and a line feed.
        in += zw + (line % 2 ? "\n" : "#\n");
        const std::string end = line % 2 ? "~}~\n" : "~}\n";
        // Then a long comment line, which cannot begin with "zW".
        std::string text = "c", copied = "c";
        for (int i = 0; i < 40000; i++) {
            const Piece &p = comments[pick(sizeof comments / sizeof comments[0])];
            text += p.zw;
            copied += p.hz;
        }
        in += text + "\n";
        want[0] += hz + end;
        want[1] += hzAscii + end;
        want[2] += hz + end + copied + "\n";
        want[3] += hzAscii + end + copied + "\n";
    }
    expectRuns({
        {{}, in, {want[0], "", 0}},
        {{"-a"}, in, {want[1], "", 0}},
        {{"-c"}, in, {want[2], "", 0}},
        {{"-c", "-a"}, in, {want[3], "", 0}},
    });
}

TEST(ZwStreams, OutputNeverWaitsOnInputAndFaultsOfTheStreamsAreReported)
{
    // The writer sends its second line only once the first one has been
    // converted and written; it gives up after ten seconds and says so.
    const std::string waitForOutput =
        "out=$(mktemp); { printf 'zW0!#\\n'; i=0; "
        "while ! grep -q '~}' \"$out\"; do i=$((i+1)); "
        "if [ $i -gt 100 ]; then echo 'output waited on input' >&2; break; fi; sleep 0.1; done; "
        "printf 'zW0$#\\n'; } | \"$BIN/hzenc-zw\" > \"$out\"; cat \"$out\"; rm -f \"$out\"";
    EXPECT_EQ(runShell(waitForOutput, ""), (Result{"~{0!~}\n~{0$~}\n", "", 0}));
    EXPECT_EQ(runShell("\"$BIN/hzenc-zw\" -c > /dev/full", "hello\nzW0!#\n"),
              (Result{"", "write error: No space left on device\n", 1}));
    EXPECT_EQ(runShell("\"$BIN/hzenc-zw\" -c < /", ""), (Result{"", "read error: Is a directory\n", 1}));
}

// tests/data/sample.zw holds comment lines with tildes, a line that only
// looks Chinese, "#" escapes of printable and other bytes, and soft line ends
// before a Chinese line and before a comment line. Each GB code of the file
// is written below with its high bits set; "#x" is the full-width 0xA3
// (x | 0x80), or x itself under -a; a soft line end joins two lines.
std::string readSample()
{
    std::ifstream f(std::string(HZ_SOURCE_DIR) + "/tests/data/sample.zw", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string sampleText(bool comments, bool ascii)
{
    auto comment = [comments](const std::string &line) { return comments ? line : ""; };
    auto hash = [ascii](char x) {
        return ascii ? std::string(1, x) : "\xa3"s + (char)(x | 0x80);
    };
    return comment("Greetings ~ from the ZW side: ~{ is no escape here.\n")
           // zWDc:C#,J@=g#!#
           + "\xc4\xe3\xba\xc3" + hash(',') + "\xca\xc0\xbd\xe7" + hash('!') + "\n"
           // zWVPND# #~ then a soft line end
           + "\xd6\xd0\xce\xc4" + " " + hash('~')
           // zW#1#2#3#
           + hash('1') + hash('2') + hash('3') + "\n"
           + comment(" zW and zw start no Chinese line\n")
           // zW0! then a soft line end
           + "\xb0\xa1"
           + comment("a comment after a soft line end ~~\n")
           // zW#<tab>0!#
           + "\t\xb0\xa1\n"
           + comment("last line\n");
}

TEST(ZwDecoding, HzdecDosGivesBackTheTextOfTheZWFile)
{
    const std::string zw = readSample();
    ASSERT_FALSE(zw.empty()) << "tests/data/sample.zw is missing";
    struct Run {
        std::vector<std::string> args;
        bool comments, ascii;
    } runs[] = {
        {{"-c"}, true, false},
        {{"-a"}, false, true},
        {{"-c", "-a"}, true, true},
        {{}, false, false},
    };
    for (const Run &r : runs) {
        Result hz = run("hzenc-zw", r.args, zw);
        ASSERT_EQ(hz.err, "");
        ASSERT_EQ(hz.status, 0);
        EXPECT_EQ(run("hzdec-dos", {}, hz.out), (Result{sampleText(r.comments, r.ascii), "", 0}))
            << "from the HZ \"" << shown(hz.out) << "\"";
    }
}

}  // namespace
