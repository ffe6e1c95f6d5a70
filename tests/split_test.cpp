// Input split at line feeds, each piece converted by its own run and the
// outputs joined in order, gives the bytes of one run over the whole input.
// This is what lets `parallel --pipe --keep-order` spread a large file over
// many cores. It holds because each program starts afresh after a line feed:
// - the encoders leave GB mode before every ASCII byte and restart the
//   column count after a line feed, and a line feed is never taken as a
//   trail byte; so it holds for any input, with or without -t and -n, and
//   the warnings come out in the same order too;
// - hzenc-zw starts every line as a comment line; so it holds for ZW whose
//   Chinese lines come in whole units (a broken unit ends the one run where
//   the pieces would go on), with any options;
// - hzenc-utf8 reads no UTF-8 sequence across a line feed, which is never
//   a continuation byte; only a byte-order mark differs: at the start of a
//   piece it is dropped without a message, where one run reports it as a
//   character without a GB code, so the generated text puts none right
//   after a line feed;
// - a decoder is never in GB mode at a line feed in HZ that the encoders
//   write (a line feed inside GB mode would end the run with an error).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "run.h"

namespace {

using Rng = std::mt19937;

int pick(Rng &rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Cuts text after some of its line feeds, chosen at random; the last piece
// is whatever follows the last cut.
std::vector<std::string> splitAtLineFeeds(const std::string &text, Rng &rng)
{
    std::vector<size_t> ends;
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] == '\n')
            ends.push_back(i + 1);
    std::shuffle(ends.begin(), ends.end(), rng);
    ends.resize(std::min<size_t>(ends.size(), (size_t)pick(rng, 1, 8)));
    std::sort(ends.begin(), ends.end());
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t end : ends) {
        pieces.push_back(text.substr(from, end - from));
        from = end;
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

// Runs the program on each piece and joins the outputs and the messages;
// the status is the first that is not 0.
Result runPieces(const std::string &name, const std::vector<std::string> &args,
                 const std::vector<std::string> &pieces)
{
    Result joined{"", "", 0};
    for (const std::string &piece : pieces) {
        Result r = run(name, args, piece);
        joined.out += r.out;
        joined.err += r.err;
        if (joined.status == 0)
            joined.status = r.status;
    }
    return joined;
}

void expectSplitRunsJoin(const std::string &name, const std::vector<std::string> &args,
                         const std::string &input, Rng &rng)
{
    Result whole = run(name, args, input);
    std::vector<std::string> pieces = splitAtLineFeeds(input, rng);
    std::string cuts;
    size_t at = 0;
    for (size_t i = 0; i + 1 < pieces.size(); i++)
        cuts += " " + std::to_string(at += pieces[i].size());
    std::string options;
    for (const std::string &a : args)
        options += " " + a;
    EXPECT_EQ(runPieces(name, args, pieces), whole)
        << name << options << ", input of " << input.size() << " bytes cut after" << cuts;
}

// Lines of ASCII (tildes, carriage returns and control bytes among them)
// and characters given by twoByte; stray high bytes too when given.
template <class TwoByte>
std::string encoderText(Rng &rng, TwoByte twoByte, bool stray)
{
    std::string s;
    for (int line = pick(rng, 1, 40); line > 0; line--) {
        for (int n = pick(rng, 0, 120); n > 0; n--) {
            int kind = pick(rng, 0, 9);
            if (kind < 4)
                s += (char)pick(rng, 0x20, 0x7E);
            else if (kind == 4)
                s += pick(rng, 0, 1) ? '~' : '\r';
            else if (kind == 5 && stray)
                s += (char)pick(rng, 0x80, 0xFF);
            else
                s += twoByte(rng);
        }
        if (pick(rng, 0, 9) > 0 || line > 1)
            s += '\n';
    }
    return s;
}

std::string gbChar(Rng &rng)
{
    return {(char)pick(rng, 0xA1, 0xFE), (char)pick(rng, 0xA1, 0xFE)};
}

std::string sgbChar(Rng &rng)
{
    // A GB 2312 character, or now and then a user-defined code.
    int lead = pick(rng, 0, 15) ? pick(rng, 0x81, 0xAF) : pick(rng, 0xF0, 0xFC);
    int trail = pick(rng, 0x40, 0xFB);
    return {(char)lead, (char)(trail >= 0x7F ? trail + 1 : trail)};
}

// A character in UTF-8: mostly of GB 2312, now and then one without a GB
// code (U+20AC, an emoji, U+FEFF), or a sequence cut short or an invalid
// byte. Bytes are taken from the string as they stand, so a cut sequence
// may end the line.
std::string utf8Char(Rng &rng)
{
    static const char *const chars[] = {"\xE5\x95\x8A", "\xE4\xB8\xAD", "\xE3\x80\x80", "\xCE\xB1", "\xC2\xB7",
                                        "\xEF\xBC\x81", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF",
                                        "\xE5\x95", "\x80", "\xFF", "\xED\xA0\x80"};
    return chars[pick(rng, 0, 5) ? pick(rng, 0, 5) : pick(rng, 6, 12)];
}

// UTF-8 text for hzenc-utf8, with no byte-order mark right after a line
// feed (see above); one at the very start is dropped in both runs alike.
std::string utf8Text(Rng &rng)
{
    std::string s = pick(rng, 0, 3) == 0 ? "\xEF\xBB\xBF" : "";
    s += encoderText(rng, utf8Char, false);
    for (size_t at = s.find("\n\xEF\xBB\xBF"); at != std::string::npos; at = s.find("\n\xEF\xBB\xBF", at))
        s.erase(at + 1, 3);
    return s;
}

const std::vector<std::vector<std::string>> encoderOptions = {
    {}, {"-t"}, {"-t7"}, {"-t60"}, {"-n"}, {"-n", "-t9"},
};

TEST(SplitAtLineFeeds, EncodersOnAnyInput)
{
    for (unsigned seed = 1; seed <= 8; seed++) {
        Rng rng(seed);
        for (const auto &args : encoderOptions) {
            expectSplitRunsJoin("hzenc-dos", args, encoderText(rng, gbChar, seed % 2), rng);
            expectSplitRunsJoin("hzenc-mac", args, encoderText(rng, sgbChar, seed % 2), rng);
            expectSplitRunsJoin("hzenc-utf8", args, utf8Text(rng), rng);
        }
    }
}

// ZW: comment lines (which may begin with "z", and hold tildes), and Chinese
// lines of whole units, ended by "#" and a line feed or by a line feed alone.
std::string zwText(Rng &rng)
{
    std::string s;
    for (int line = pick(rng, 1, 40); line > 0; line--) {
        if (pick(rng, 0, 2) == 0) {
            std::string comment = pick(rng, 0, 3) ? "" : "z";
            for (int n = pick(rng, 0, 60); n > 0; n--)
                comment += pick(rng, 0, 9) ? (char)pick(rng, 0x20, 0x7E) : '~';
            if (comment.rfind("zW", 0) == 0)
                comment[1] = 'w';  // still a comment line
            s += comment;
        } else {
            s += "zW";
            for (int n = pick(rng, 0, 40); n > 0; n--) {
                int kind = pick(rng, 0, 9);
                int c = pick(rng, 0x21, 0x7E);
                if (kind < 6)
                    s += {(char)(c == '#' ? '0' : c), (char)pick(rng, 0x21, 0x7E)};
                else if (kind < 8)
                    s += {'#', (char)c};  // a full-width character, or ASCII under -a
                else {
                    int other = pick(rng, 0, 2) == 0 ? pick(rng, 0x7F, 0xFF) : pick(rng, 0, 0x20);
                    s += {'#', (char)(other == '\n' ? ' ' : other)};  // a byte as it stands
                }
            }
            s += pick(rng, 0, 1) ? "#" : "";
        }
        if (pick(rng, 0, 9) > 0 || line > 1)
            s += '\n';
    }
    return s;
}

TEST(SplitAtLineFeeds, ZwConverterOnWholeUnits)
{
    for (unsigned seed = 1; seed <= 8; seed++) {
        Rng rng(seed);
        for (const std::vector<std::string> &args :
             std::vector<std::vector<std::string>>{{}, {"-c"}, {"-a"}, {"-c", "-a"}})
            expectSplitRunsJoin("hzenc-zw", args, zwText(rng), rng);
    }
}

TEST(SplitAtLineFeeds, DecodersOnWhatTheEncodersWrite)
{
    for (unsigned seed = 1; seed <= 8; seed++) {
        Rng rng(seed);
        const std::vector<std::string> &encodeArgs = encoderOptions[seed % encoderOptions.size()];
        struct Source {
            std::string encoder, text, decoder;
        } sources[] = {
            {"hzenc-dos", encoderText(rng, gbChar, false), "hzdec-dos"},
            {"hzenc-mac", encoderText(rng, sgbChar, false), "hzdec-mac"},
            {"hzenc-zw", zwText(rng), "hzdec-dos"},
            {"hzenc-utf8", utf8Text(rng), "hzdec-utf8"},
            {"hzenc-dos", encoderText(rng, gbChar, false), "hzdec-utf8"},
        };
        for (const Source &s : sources) {
            std::vector<std::string> args = s.encoder == "hzenc-zw" ? std::vector<std::string>{"-c"}
                                                                    : encodeArgs;
            Result hz = run(s.encoder, args, s.text);
            ASSERT_EQ(hz.status, 0) << s.encoder;
            for (const std::vector<std::string> &decodeArgs : {std::vector<std::string>{}, {"-n"}})
                expectSplitRunsJoin(s.decoder, decodeArgs, hz.out, rng);
        }
    }
}

// The command of the README and the manual pages, on a text large enough to
// be cut into many blocks.
TEST(SplitAtLineFeeds, GnuParallelGivesTheBytesOfOneRun)
{
    Rng rng(7);
    std::string text;
    while (text.size() < 400000)
        text += encoderText(rng, gbChar, false);
    Result one = run("hzenc-dos", {"-t60"}, text);
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(runShell("parallel -q --pipe --keep-order --block 16k \"$BIN/hzenc-dos\" -t60", text), one);

    Result back = run("hzdec-dos", {}, one.out);
    ASSERT_EQ(back.status, 0);
    EXPECT_EQ(runShell("parallel -q --pipe --keep-order --block 16k \"$BIN/hzdec-dos\"", one.out), back);
}

}  // namespace
