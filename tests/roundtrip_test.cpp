// Text through an encoder and the matching decoder comes back as it was:
// hzenc-dos then hzdec-dos, and hzenc-mac then hzdec-mac, with and without
// line-length control. Inputs are random but seeded, so every failure names
// the seed that makes it again.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "gbcode.h"
#include "run.h"

namespace {

using Mapping = void (*)(int row, int cell, int *b1, int *b2);

struct Trip {
    const char *encoder;
    const char *decoder;
    Mapping fromGB;  // GB code to the local encoding both programs use
};

const Trip trips[] = {
    {"hzenc-dos", "hzdec-dos", gb2dos},
    {"hzenc-mac", "hzdec-mac", gb2mac},
};

std::string localChar(const Trip &trip, int row, int cell)
{
    int b1, b2;
    trip.fromGB(row, cell, &b1, &b2);
    return {(char)b1, (char)b2};
}

// Every GB code HZ can carry. 0x7E 0x7D cannot: inside a run it reads as
// "~}", the end of the run.
bool carriable(int row, int cell)
{
    return !(row == 0x7E && cell == 0x7D);
}

std::vector<std::pair<int, int>> carriableCodes()
{
    std::vector<std::pair<int, int>> codes;
    for (int row = 0x21; row <= 0x7E; row++)
        for (int cell = 0x21; cell <= 0x7E; cell++)
            if (carriable(row, cell))
                codes.push_back({row, cell});
    return codes;
}

const std::vector<std::pair<int, int>> &codes()
{
    static const std::vector<std::pair<int, int>> all = carriableCodes();
    return all;
}

// Random text of ASCII and Chinese characters in the trip's local encoding.
// Each text has its own length scale and its own share of Chinese, so that
// there are empty and tiny texts, long ASCII lines, long runs of Chinese and
// everything between. The bytes that HZ treats specially (tilde, braces, line
// feed) and the carriage return come often.
std::string randomText(std::mt19937 &rng, const Trip &trip, int minLength, int maxLength)
{
    const double chineseShares[] = {0.0, 0.2, 0.5, 0.8, 1.0};
    int length = std::uniform_int_distribution<int>(minLength, maxLength)(rng);
    std::bernoulli_distribution chinese(chineseShares[rng() % 5]);
    std::bernoulli_distribution special(0.3);
    std::uniform_int_distribution<size_t> code(0, codes().size() - 1);
    const char specials[] = "~~\n{}\r";

    std::string text;
    for (int i = 0; i < length; i++) {
        if (chinese(rng)) {
            auto [row, cell] = codes()[code(rng)];
            text += localChar(trip, row, cell);
        } else if (special(rng)) {
            text += specials[rng() % (sizeof specials - 1)];
        } else {
            text += (char)(rng() % 0x80);
        }
    }
    return text;
}

std::string randomText(std::mt19937 &rng, const Trip &trip)
{
    const int scales[] = {4, 40, 400, 3000};
    return randomText(rng, trip, 0, scales[rng() % 4]);
}

// "" for no line-length control, or "-tN".
struct Config {
    int trip;
    std::string lineOption;
};

std::string describe(const Config &c)
{
    return std::string(trips[c.trip].encoder) + (c.lineOption.empty() ? "" : " " + c.lineOption);
}

void PrintTo(const Config &c, std::ostream *os)
{
    *os << describe(c);
}

std::vector<std::string> argsOf(const Config &c)
{
    if (c.lineOption.empty())
        return {};
    return {c.lineOption};
}

// The longest line the encoder may write under the option, or 0 for none.
size_t maxLine(const Config &c)
{
    return c.lineOption.empty() ? 0 : std::stoul(c.lineOption.substr(2));
}

std::string longestLineProblem(const std::string &hz, size_t limit)
{
    size_t start = 0;
    for (;;) {
        size_t end = hz.find('\n', start);
        size_t len = (end == std::string::npos ? hz.size() : end) - start;
        if (len > limit)
            return "a line of " + std::to_string(len) + " bytes: \"" + shown(hz.substr(start, len)) + "\"";
        if (end == std::string::npos)
            return "";
        start = end + 1;
    }
}

// Runs text through the trip and checks that the encoder wrote clean HZ
// (status 0, no warning, lines within the limit) and that the decoder gives
// back expected.
void expectTrip(const Config &config, const std::string &text, const std::string &expected,
                const std::string &encoderWarnings, const std::string &where)
{
    const Trip &trip = trips[config.trip];
    Result hz = run(trip.encoder, argsOf(config), text);
    ASSERT_EQ(hz.status, 0) << where;
    ASSERT_EQ(hz.err, encoderWarnings) << where;
    if (size_t limit = maxLine(config)) {
        ASSERT_EQ(longestLineProblem(hz.out, limit), "") << where << "\nHZ: \"" << shown(hz.out) << "\"";
    }
    Result back = run(trip.decoder, {}, hz.out);
    ASSERT_EQ(back, (Result{expected, "", 0})) << where << "\nHZ: \"" << shown(hz.out) << "\"";
}

std::string caseName(const Config &config, unsigned seed, const std::string &text)
{
    return describe(config) + ", seed " + std::to_string(seed) + ", input \"" + shown(text) + "\"";
}

class RoundTrip : public ::testing::TestWithParam<Config> {};

TEST_P(RoundTrip, RandomTextComesBackByteForByte)
{
    const Config &config = GetParam();
    for (unsigned seed = 1; seed <= 60; seed++) {
        std::mt19937 rng(seed);
        std::string text = randomText(rng, trips[config.trip]);
        ASSERT_NO_FATAL_FAILURE(expectTrip(config, text, text, "", caseName(config, seed, text)));
    }
}

TEST_P(RoundTrip, LongRandomTextComesBackAcrossManyReads)
{
    // 300000 to 600000 characters: several buffers of input for both
    // programs.
    const Config &config = GetParam();
    for (unsigned seed = 1001; seed <= 1003; seed++) {
        std::mt19937 rng(seed);
        std::string text = randomText(rng, trips[config.trip], 300000, 600000);
        std::string where = describe(config) + ", seed " + std::to_string(seed) + ", " +
                            std::to_string(text.size()) + " bytes";
        ASSERT_NO_FATAL_FAILURE(expectTrip(config, text, text, "", where));
    }
}

TEST_P(RoundTrip, EveryCarriableGBCodeComesBack)
{
    const Config &config = GetParam();
    const Trip &trip = trips[config.trip];
    // Each row on a line of its own, with a tilde before its line feed, so
    // that runs are closed and opened again around ASCII as well.
    std::string text;
    int count = 0;
    for (int row = 0x21; row <= 0x7E; row++) {
        for (int cell = 0x21; cell <= 0x7E; cell++) {
            if (carriable(row, cell)) {
                text += localChar(trip, row, cell);
                count++;
            }
        }
        text += "~\n";
    }
    ASSERT_EQ(count, 8835);
    expectTrip(config, text, text, "", describe(config) + ", all GB codes but 0x7E 0x7D");
}

std::vector<Config> allConfigs()
{
    std::vector<Config> configs;
    for (int trip = 0; trip < 2; trip++)
        for (const char *option : {"", "-t7", "-t8", "-t9", "-t10", "-t20", "-t77"})
            configs.push_back({trip, option});
    return configs;
}

std::string configName(const ::testing::TestParamInfo<Config> &info)
{
    std::string name = info.param.trip == 0 ? "dos" : "mac";
    return name + (info.param.lineOption.empty() ? "_plain" : "_" + info.param.lineOption.substr(1));
}

INSTANTIATE_TEST_SUITE_P(Trips, RoundTrip, ::testing::ValuesIn(allConfigs()), configName);

TEST(RoundTripUncarriable, GBCode7E7DComesBackAsTheEndOfARunAndAStrayEscape)
{
    for (const Trip &trip : trips) {
        SCOPED_TRACE(trip.encoder);
        const std::string bad = localChar(trip, 0x7E, 0x7D);
        const std::string zero = localChar(trip, 0x30, 0x21);
        // The encoder writes "a~{~}~}b": the decoder ends the run at the
        // first "~}" and finds the second outside GB mode, an unknown escape
        // whose tilde and brace both go out as text.
        Result hz = run(trip.encoder, {}, "a" + bad + "b");
        EXPECT_EQ(hz, (Result{"a~{~}~}b", "", 0}));
        EXPECT_EQ(run(trip.decoder, {}, hz.out), (Result{"a~}b", "unexpected escape sequence: ~}\n", 0}));
        // Inside a run, the characters after it come back as ASCII.
        hz = run(trip.encoder, {}, zero + bad + zero);
        EXPECT_EQ(hz, (Result{"~{0!~}0!~}", "", 0}));
        EXPECT_EQ(run(trip.decoder, {}, hz.out),
                  (Result{zero + "0!~}", "unexpected escape sequence: ~}\n", 0}));
    }
}

// What an encoder keeps of its input, and the warnings for what it drops,
// worked out by the encoders' rule: a high byte starts a character only as a
// valid lead followed by a valid trail; any other high byte is dropped on its
// own, and the byte after it is taken afresh. hzenc-mac also drops the
// user-defined codes, a lead 0xF0..0xFC with a valid trail, as one pair.
struct Kept {
    std::string text;
    std::string warnings;
    bool uncarriable = false;  // a kept character is GB 0x7E 0x7D
};

bool dosByte(int b)
{
    return b >= 0xA1 && b <= 0xFE;
}

bool sgbLead(int b)
{
    return b >= 0x81 && b <= 0xAF;
}

bool sgbTrail(int b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

std::string hex2(int b)
{
    char s[8];
    snprintf(s, sizeof s, "%2x", b);
    return s;
}

Kept keptOf(int trip, const std::string &input)
{
    Kept k;
    const std::string bad = localChar(trips[trip], 0x7E, 0x7D);
    for (size_t i = 0; i < input.size();) {
        int c = (unsigned char)input[i];
        int next = i + 1 < input.size() ? (unsigned char)input[i + 1] : -1;
        if (c < 0x80) {
            k.text += (char)c;
            i++;
        } else if (trip == 0 ? dosByte(c) && dosByte(next) : sgbLead(c) && sgbTrail(next)) {
            k.text += input.substr(i, 2);
            k.uncarriable |= input.compare(i, 2, bad) == 0;
            i += 2;
        } else if (trip == 1 && c >= 0xF0 && c <= 0xFC && sgbTrail(next)) {
            k.warnings += "ignored user defined SGB code: " + hex2(c) + hex2(next) + "\n";
            i += 2;
        } else {
            k.warnings += "ignored non-Ascii character: " + hex2(c) + "\n";
            i++;
        }
    }
    return k;
}

// Random text as above with stray high bytes mixed in (any of 0x80..0xFF,
// alone, so that some land before an ASCII byte, before another high byte or
// at the end), and for SGB also user-defined pairs.
std::string textWithStrayBytes(std::mt19937 &rng, int trip)
{
    std::string clean = randomText(rng, trips[trip]);
    std::string text;
    std::bernoulli_distribution stray(0.15);
    for (size_t i = 0; i <= clean.size(); i++) {
        while (stray(rng)) {
            text += (char)(0x80 + rng() % 0x80);
            if (trip == 1 && rng() % 3 == 0) {
                text += (char)(0xF0 + rng() % 13);
                text += (char)(0x40 + rng() % 0xBD);
            }
        }
        if (i < clean.size())
            text += clean[i];
    }
    return text;
}

TEST(RoundTripDropped, BytesTheEncoderDropsAreReportedAndTheRestComesBack)
{
    int cases = 0, withWarnings = 0;
    for (int trip = 0; trip < 2; trip++) {
        for (const char *option : {"", "-t7", "-t20"}) {
            Config config{trip, option};
            for (unsigned seed = 1; seed <= 40; seed++) {
                std::mt19937 rng(seed);
                std::string text;
                Kept kept;
                do {
                    text = textWithStrayBytes(rng, trip);
                    kept = keptOf(trip, text);
                } while (kept.uncarriable);
                cases++;
                withWarnings += !kept.warnings.empty();
                ASSERT_NO_FATAL_FAILURE(expectTrip(config, text, kept.text, kept.warnings,
                                                   caseName(config, seed, text)));
            }
        }
    }
    // The generator must really produce dropped bytes, not only clean text.
    EXPECT_GT(withWarnings, cases / 2);
}

TEST(RoundTripDropped, TheModelOfDroppedBytesFollowsTheEncodersRule)
{
    // The examples of the rule, checked against the programs as well.
    struct {
        int trip;
        std::string in, out, err;
    } cases[] = {
        {0, "\xB0\xA1\xB0", "~{0!~}", "ignored non-Ascii character: b0\n"},
        {0, "\x8A\xA1", "", "ignored non-Ascii character: 8a\nignored non-Ascii character: a1\n"},
        {1, "\x81\n" "A", "\nA", "ignored non-Ascii character: 81\n"},
        {1, "\xF0\n" "A", "\nA", "ignored non-Ascii character: f0\n"},
        {1, "\xF0\x40" "A", "A", "ignored user defined SGB code: f040\n"},
        {1, "\xB5" "A\xFD", "A", "ignored non-Ascii character: b5\nignored non-Ascii character: fd\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.in));
        Kept k = keptOf(c.trip, c.in);
        EXPECT_EQ(k.warnings, c.err);
        EXPECT_EQ(run(trips[c.trip].encoder, {}, c.in), (Result{c.out, c.err, 0}));
    }
}

}  // namespace
