// hzdec-dos and hzdec-mac as users run them: HZ on standard input, 8-bit GB
// or SGB on standard output, warnings and the range error on standard error,
// and the exit status.
//
// In the tables, the GB code 0x30 0x21 ("0!") is 0xB0 0xA1 in 8-bit GB and
// 0x88 0x9F in SGB (row 0x30 is even: lead 0x81 + 0x0F / 2, trail
// 0x21 - 0x21 + 0x9F).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "bytestream.h"
#include "run.h"

namespace {

using namespace std::string_literals;

// One HZ input and what each decoder makes of it. Where the output holds no
// Chinese character both decoders write the same bytes.
struct Case {
    std::string in;
    std::string dos;  // hzdec-dos standard output
    std::string mac;  // hzdec-mac standard output
    std::string err;
    int status;
};

Case same(const std::string &in, const std::string &out, const std::string &err = "",
          int status = 0)
{
    return {in, out, out, err, status};
}

void expectDecodes(const std::vector<Case> &cases, const std::vector<std::string> &args = {})
{
    for (const Case &c : cases) {
        EXPECT_EQ(run("hzdec-dos", args, c.in), (Result{c.dos, c.err, c.status}))
            << "hzdec-dos, input \"" << shown(c.in) << "\"";
        EXPECT_EQ(run("hzdec-mac", args, c.in), (Result{c.mac, c.err, c.status}))
            << "hzdec-mac, input \"" << shown(c.in) << "\"";
    }
}

TEST(DecoderGBMode, MapsEachUnitWithTheProgramsEncoding)
{
    expectDecodes({
        {"A~{0!~}B\n", "A\xB0\xA1" "B\n", "A\x88\x9F" "B\n", "", 0},
        // The first and last code, and the corners of the SGB trail ranges:
        // odd rows take trails 0x40..0x7E, then 0x80..0x9E (0x7F is skipped);
        // even rows 0x9F..0xFC.
        {"~{!!~}", "\xA1\xA1", "\x81\x40", "", 0},
        {"~{!_~}", "\xA1\xDF", "\x81\x7E", "", 0},
        {"~{!`~}", "\xA1\xE0", "\x81\x80", "", 0},
        {"~{!a~}", "\xA1\xE1", "\x81\x81", "", 0},
        {"~{!~~}", "\xA1\xFE", "\x81\x9E", "", 0},
        {"~{\"!~}", "\xA2\xA1", "\x81\x9F", "", 0},
        {"~{$!~}", "\xA4\xA1", "\x82\x9F", "", 0},
        {"~{}~~}", "\xFD\xFE", "\xAF\x9E", "", 0},
        // Units that begin with a tilde are GB codes like any other, "~~"
        // and "~{" included.
        {"~{~~~}", "\xFE\xFE", "\xAF\xFC", "", 0},
        {"~{~{~}", "\xFE\xFB", "\xAF\xF9", "", 0},
        {"~{~!~}", "\xFE\xA1", "\xAF\x9F", "", 0},
        // One run of several characters, and two runs side by side.
        {"~{0!0#~}", "\xB0\xA1\xB0\xA3", "\x88\x9F\x88\xA1", "", 0},
        {"~{!!~}~{0!~}", "\xA1\xA1\xB0\xA1", "\x81\x40\x88\x9F", "", 0},
        // "~}" ends GB mode only as a whole unit: here the units are "0~"
        // and "}!", and the run ends at the last "~}".
        {"~{0~}!~}x", "\xB0\xFE\xFD\xA1" "x", "\x88\xFC\xAF\x40" "x", "", 0},
        // An empty run writes nothing; escapes work again after a run.
        same("~{~}", ""),
        {"~{0!~}~~{", "\xB0\xA1~{", "\x88\x9F~{", "", 0},
        // A run left open at the end of input is not an error.
        {"~{0!", "\xB0\xA1", "\x88\x9F", "", 0},
        same("~{", ""),
    });
}

TEST(DecoderEscapes, OutsideGBModeTildeStartsAnEscape)
{
    expectDecodes({
        same("", ""),
        same("a~~b", "a~b"),
        same("~~~~", "~~"),
        // "~~" is a tilde, so the brace after it is text, not an escape.
        same("~~{0!~~}", "~{0!~}"),
        same("ab~\ncd", "abcd"),
        // Unknown escapes: a warning, the tilde written, and the byte after
        // it read again as ordinary input.
        same("~x", "~x", "unexpected escape sequence: ~x\n"),
        same("~}", "~}", "unexpected escape sequence: ~}\n"),
        same("~ a", "~ a", "unexpected escape sequence: ~ \n"),
        same("~x~}", "~x~}", "unexpected escape sequence: ~x\nunexpected escape sequence: ~}\n"),
        // A tilde before a carriage return: the warning carries the
        // carriage return, which then goes out after the tilde.
        same("~\r\n", "~\r\n", "unexpected escape sequence: ~\r\n"),
        // A tilde at the very end: the end-of-input value -1 goes out as the
        // byte 0xFF in the warning.
        same("a~", "a~", "unexpected escape sequence: ~\xFF\n"),
        same("~~~", "~~", "unexpected escape sequence: ~\xFF\n"),
        // A tilde before a non-ASCII byte: the escape warning first, then
        // the byte, read again, is reported and dropped.
        same("~\xB0" "b", "~b",
             "unexpected escape sequence: ~\xB0\nunexpected non-ASCII char: b0\n"),
        // A pushed-back brace opens nothing.
        same("~x{0!", "~x{0!", "unexpected escape sequence: ~x\n"),
    });
}

TEST(DecoderSoftBreaks, TildeLineFeedDisappearsOutsideGBMode)
{
    expectDecodes({
        same("~\n", ""),
        same("~\n~\n~\n", ""),
        same("abc~\n", "abc"),
        // A hard line break after a soft one stays.
        same("a~\n\nb", "a\nb"),
        // Between two GB runs: the characters join with nothing between.
        {"~{0!~}~\n~{0!~}", "\xB0\xA1\xB0\xA1", "\x88\x9F\x88\x9F", "", 0},
        {"a~{0!~}~\nb", "a\xB0\xA1" "b", "a\x88\x9F" "b", "", 0},
        // "~~" then a line feed is a tilde and a real line break.
        same("a~~\nb", "a~\nb"),
    });
}

TEST(DecoderWarnings, NonASCIIBytesOutsideGBModeAreReportedAndDropped)
{
    expectDecodes({
        same("\xB0", "", "unexpected non-ASCII char: b0\n"),
        same("a\x80" "b\xFF" "c", "abc",
             "unexpected non-ASCII char: 80\nunexpected non-ASCII char: ff\n"),
        // 8-bit GB without HZ escapes: both bytes are reported, in order.
        same("\xB0\xA1\n", "\n", "unexpected non-ASCII char: b0\nunexpected non-ASCII char: a1\n"),
        {"~{0!~}\xC0", "\xB0\xA1", "\x88\x9F", "unexpected non-ASCII char: c0\n", 0},
        // Every other byte outside GB mode passes as it is, control bytes,
        // NUL, carriage return and DEL included.
        same("\x00\x01\x1F \x7F\r\n{}"s, "\x00\x01\x1F \x7F\r\n{}"s),
    });
}

TEST(DecoderRangeError, AnyUnitOutsideTheGBRangeEndsTheProgram)
{
    expectDecodes({
        // A line feed inside GB mode: the line feed and end of input form a
        // unit; -1 is the byte 0xFF as a character and ffffffff in hex.
        {"~{0!\n", "\xB0\xA1", "\x88\x9F", "GB code out of range: \n\xFF (hex:  affffffff)\n", 1},
        // No soft line break inside GB mode.
        same("~{~\n~}", "", "GB code out of range: ~\n (hex: 7e a)\n", 1),
        same("~{ !", "", "GB code out of range:  ! (hex: 2021)\n", 1),
        // End of input in the middle of a unit.
        same("~{0", "", "GB code out of range: 0\xFF (hex: 30ffffffff)\n", 1),
        {"~{0!~}~{~", "\xB0\xA1", "\x88\x9F", "GB code out of range: ~\xFF (hex: 7effffffff)\n", 1},
        // The unit boundary counts: the line feed falls on a row byte here,
        // and the byte after it is read to complete the unit.
        {"x~{0!\n0!~}", "x\xB0\xA1", "x\x88\x9F", "GB code out of range: \n0 (hex:  a30)\n", 1},
        // Just outside the range on each side, row and cell.
        same("~{!\x7F~}", "", "GB code out of range: !\x7F (hex: 217f)\n", 1),
        same("~{\x7F!~}", "", "GB code out of range: \x7F! (hex: 7f21)\n", 1),
        same("~{! ~}", "", "GB code out of range: !  (hex: 2120)\n", 1),
        // 8-bit bytes and a carriage return inside GB mode.
        {"~{0!\xB0\xA1~}", "\xB0\xA1", "\x88\x9F", "GB code out of range: \xB0\xA1 (hex: b0a1)\n", 1},
        same("~{0\r\n~}", "", "GB code out of range: 0\r (hex: 30 d)\n", 1),
        // Nothing after the error is decoded; warnings before it stay.
        same("\xB0~{ !abc\n", "", "unexpected non-ASCII char: b0\nGB code out of range:  ! (hex: 2021)\n", 1),
    });
}

TEST(DecoderRangeError, AllOutputBeforeTheErrorStaysEvenPastOneBuffer)
{
    // More text than one stream buffer holds, then a run with a bad unit.
    std::string text(300000, 'a');
    for (size_t i = 0; i < text.size(); i += 61)
        text[i] = '\n';
    expectDecodes({
        {text + "~{0!0", text + "\xB0\xA1", text + "\x88\x9F",
         "GB code out of range: 0\xFF (hex: 30ffffffff)\n", 1},
    });
}

TEST(DecoderStreams, UnitsAndEscapesSplitAcrossTwoReadsOfInput)
{
    // Each sequence is placed so that the end of the first buffer of input
    // falls before it, inside it at every byte, and after it.
    const std::vector<Case> sequences = {
        same("~~b", "~b"),
        same("~\nb", "b"),
        same("~xb", "~xb", "unexpected escape sequence: ~x\n"),
        same("\xB0" "b", "b", "unexpected non-ASCII char: b0\n"),
        {"~{0!0#~}b", "\xB0\xA1\xB0\xA3" "b", "\x88\x9F\x88\xA1" "b", "", 0},
        {"~{0~}!~}b", "\xB0\xFE\xFD\xA1" "b", "\x88\xFC\xAF\x40" "b", "", 0},
        {"~{0!\n!", "\xB0\xA1", "\x88\x9F", "GB code out of range: \n! (hex:  a21)\n", 1},
    };
    std::vector<Case> cases;
    for (const Case &s : sequences) {
        for (size_t k = 0; k <= s.in.size(); k++) {
            std::string text(STREAM_CAPACITY - k, 'a');
            cases.push_back({text + s.in, text + s.dos, text + s.mac, s.err, s.status});
        }
    }
    expectDecodes(cases);
}

TEST(DecoderOptionN, OnlyASingleArgumentStartingWithDashNTurnsLineFeedsIntoCR)
{
    struct {
        std::vector<std::string> args;
        bool converts;
    } lines[] = {
        {{"-n"}, true}, {{"-nx"}, true}, {{"-n7"}, true},
        {{}, false}, {{"-n", "-x"}, false}, {{"-x", "-n"}, false}, {{"-n", "-n"}, false},
        {{"-"}, false}, {{"-x"}, false}, {{"n"}, false}, {{""}, false}, {{"-N"}, false},
        {{"-t7"}, false},
    };
    for (const auto &l : lines) {
        SCOPED_TRACE(::testing::PrintToString(l.args));
        if (l.converts) {
            expectDecodes({
                same("a\nb", "a\rb"),
                // An input carriage return passes, so CR LF becomes CR CR.
                same("a\r\nb\n", "a\r\rb\r"),
                // A soft line break is not a line feed that is written.
                same("a~\nb~\n\n", "ab\r"),
                {"~{0!~}\n", "\xB0\xA1\r", "\x88\x9F\r", "", 0},
                same("~x\n", "~x\r", "unexpected escape sequence: ~x\n"),
            }, l.args);
        } else {
            expectDecodes({
                same("a\nb", "a\nb"),
                same("a\r\nb\n", "a\r\nb\n"),
                same("a~\nb~\n\n", "ab\n"),
            }, l.args);
        }
    }
}

TEST(DecoderIO, ReadAndWriteErrorsAreReportedWithStatus1)
{
    const std::string full = "write error: "s + strerror(ENOSPC) + "\n";
    const std::string closed = "write error: "s + strerror(EBADF) + "\n";
    const std::string dir = "read error: "s + strerror(EISDIR) + "\n";
    for (const char *prog : {"hzdec-dos", "hzdec-mac"}) {
        std::string p = "\"$BIN/"s + prog + "\"";
        EXPECT_EQ(runShell(p + " > /dev/full", "a~{0!~}\n"), (Result{"", full, 1})) << prog;
        EXPECT_EQ(runShell(p + " >&-", "a~{0!~}\n"), (Result{"", closed, 1})) << prog;
        EXPECT_EQ(runShell(p + " < /", ""), (Result{"", dir, 1})) << prog;
    }
}

TEST(DecoderIO, OutputAndWarningsNeverWaitOnInput)
{
    // The writer sends its second line only once the decoder has written
    // the first one and its warning; it gives up after ten seconds and says
    // so.
    const std::string waitForOutput =
        "out=$(mktemp); err=$(mktemp); { printf 'a~{0!~}\\260\\n'; i=0; "
        "while ! [ -s \"$out\" ] || ! [ -s \"$err\" ]; do i=$((i+1)); "
        "if [ $i -gt 100 ]; then echo 'output waited on input' >&2; break; fi; sleep 0.1; done; "
        "printf 'b\\n'; } | \"$BIN/$PROG\" > \"$out\" 2> \"$err\"; cat \"$out\"; cat \"$err\" >&2; "
        "rm -f \"$out\" \"$err\"";
    const std::string warning = "unexpected non-ASCII char: b0\n";
    EXPECT_EQ(runShell("PROG=hzdec-dos; " + waitForOutput, ""), (Result{"a\xB0\xA1\nb\n", warning, 0}));
    EXPECT_EQ(runShell("PROG=hzdec-mac; " + waitForOutput, ""), (Result{"a\x88\x9F\nb\n", warning, 0}));
}

}  // namespace
