// hzenc-dos and hzenc-mac run as a user runs them: 8-bit GB or SGB text on
// standard input, HZ on standard output, warnings on standard error, and the
// exit status, byte for byte. Every expected result below is worked out from
// the rules of the encoders:
// - ASCII goes out as it is, a tilde doubled; each Chinese character goes out
//   as its GB code inside "~{" .. "~}", one run for consecutive characters,
//   closed before the next ASCII byte or at the end of the input.
// - Under -t, before an ASCII byte: a soft break "~\n" when column > MAXLEN-2,
//   or column > MAXLEN-3 for a tilde (also before a line feed); before a
//   Chinese character: "~}~\n" inside a run when column > MAXLEN-5, "~\n"
//   outside one when column > MAXLEN-7. Every byte written counts.
// - A high byte starts a character only when it is a valid lead and the next
//   byte a valid trail; otherwise it alone is reported and dropped, and the
//   byte after it is read again as the next input byte.
#include <gtest/gtest.h>

#include <random>

#include "run.h"

using namespace std::string_literals;

namespace {

// One of the two encoders, with its way of writing a GB code in its local
// encoding.
struct Encoder {
    const char *name;
    std::string (*local)(const std::string &gb);
};

// 8-bit GB: each byte of the code with its high bit set.
std::string dosBytes(const std::string &gb)
{
    std::string s;
    for (char c : gb)
        s += (char)(c | 0x80);
    return s;
}

// SGB: an odd row and the even row after it share a lead byte from 0x81 on;
// odd rows take trails 0x40..0x7E and 0x80..0x9E (skipping 0x7F), even rows
// 0x9F..0xFC.
std::string macBytes(const std::string &gb)
{
    std::string s;
    for (size_t i = 0; i + 1 < gb.size(); i += 2) {
        int row = (unsigned char)gb[i], cell = (unsigned char)gb[i + 1];
        if (row % 2 == 1) {
            s += (char)(0x81 + (row - 0x21) / 2);
            s += (char)(cell <= 0x5F ? cell + 0x1F : cell + 0x20);
        } else {
            s += (char)(0x81 + (row - 0x22) / 2);
            s += (char)(cell + 0x7E);
        }
    }
    return s;
}

const Encoder dos{"hzenc-dos", dosBytes};
const Encoder mac{"hzenc-mac", macBytes};
const Encoder encoders[] = {dos, mac};

struct Case {
    std::vector<std::string> args;
    std::string in;
    Result want;
};

std::string commandLine(const std::string &name, const Case &c)
{
    std::string s = name;
    for (const std::string &a : c.args)
        s += " '" + shown(a) + "'";
    return s + " < \"" + shown(c.in) + "\"";
}

void expectRuns(const Encoder &e, const std::vector<Case> &cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(run(e.name, c.args, c.in), c.want) << commandLine(e.name, c);
}

std::string nonAscii(const std::string &hex)
{
    return "ignored non-Ascii character: " + hex + "\n";
}

std::string usage(const Encoder &e)
{
    return "usage: " + program(e.name) + " [-n] [-t[maximum-line-length]] < foo > foo.hz\n";
}

// ---------------------------------------------------------------------------
// The encoding itself, without line-length control.

TEST(EncoderText, AsciiPassesAndTildesAreDoubled)
{
    std::string ascii, hz;
    for (int c = 0; c < 0x80; c++) {
        ascii += (char)c;
        hz += c == '~' ? "~~" : std::string(1, (char)c);
    }
    for (const Encoder &e : encoders)
        expectRuns(e, {
            {{}, "", {"", "", 0}},
            {{}, "Hello, world!\n", {"Hello, world!\n", "", 0}},
            {{}, ascii, {hz, "", 0}},
            {{}, "a~b", {"a~~b", "", 0}},
            {{}, "~", {"~~", "", 0}},
            {{}, "~~{~}\n", {"~~~~{~~}\n", "", 0}},
            // Carriage returns pass unchanged without -n.
            {{}, "x\r\ny", {"x\r\ny", "", 0}},
        });
}

TEST(EncoderText, ChineseCharactersGoOutAsGBCodesInsideOneRun)
{
    for (const Encoder &e : encoders) {
        auto gb = e.local;
        expectRuns(e, {
            {{}, "A" + gb("0!") + "\n", {"A~{0!~}\n", "", 0}},
            // One run for consecutive characters, closed at the end of the input.
            {{}, gb("0!0#"), {"~{0!0#~}", "", 0}},
            {{}, gb("0!") + "x" + gb("0#"), {"~{0!~}x~{0#~}", "", 0}},
            {{}, gb("0!") + "\n" + gb("0#") + "\n", {"~{0!~}\n~{0#~}\n", "", 0}},
            {{}, gb("0!") + "~", {"~{0!~}~~", "", 0}},
            // The first and last codes.
            {{}, gb("!!~~"), {"~{!!~~~}", "", 0}},
        });
    }
    // Both ends of every SGB trail range, and the last lead byte.
    expectRuns(mac, {
        {{}, "\x81\x40" "A", {"~{!!~}A", "", 0}},
        {{}, "\x81\x7E\x81\x80\x81\x9E\x81\x9F\x81\xFC", {"~{!_!`!~\"!\"~~}", "", 0}},
        {{}, "\xAF\x40\xAF\xFC", {"~{}!~~~}", "", 0}},
    });
    // Every lead and every trail of 8-bit GB, at both ends.
    expectRuns(dos, {
        {{}, "\xA1\xFE\xFE\xA1", {"~{!~~!~}", "", 0}},
    });
}

TEST(EncoderText, MinusNTurnsEachCarriageReturnIntoALineFeed)
{
    for (const Encoder &e : encoders) {
        auto gb = e.local;
        expectRuns(e, {
            {{"-n"}, "x\r\ny", {"x\n\ny", "", 0}},
            {{"-n"}, "\r", {"\n", "", 0}},
            {{"-n"}, gb("0!") + "\r" + gb("0#"), {"~{0!~}\n~{0#~}", "", 0}},
            // A carriage return under -t: the line-length test runs on it as
            // on any ASCII byte; once it is a line feed, a new line starts.
            {{"-t7"}, "abcdef\rgh", {"abcdef~\n\rgh", "", 0}},
            {{"-n", "-t7"}, "abcdef\rgh", {"abcdef~\n\ngh", "", 0}},
            {{"-t7"}, "abcde\rabcdefgh", {"abcde\r~\nabcdef~\ngh", "", 0}},
            {{"-n", "-t7"}, "abcde\rabcdefgh", {"abcde\nabcdef~\ngh", "", 0}},
            {{"-n", "-t7"}, "abcde~\r", {"abcde~\n~~\n", "", 0}},
        });
    }
}

// ---------------------------------------------------------------------------
// Line-length control.

TEST(EncoderLineLength, AsciiLinesBreakBeforeTheyPassMaxlen)
{
    for (const Encoder &e : encoders)
        expectRuns(e, {
            {{"-t7"}, "abcdefgh\n", {"abcdef~\ngh\n", "", 0}},
            {{"-t7"}, "abcdef", {"abcdef", "", 0}},
            {{"-t7"}, "abcdefabcdefabcdef", {"abcdef~\nabcdef~\nabcdef", "", 0}},
            // A soft break before an input line feed once the line is full.
            {{"-t7"}, "abcdef\n", {"abcdef~\n\n", "", 0}},
            {{"-t7"}, "abcde\n", {"abcde\n", "", 0}},
            {{"-t8"}, "abcdefgh\n", {"abcdefg~\nh\n", "", 0}},
            {{"-t8"}, "abcdefg\n", {"abcdefg~\n\n", "", 0}},
            {{"-t10"}, "abcdefghijk\n", {"abcdefghi~\njk\n", "", 0}},
            // The line feed starts the count again.
            {{"-t7"}, "abcde\nabcdefgh", {"abcde\nabcdef~\ngh", "", 0}},
            // A soft break "~\n" resets the count too: lines of 6 bytes each.
            {{"-t7"}, std::string(13, 'x'), {"xxxxxx~\nxxxxxx~\nx", "", 0}},
        });
}

TEST(EncoderLineLength, TildesAtTheLimitBreakOneByteEarlier)
{
    for (const Encoder &e : encoders)
        expectRuns(e, {
            {{"-t7"}, "abcde~f", {"abcde~\n~~f", "", 0}},
            {{"-t7"}, "abcd~f", {"abcd~~~\nf", "", 0}},
            {{"-t7"}, "abc~d", {"abc~~d", "", 0}},
            {{"-t7"}, "~~~~", {"~~~~~~~\n~~", "", 0}},
            {{"-t8"}, "abcdef~", {"abcdef~\n~~", "", 0}},
            {{"-t8"}, "abcde~", {"abcde~~", "", 0}},
        });
}

TEST(EncoderLineLength, ChineseCharactersAtTheLimitCloseTheRunFirst)
{
    for (const Encoder &e : encoders) {
        auto gb = e.local;
        expectRuns(e, {
            // Each line "~{0!~}~" is exactly 7 bytes.
            {{"-t7"}, gb("0!0!0!"), {"~{0!~}~\n~{0!~}~\n~{0!~}", "", 0}},
            {{"-t7"}, "ab" + gb("0!") + "cd", {"ab~\n~{0!~}~\ncd", "", 0}},
            // "~}" before a line feed can fill the line: the line feed gets a
            // soft break first.
            {{"-t7"}, gb("0!") + "\n" + gb("0#"), {"~{0!~}~\n\n~{0#~}", "", 0}},
            {{"-t8"}, "a" + gb("0!") + "\n", {"a~{0!~}~\n\n", "", 0}},
            // At 10 a run holds two characters before "~}~\n" is due.
            {{"-t10"}, "abc" + gb("0!0#0$0%"), {"abc~{0!~}~\n~{0#0$~}~\n~{0%~}", "", 0}},
            {{"-t10"}, "abcd" + gb("0!"), {"abcd~\n~{0!~}", "", 0}},
            {{"-t10"}, gb("0!0#") + "abcdef", {"~{0!0#~}a~\nbcdef", "", 0}},
            {{"-t8"}, "ab" + gb("0!") + "\n", {"ab~\n~{0!~}\n", "", 0}},
        });
    }
}

TEST(EncoderLineLength, LongerLimitsAndTheDefault)
{
    const std::string line100(100, 'a'), line300(300, 'b');
    auto lines = [](const std::string &s, size_t width) {
        std::string r;
        for (size_t i = 0; i < s.size(); i += width)
            r += (i > 0 ? "~\n" : "") + s.substr(i, width);
        return r;
    };
    for (const Encoder &e : encoders)
        expectRuns(e, {
            // 59, 76 and 199 bytes, then the soft break's tilde.
            {{"-t60"}, line100 + "\n", {line100.substr(0, 59) + "~\n" + line100.substr(59) + "\n", "", 0}},
            {{"-t"}, line100 + "\n", {line100.substr(0, 76) + "~\n" + line100.substr(76) + "\n", "", 0}},
            {{"-t"}, line300, {lines(line300, 76), "", 0}},
            {{"-t200"}, line300, {line300.substr(0, 199) + "~\n" + line300.substr(199), "", 0}},
            {{"-t200"}, line100 + "\n", {line100 + "\n", "", 0}},
            // Without -t nothing is broken however long the line.
            {{}, line300 + line300, {line300 + line300, "", 0}},
        });
}

// Random text of ASCII (tildes, line feeds and carriage returns frequent),
// valid characters, and high bytes that are no character (each reported and
// dropped), for one encoder. It never holds the GB code 0x7E7D, which HZ
// cannot carry through a reader.
std::string randomText(const Encoder &e, std::mt19937 &rng, size_t length)
{
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::string s;
    while (s.size() < length) {
        int kind = pick(0, 9);
        if (kind <= 3) {
            const char common[] = "~~\n\r ab";
            s += kind == 0 ? (char)pick(0, 0x7F) : common[pick(0, 6)];
        } else if (kind <= 7) {
            std::string code{(char)pick(0x21, 0x7E), (char)pick(0x21, 0x7E)};
            if (code != "~}")
                s += e.local(code);
        } else if (e.local == dosBytes) {
            // Never a lead: 0x80..0xA0 or 0xFF.
            int b = pick(0x80, 0xA1);
            s += (char)(b == 0xA1 ? 0xFF : b);
        } else {
            // Single bytes without a code, the lead 0x80, user-defined codes.
            const int single[] = {0x80, 0xB0, 0xC5, 0xEF, 0xFD, 0xFE, 0xFF};
            if (pick(0, 1))
                s += (char)single[pick(0, 6)];
            else
                s += std::string{(char)pick(0xF0, 0xFC), (char)pick(0x40, 0x7E)};
        }
    }
    return s;
}

TEST(EncoderLineLength, NoLineIsLongerThanMaxlenAndTheSoftBreaksDecodeAway)
{
    std::mt19937 rng(20240601);
    for (const Encoder &e : encoders) {
        const std::string decoder = e.local == dosBytes ? "hzdec-dos" : "hzdec-mac";
        for (int maxlen : {7, 8, 9, 10, 11, 12, 60, 77, 200}) {
            for (int round = 0; round < 4; round++) {
                // The last round passes several input and output buffers.
                std::string in = randomText(e, rng, round == 3 ? 300000 : 3000);
                const std::string where = std::string(e.name) + " -t" + std::to_string(maxlen) + " < \"" +
                                          shown(in.substr(0, 3000)) + (in.size() > 3000 ? "...\"" : "\"");
                std::vector<std::string> args{"-t" + std::to_string(maxlen)};
                if (round % 2)
                    args.push_back("-n");
                Result r = run(e.name, args, in);
                ASSERT_EQ(r.status, 0) << where;
                size_t start = 0, longest = 0;
                for (size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1)
                    longest = std::max(longest, nl - start);
                longest = std::max(longest, r.out.size() - start);
                EXPECT_LE(longest, (size_t)maxlen) << where;
                // The soft breaks are all an HZ reader drops: the text reads
                // back the same as the text written without -t, with the
                // same warnings.
                args.erase(args.begin());
                Result plain = run(e.name, args, in);
                EXPECT_TRUE(r.err == plain.err) << where;
                EXPECT_TRUE(run(decoder, {}, r.out) == run(decoder, {}, plain.out)) << where;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The command line.

// A line of 100 letters as written under line-length control at maxlen:
// lines of maxlen-1 letters, each followed by a soft break.
std::string wrapped(int maxlen)
{
    const std::string line(100, 'x');
    std::string r;
    size_t width = (size_t)maxlen - 1;
    for (size_t i = 0; i < line.size(); i += width)
        r += (i > 0 ? "~\n" : "") + line.substr(i, width);
    // A full last line gets a soft break before the line feed.
    return r + (line.size() % width == 0 ? "~\n\n" : "\n");
}

TEST(EncoderOptions, MinusTSetsMaxlenOnlyFromSevenOn)
{
    const std::string in(100, 'x');
    for (const Encoder &e : encoders)
        expectRuns(e, {
            {{}, in + "\n", {in + "\n", "", 0}},
            {{"-t"}, in + "\n", {wrapped(77), "", 0}},
            {{"-t5"}, in + "\n", {wrapped(77), "", 0}},
            {{"-t6"}, in + "\n", {wrapped(77), "", 0}},
            {{"-t7"}, in + "\n", {wrapped(7), "", 0}},
            {{"-t10"}, in + "\n", {wrapped(10), "", 0}},
            {{"-t200"}, in + "\n", {in + "\n", "", 0}},
            {{"-t99"}, in + "\n", {wrapped(99), "", 0}},
            // The number is read as "%d" reads it: white space first, a sign,
            // digits, and whatever follows ignored.
            {{"-t 60"}, in + "\n", {wrapped(60), "", 0}},
            {{"-t\t\n60"}, in + "\n", {wrapped(60), "", 0}},
            {{"-t+9"}, in + "\n", {wrapped(9), "", 0}},
            {{"-t-5"}, in + "\n", {wrapped(77), "", 0}},
            {{"-t60abc"}, in + "\n", {wrapped(60), "", 0}},
            {{"-t0x10"}, in + "\n", {wrapped(77), "", 0}},
            {{"-t007"}, in + "\n", {wrapped(7), "", 0}},
            {{"-t2147483647"}, in + "\n", {in + "\n", "", 0}},
            {{"-t-2147483648"}, in + "\n", {wrapped(77), "", 0}},
            // Only the first two characters select an option.
            {{"-nonsense"}, "a\rb", {"a\nb", "", 0}},
            {{"-tail7"}, "a\rb", {"", usage(e), 1}},
            // Options accumulate; the last accepted number wins.
            {{"-n", "-t60"}, in + "\r", {wrapped(60), "", 0}},
            {{"-t7", "-t5"}, in + "\n", {wrapped(7), "", 0}},
            {{"-t7", "-t60"}, in + "\n", {wrapped(60), "", 0}},
            {{"-t60", "-t"}, in + "\n", {wrapped(60), "", 0}},
            {{"-t10", "-t-3"}, in + "\n", {wrapped(10), "", 0}},
        });
}

TEST(EncoderOptions, UsageErrorsEndTheProgramBeforeAnyOutput)
{
    const std::vector<std::vector<std::string>> bad{
        {"-tx"}, {"-tail"}, {"-t", "60"}, {"-"}, {""}, {"-x"}, {"-n", "-t7", "-x"}, {"-N"}, {"--"},
        {"file"}, {"-t-"}, {"-t+"}, {"-t "}, {"-t", "-t7", "x"},
        // Numbers that do not fit in an int.
        {"-t2147483648"}, {"-t-2147483649"}, {"-t99999999999"}, {"-t-99999999999"},
        {"-t99999999999999999999999999"},
    };
    for (const Encoder &e : encoders) {
        // Each byte below would give output or a warning.
        const std::string in = "ab~\xB0\xA1\x81\x40\xFF\n";
        for (const std::vector<std::string> &args : bad) {
            Case c{args, in, {"", usage(e), 1}};
            EXPECT_EQ(run(e.name, args, in), c.want) << commandLine(e.name, c);
        }
        // The input is not even read: a directory on standard input, which
        // cannot be read, gives the usage message alone.
        EXPECT_EQ(runShell("\"$BIN/" + std::string(e.name) + "\" -x < /", ""),
                  (Result{"", usage(e), 1}));
    }
}

// ---------------------------------------------------------------------------
// Bytes that are no character.

TEST(EncoderMac, BytesWithoutAGBCodeAreReportedAndDropped)
{
    expectRuns(mac, {
        {{}, "\xB5" "A", {"A", nonAscii("b5"), 0}},
        {{}, "\xB0\xEF\xFD\xFE\xFF", {"", nonAscii("b0") + nonAscii("ef") + nonAscii("fd") + nonAscii("fe") + nonAscii("ff"), 0}},
        {{}, "\xF0\x40" "A", {"A", "ignored user defined SGB code: f040\n", 0}},
        {{}, "\xFC\xFC\xF5\x80\xF7\x7E", {"", "ignored user defined SGB code: fcfc\n"
                                              "ignored user defined SGB code: f580\n"
                                              "ignored user defined SGB code: f77e\n", 0}},
        // The trail of a user-defined code is taken even when it looks like
        // a lead byte.
        {{}, "\xF0\x81\x40", {"@", "ignored user defined SGB code: f081\n", 0}},
        // Warnings come in the order of the input.
        {{}, "\xB5\xF0\x40\xFF", {"", nonAscii("b5") + "ignored user defined SGB code: f040\n" + nonAscii("ff"), 0}},
        // A dropped byte leaves the run open and the column as it was.
        {{}, "\x88\x9F\xB5\x88\xA1", {"~{0!0#~}", nonAscii("b5"), 0}},
        {{}, "\x88\x9F\xF0\x40\x88\xA1", {"~{0!0#~}", "ignored user defined SGB code: f040\n", 0}},
        {{"-t7"}, "abcde\xB5" "fg", {"abcdef~\ng", nonAscii("b5"), 0}},
        {{"-t7"}, "abcde\xF3\xA0" "fg", {"abcdef~\ng", "ignored user defined SGB code: f3a0\n", 0}},
        {{"-t10"}, "a\x88\x9F\xB5\x88\xA1\xFE\x88\xA2", {"a~{0!0#~}~\n~{0$~}", nonAscii("b5") + nonAscii("fe"), 0}},
    });
}

TEST(EncoderInvalid, DosTakesOnlyValidLeadAndTrailPairs)
{
    expectRuns(dos, {
        // The examples of the decision.
        {{}, "\xB0\xA1\xB0", {"~{0!~}", nonAscii("b0"), 0}},
        {{}, "\x8A\xA1", {"", nonAscii("8a") + nonAscii("a1"), 0}},
        // Leads outside 0xA1..0xFE, at both ends.
        {{}, "\x80\xA1", {"", nonAscii("80") + nonAscii("a1"), 0}},
        {{}, "\xA0\xB0\xA1", {"~{0!~}", nonAscii("a0"), 0}},
        {{}, "\xFF\xA1\xA1", {"~{!!~}", nonAscii("ff"), 0}},
        // Trails outside 0xA1..0xFE: the lead is reported, the next byte read again.
        {{}, "\xB0" "A", {"A", nonAscii("b0"), 0}},
        {{}, "\xB0\n" "A", {"\nA", nonAscii("b0"), 0}},
        {{}, "\xB0~", {"~~", nonAscii("b0"), 0}},
        {{}, "\xB0\x7F", {"\x7F", nonAscii("b0"), 0}},
        {{}, "\xB0\xA0", {"", nonAscii("b0") + nonAscii("a0"), 0}},
        {{}, "\xB0\xFF", {"", nonAscii("b0") + nonAscii("ff"), 0}},
        {{}, "\xB0\x80" "A", {"A", nonAscii("b0") + nonAscii("80"), 0}},
        {{"-n"}, "\xB0\r", {"\n", nonAscii("b0"), 0}},
        // A lead after a lead without a trail pairs with the byte after it.
        {{}, "\xB0\xA1\xB0\xB0\xA3", {"~{0!00~}", nonAscii("a3"), 0}},
        // Inside a run a dropped byte leaves the run open; an ASCII byte after
        // it closes the run as always.
        {{}, "\xB0\xA1\x80\xB0\xA3", {"~{0!0#~}", nonAscii("80"), 0}},
        {{}, "\xB0\xA1\xB0" "A", {"~{0!~}A", nonAscii("b0"), 0}},
        {{}, "\xB0\xA1\xB0\n", {"~{0!~}\n", nonAscii("b0"), 0}},
    });
}

TEST(EncoderInvalid, MacTakesOnlyValidLeadAndTrailPairs)
{
    expectRuns(mac, {
        // The examples of the decision.
        {{}, "\x81\n" "A", {"\nA", nonAscii("81"), 0}},
        {{}, "\xF0\n" "A", {"\nA", nonAscii("f0"), 0}},
        // A lead as the last byte, and a user-defined lead as the last byte.
        {{}, "\x88\x9F\xAF", {"~{0!~}", nonAscii("af"), 0}},
        {{}, "\xF5", {"", nonAscii("f5"), 0}},
        // The lead 0x80, and 0xFF before a byte that would be a trail.
        {{}, "\x80\x40", {"@", nonAscii("80"), 0}},
        {{}, "\x80\x9F", {"", nonAscii("80") + nonAscii("9f"), 0}},
        {{}, "\xFF\x40", {"@", nonAscii("ff"), 0}},
        // Trails outside 0x40..0x7E and 0x80..0xFC.
        {{}, "\x81\x7F", {"\x7F", nonAscii("81"), 0}},
        {{}, "\x81?", {"?", nonAscii("81"), 0}},
        {{}, "\x81\xFD", {"", nonAscii("81") + nonAscii("fd"), 0}},
        {{}, "\x81\xFF", {"", nonAscii("81") + nonAscii("ff"), 0}},
        {{"-n"}, "\x81\r", {"\n", nonAscii("81"), 0}},
        {{}, "\xF0\x7F", {"\x7F", nonAscii("f0"), 0}},
        {{}, "\xF0?", {"?", nonAscii("f0"), 0}},
        {{}, "\xFC\xFD", {"", nonAscii("fc") + nonAscii("fd"), 0}},
        {{}, "\xF0\xF0\x40", {"@", "ignored user defined SGB code: f0f0\n", 0}},
        // A lead whose next byte is no trail, before a character.
        {{}, "\x81\x3F\x81\x40", {"?~{!!~}", nonAscii("81"), 0}},
        // Inside a run.
        {{}, "\x88\x9F\x80\x88\xA1", {"~{0!0#~}", nonAscii("80"), 0}},
        {{}, "\x88\x9F\x81\n", {"~{0!~}\n", nonAscii("81"), 0}},
    });
}

TEST(EncoderInvalid, NoSoftBreakOrRunIsWrittenForAByteThatIsNoCharacter)
{
    struct Stray {
        const Encoder &e;
        // A lead byte that the byte after it (a line feed, a digit or the
        // end of the input: no trail of either encoding) makes invalid.
        std::string lead;
        std::string hex;
    } strays[] = {{dos, "\xB0", "b0"}, {dos, "\x80", "80"}, {mac, "\x81", "81"}, {mac, "\xF0", "f0"}};
    for (const Stray &s : strays) {
        auto gb = s.e.local;
        expectRuns(s.e, {
            // At column 5 of 7 a character would need "~\n" and "~{" first.
            {{"-t7"}, "abcde" + s.lead + "\n", {"abcde\n", nonAscii(s.hex), 0}},
            {{"-t7"}, "abcde" + s.lead, {"abcde", nonAscii(s.hex), 0}},
            {{"-t7"}, "abcde" + s.lead + "1", {"abcde1", nonAscii(s.hex), 0}},
            // Inside a run at column 4 of 7 a character would need "~}~\n";
            // the ASCII byte after the stray one closes the run and is the
            // one that breaks the line.
            {{"-t7"}, gb("0!") + s.lead + "1", {"~{0!~}~\n1", nonAscii(s.hex), 0}},
            {{"-t7"}, gb("0!") + s.lead, {"~{0!~}", nonAscii(s.hex), 0}},
            // Without -t no "~{" is opened for it either.
            {{}, "a" + s.lead + "\n", {"a\n", nonAscii(s.hex), 0}},
        });
    }
}

// The pair whose GB code is 0x7E 0x7D would be written "~}" inside a run,
// which every HZ reader takes as the end of the run. Row 0x7E holds no
// character: the pair is dropped whole, each byte reported, lead first, and
// the run and the line length go on as if it had not been there.
TEST(EncoderInvalid, ThePairThatWouldReadAsTheEndOfARunIsDropped)
{
    struct Close {
        const Encoder &e;
        std::string warnings;
    } closes[] = {{dos, nonAscii("fe") + nonAscii("fd")}, {mac, nonAscii("af") + nonAscii("fb")}};
    for (const Close &c : closes) {
        auto gb = c.e.local;
        const std::string bad = gb("~}");
        expectRuns(c.e, {
            {{}, bad, {"", c.warnings, 0}},
            {{}, "a" + bad + "b", {"ab", c.warnings, 0}},
            {{}, gb("0!") + bad + gb("0#") + "\n", {"~{0!0#~}\n", c.warnings, 0}},
            {{}, gb("0!") + bad + "x", {"~{0!~}x", c.warnings, 0}},
            // Its neighbours in the row and the column are characters as any.
            {{}, gb("~|~~}~"), {"~{~|~~}~~}", "", 0}},
            // The column is unchanged: the line breaks where it would without it.
            {{"-t7"}, "abc" + bad + "defgh", {"abcdef~\ngh", c.warnings, 0}},
            {{"-t7"}, gb("0!") + bad + gb("0#0$"), {"~{0!~}~\n~{0#~}~\n~{0$~}", c.warnings, 0}},
        });
    }
    // In the middle of long runs, where the fast paths take the characters.
    for (const Close &c : closes) {
        std::string in, out = "~{";
        for (int i = 0; i < 300; i++) {
            in += c.e.local(i % 7 == 3 ? "~}" : "0!");
            if (i % 7 != 3)
                out += "0!";
        }
        std::string warnings;
        for (int i = 3; i < 300; i += 7)
            warnings += c.warnings;
        expectRuns(c.e, {{{}, in + "\n", {out + "~}\n", warnings, 0}}});
    }
}

}  // namespace
