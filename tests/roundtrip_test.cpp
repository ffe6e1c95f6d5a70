// Text through an encoder and the matching decoder comes back as it was:
// hzenc-dos then hzdec-dos, and hzenc-mac then hzdec-mac, with and without
// line-length control. Inputs are random but seeded, so every failure names
// the seed that makes it again.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dos.h"
#include "sgb.h"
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

// The GB code that HZ cannot carry: inside a run it would read as "~}", the
// end of the run, so the encoders drop it.
bool readsAsClose(int row, int cell)
{
    return row == 0x7E && cell == 0x7D;
}

std::vector<std::pair<int, int>> allCodes()
{
    std::vector<std::pair<int, int>> codes;
    for (int row = 0x21; row <= 0x7E; row++)
        for (int cell = 0x21; cell <= 0x7E; cell++)
            codes.push_back({row, cell});
    return codes;
}

const std::vector<std::pair<int, int>> &codes()
{
    static const std::vector<std::pair<int, int>> all = allCodes();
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

// What an encoder keeps of text, and the warnings for what it drops
// (keptOf, below, follows the encoders' rule).
struct Kept {
    std::string text;
    std::string warnings;
};
Kept keptOf(int trip, const std::string &input);

// Runs text through the trip and expects it back but for what the encoder
// drops, with exactly the warnings for those bytes.
void expectTripKeeping(const Config &config, const std::string &text, const std::string &where);

class RoundTrip : public ::testing::TestWithParam<Config> {};

TEST_P(RoundTrip, RandomTextComesBackByteForByte)
{
    const Config &config = GetParam();
    for (unsigned seed = 1; seed <= 60; seed++) {
        std::mt19937 rng(seed);
        std::string text = randomText(rng, trips[config.trip]);
        ASSERT_NO_FATAL_FAILURE(expectTripKeeping(config, text, caseName(config, seed, text)));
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
        ASSERT_NO_FATAL_FAILURE(expectTripKeeping(config, text, where));
    }
}

TEST_P(RoundTrip, EveryGBCodeComesBackButTheOneThatWouldReadAsTheEndOfARun)
{
    const Config &config = GetParam();
    const Trip &trip = trips[config.trip];
    // Each row on a line of its own, with a tilde before its line feed, so
    // that runs are closed and opened again around ASCII as well.
    std::string text, expected;
    for (int row = 0x21; row <= 0x7E; row++) {
        for (int cell = 0x21; cell <= 0x7E; cell++) {
            text += localChar(trip, row, cell);
            if (!readsAsClose(row, cell))
                expected += localChar(trip, row, cell);
        }
        text += "~\n";
        expected += "~\n";
    }
    const std::string bad = localChar(trip, 0x7E, 0x7D);
    char warnings[128];
    snprintf(warnings, sizeof warnings, "ignored non-Ascii character: %2x\nignored non-Ascii character: %2x\n",
             (unsigned char)bad[0], (unsigned char)bad[1]);
    expectTrip(config, text, expected, warnings, describe(config) + ", all GB codes");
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

TEST(RoundTripCloseCode, TheCharactersAroundTheDroppedPairComeBack)
{
    for (int t = 0; t < 2; t++) {
        const Trip &trip = trips[t];
        SCOPED_TRACE(trip.encoder);
        const std::string bad = localChar(trip, 0x7E, 0x7D);
        const std::string zero = localChar(trip, 0x30, 0x21);
        // Written inside a run as "~}", the pair would end the run and turn
        // the characters after it into ASCII for any reader.
        for (const std::string &around : {"a" + bad + "b", zero + bad + zero, bad + zero + "\n" + bad}) {
            Result hz = run(trip.encoder, {}, around);
            EXPECT_EQ(hz.status, 0);
            EXPECT_EQ(run(trip.decoder, {}, hz.out), (Result{keptOf(t, around).text, "", 0}))
                << shown(around);
        }
    }
}

// What an encoder keeps of its input, and the warnings for what it drops,
// worked out by the encoders' rule: a high byte starts a character only as a
// valid lead followed by a valid trail; any other high byte is dropped on its
// own, and the byte after it is taken afresh. hzenc-mac also drops the
// user-defined codes, a lead 0xF0..0xFC with a valid trail, as one pair.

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
            // The pair of the code that would read as "~}" is dropped, each
            // byte reported.
            if (input.compare(i, 2, bad) == 0)
                k.warnings += "ignored non-Ascii character: " + hex2(c) + "\n" +
                              "ignored non-Ascii character: " + hex2(next) + "\n";
            else
                k.text += input.substr(i, 2);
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
                std::string text = textWithStrayBytes(rng, trip);
                Kept kept = keptOf(trip, text);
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

void expectTripKeeping(const Config &config, const std::string &text, const std::string &where)
{
    Kept kept = keptOf(config.trip, text);
    expectTrip(config, text, kept.text, kept.warnings, where);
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
        {0, "\xFE\xFD" "A", "A", "ignored non-Ascii character: fe\nignored non-Ascii character: fd\n"},
        {1, "\xAF\xFB" "A", "A", "ignored non-Ascii character: af\nignored non-Ascii character: fb\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.in));
        Kept k = keptOf(c.trip, c.in);
        EXPECT_EQ(k.warnings, c.err);
        EXPECT_EQ(run(trips[c.trip].encoder, {}, c.in), (Result{c.out, c.err, 0}));
    }
}

}  // namespace
