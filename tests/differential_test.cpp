// The block loops of the seven filters against their byte-at-a-time loop,
// inside the test process: every kernel this build holds and this
// processor runs, over stream buffers from a few bytes up and reads cut
// short, must give plainFilter's stdout, stderr and status on seeded
// random input made to hit escapes, invalid bytes, MAXLEN limits, carriage
// returns, every buffer edge and end of input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "inprocess.h"
#include "kernelchoice.h"
#include "run.h"
#include "utf8.h"

namespace {

// Stream buffers of these sizes (input, output and error alike) and reads
// of at most readLimit bytes: the block loops run only where a buffer has
// room for their blocks, so the small ones test the step at every edge and
// the larger ones the edges of the blocks.
const std::vector<Streams> streamSetups = {
    {7, 7, 0}, {61, 61, 3}, {640, 640, 0}, {1021, 1021, 200}, {4099, 701, 0}, {128 * 1024, 128 * 1024, 0},
};

std::string describe(const Program &program, const std::vector<std::string> &args, const std::string &input)
{
    std::string s = program.name;
    for (const std::string &a : args)
        s += " " + a;
    if (input.size() <= 300)
        return s + " on \"" + shown(input) + "\"";
    return s + " on " + std::to_string(input.size()) + " bytes";
}

// Runs every kernel over every stream setup on input and expects
// plainFilter's result from each.
void expectSame(const Program &program, const std::vector<std::string> &args, const std::string &input,
                const std::vector<Streams> &setups = streamSetups)
{
    // plainFilter's result, with standard error apart and merged into
    // standard output, each run once.
    Result plains[2];
    bool ran[2] = {false, false};
    for (kernels::Kernel k : kernelsToRun()) {
        for (const Streams &s : setups) {
            Result &plain = plains[s.merged];
            if (!ran[s.merged]) {
                Streams plainStreams;
                plainStreams.merged = s.merged;
                plain = runProgramInProcess(program, args, PLAIN, input, plainStreams);
                ran[s.merged] = true;
            }
            Result r = runProgramInProcess(program, args, blockLoopOf(k), input, s);
            EXPECT_TRUE(r == plain) << kernels::name(k) << " kernel, buffers of " << s.inSize << "/" << s.outSize
                                    << " bytes, reads of " << s.readLimit << ": " << describe(program, args, input)
                                    << "\nplainFilter: " << shown(plain.out.substr(0, 400)) << " / "
                                    << shown(plain.err.substr(0, 200)) << " / " << plain.status
                                    << "\nblock loop:  " << shown(r.out.substr(0, 400)) << " / "
                                    << shown(r.err.substr(0, 200)) << " / " << r.status;
        }
    }
}

using Rng = std::mt19937;

int pick(Rng &rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

void putByteIn(std::string &s, int b)
{
    s += (char)(unsigned char)b;
}

std::string asciiRun(Rng &rng, int maxLen)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz ABCXYZ0123456789 .,;:!?()-_{}#z";
    std::string s;
    for (int n = pick(rng, 1, maxLen); n > 0; n--)
        s += letters[pick(rng, 0, (int)sizeof letters - 2)];
    return s;
}

// What an encoder reads: a valid character of its input, one of four kinds
// of bytes that it drops, and what may end its input, cut short.
struct EncoderBytes {
    void (*character)(Rng &rng, std::string &s);
    void (*dropped)(Rng &rng, int kind, std::string &s);
    void (*cutShort)(Rng &rng, std::string &s);
};

// What the encoder of a pair encoding drops, kind 0..3: a high byte that
// starts no character, a valid lead before a byte that is no trail, an SGB
// user-defined lead with a trail or without, and any byte.
void pairDropped(Rng &rng, int kind, std::string &s, bool mac)
{
    if (kind == 0) {
        putByteIn(s, mac ? (pick(rng, 0, 1) ? pick(rng, 0xB0, 0xEF) : pick(rng, 0xFD, 0xFF))
                         : (pick(rng, 0, 1) ? pick(rng, 0x80, 0xA0) : 0xFF));
    } else if (kind == 1) {
        putByteIn(s, mac ? pick(rng, 0x81, 0xAF) : pick(rng, 0xA1, 0xFE));
        putByteIn(s, pick(rng, 0, 2) == 0 ? '\n' : pick(rng, 0, 2) == 0 ? '~' : pick(rng, 0x00, 0x3F));
    } else if (kind == 2) {
        putByteIn(s, pick(rng, 0xF0, 0xFC));
        putByteIn(s, pick(rng, 0, 0xFF));
    } else {
        putByteIn(s, pick(rng, 0, 0xFF));
    }
}

// 8-bit GB; a lead as the last byte.
const EncoderBytes dosBytes = {
    [](Rng &rng, std::string &s) {
        putByteIn(s, pick(rng, 0xA1, 0xFE));
        putByteIn(s, pick(rng, 0xA1, 0xFE));
    },
    [](Rng &rng, int kind, std::string &s) { pairDropped(rng, kind, s, false); },
    [](Rng &rng, std::string &s) { putByteIn(s, pick(rng, 0xA1, 0xFE)); },
};

// SGB; a lead of any kind as the last byte.
const EncoderBytes sgbBytes = {
    [](Rng &rng, std::string &s) {
        putByteIn(s, pick(rng, 0x81, 0xAF));
        int t = pick(rng, 0x40, 0xFB);
        putByteIn(s, t >= 0x7F ? t + 1 : t);
    },
    [](Rng &rng, int kind, std::string &s) { pairDropped(rng, kind, s, true); },
    [](Rng &rng, std::string &s) { putByteIn(s, pick(rng, 0x81, 0xFC)); },
};

// UTF-8: a character of GB 2312, of three bytes mostly and of two now and
// then (Greek, Cyrillic, Latin letters with accents); characters without a
// GB code (a byte-order mark among them) and invalid sequences of every
// kind; a sequence cut short.
const EncoderBytes utf8Bytes = {
    [](Rng &rng, std::string &s) {
        int row, cell;
        do {
            row = pick(rng, 0, 7) ? pick(rng, 0x30, 0x77) : pick(rng, 0x21, 0x29);
            cell = pick(rng, 0x21, 0x7E);
        } while (gb2utf8(row, cell).length == 0);
        s.append(reinterpret_cast<const char *>(gb2utf8(row, cell).bytes), gb2utf8(row, cell).length);
    },
    [](Rng &rng, int, std::string &s) {
        static const char *const dropped[] = {"\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\xC2\x80",
                                              "\x80", "\xBF", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                              "\xF4\x90\x80\x80", "\xF5", "\xFF", "\xE5\x95", "\xF0\x9F\x98"};
        s += dropped[pick(rng, 0, 13)];
    },
    [](Rng &rng, std::string &s) { s += pick(rng, 0, 1) ? "\xE5" : "\xE5\x95"; },
};

// Input for an encoder: text, tildes, line ends and runs of characters,
// with what the encoder drops among them, and sometimes a character cut
// short by the end of the input.
std::string encoderInput(Rng &rng, const EncoderBytes &bytes, size_t size)
{
    std::string s;
    while (s.size() < size) {
        const int kind = pick(rng, 0, 11);
        switch (kind) {
        case 0:
        case 1:
            s += asciiRun(rng, pick(rng, 0, 3) == 0 ? 150 : 12);
            break;
        case 2:
            s += '~';
            break;
        case 3:
            s += '\n';
            break;
        case 4:
            s += pick(rng, 0, 1) ? "\r\n" : "\r";
            break;
        case 5:
        case 6:
        case 7:
            for (int n = pick(rng, 1, pick(rng, 0, 3) == 0 ? 60 : 8); n > 0; n--)
                bytes.character(rng, s);
            break;
        default:
            bytes.dropped(rng, kind - 8, s);
            break;
        }
    }
    if (pick(rng, 0, 3) == 0)
        bytes.cutShort(rng, s);
    return s;
}

// Input for hzdec-dos and hzdec-mac: ASCII with every kind of escape
// outside GB mode, GB runs of any code (tilde rows included), soft breaks,
// high bytes, and now and then a unit out of range, which ends the run.
std::string decoderInput(Rng &rng, size_t size)
{
    static const char *const escapes[] = {"~~", "~\n", "~}", "~x", "~ ", "~\r", "~\xB0"};
    std::string s;
    bool fatal = pick(rng, 0, 3) == 0;
    while (s.size() < size) {
        switch (pick(rng, 0, 7)) {
        case 0:
        case 1:
            s += asciiRun(rng, pick(rng, 0, 3) == 0 ? 150 : 12);
            break;
        case 2:
            s += escapes[pick(rng, 0, 6)];
            break;
        case 3:
            s += pick(rng, 0, 1) ? "\n" : "\r\n";
            break;
        case 4:
            putByteIn(s, pick(rng, 0x80, 0xFF));
            break;
        default: {
            s += "~{";
            for (int n = pick(rng, 0, pick(rng, 0, 3) == 0 ? 80 : 10); n > 0; n--) {
                putByteIn(s, pick(rng, 0, 9) == 0 ? '~' : pick(rng, 0x21, 0x7E));
                putByteIn(s, pick(rng, 0x21, 0x7E));
            }
            if (fatal && pick(rng, 0, 20) == 0) {
                static const char bad[] = "\n \r\x7F\x80\xFF\x20";
                putByteIn(s, pick(rng, 0, 1) ? pick(rng, 0x21, 0x7E) : bad[pick(rng, 0, 6)]);
                putByteIn(s, bad[pick(rng, 0, 6)]);
            }
            if (pick(rng, 0, 5) != 0)
                s += "~}";
            if (pick(rng, 0, 4) == 0)
                s += "~\n";
            break;
        }
        }
    }
    if (pick(rng, 0, 5) == 0)
        s += pick(rng, 0, 1) ? "~" : "~{0";
    return s;
}

// Input for hzenc-zw: comment lines (tildes, a "z" at the start, "zw",
// "zW" after the start, runs of short lines),
// Chinese lines of GB units, "#" units of every kind, soft and hard line
// ends, carriage returns after "#", and now and then an odd unit, which
// ends the run.
std::string zwInput(Rng &rng, size_t size)
{
    std::string s;
    bool fatal = pick(rng, 0, 3) == 0;
    while (s.size() < size) {
        switch (pick(rng, 0, 5)) {
        case 0:
            s += asciiRun(rng, 80) + (pick(rng, 0, 1) ? "~" : "") + "\n";
            break;
        case 1:
            // Comment lines that begin with "z", or hold "zW" after their
            // start, and runs of short ones.
            s += pick(rng, 0, 1) ? "zx" : pick(rng, 0, 1) ? "zw" : "x zW";
            s += asciiRun(rng, 20) + "\n";
            for (int n = pick(rng, 0, 3); n > 0; n--)
                s += pick(rng, 0, 1) ? "z\n" : "\n";
            break;
        default: {
            s += "zW";
            for (int n = pick(rng, 0, pick(rng, 0, 3) == 0 ? 80 : 10); n > 0; n--) {
                switch (pick(rng, 0, 7)) {
                case 0:
                    s += '#';
                    putByteIn(s, pick(rng, 0x21, 0x7E));
                    break;
                case 1:
                    s += '#';
                    putByteIn(s, pick(rng, 0, 1) ? pick(rng, 0x00, 0x20) : pick(rng, 0x7F, 0xFF));
                    break;
                default:
                    putByteIn(s, pick(rng, 0x21, 0x7E));
                    putByteIn(s, pick(rng, 0x21, 0x7E));
                    break;
                }
            }
            if (fatal && pick(rng, 0, 15) == 0)
                s += pick(rng, 0, 1) ? "0\n" : "0!\r\n";
            int end = pick(rng, 0, 3);
            s += end == 0 ? "\n" : end == 1 ? "#\r\n" : "#\n";
            break;
        }
        }
    }
    if (pick(rng, 0, 5) == 0)
        s += pick(rng, 0, 1) ? "zW#" : "zW0";
    return s;
}

const std::vector<std::vector<std::string>> encoderOptions = {
    {}, {"-n"}, {"-t"}, {"-t7"}, {"-t8"}, {"-t9"}, {"-t10"}, {"-t60"}, {"-n", "-t7"}, {"-t12", "-n"},
};
const std::vector<std::vector<std::string>> decoderOptions = {{}, {"-n"}, {"-n", "-x"}};
const std::vector<std::vector<std::string>> zwOptions = {{}, {"-c"}, {"-a"}, {"-c", "-a"}};

// Input sizes: empty, a few bytes, a few hundred (many 7- and 61-byte
// buffers), and one past a default buffer of 128 KiB.
const std::vector<size_t> sizes = {0, 1, 5, 40, 300, 2000, 140000};

TEST(Differential, Encoders)
{
    for (bool mac : {false, true}) {
        const Program &name = mac ? HZENC_MAC : HZENC_DOS;
        Rng rng(mac ? 2 : 1);
        for (const auto &args : encoderOptions)
            for (size_t size : sizes)
                expectSame(name, args, encoderInput(rng, mac ? sgbBytes : dosBytes, size));
    }
}

TEST(Differential, Utf8Encoder)
{
    Rng rng(5);
    for (const auto &args : encoderOptions)
        for (size_t size : sizes)
            expectSame(HZENC_UTF8, args, encoderInput(rng, utf8Bytes, size));
}

TEST(Differential, Decoders)
{
    Rng rng(3);
    for (const Program *name : {&HZDEC_DOS, &HZDEC_MAC, &HZDEC_UTF8})
        for (const auto &args : decoderOptions)
            for (size_t size : sizes)
                for (int repeat = 0; repeat < 3; repeat++)
                    expectSame(*name, args, decoderInput(rng, size));
}

TEST(Differential, ZW)
{
    Rng rng(4);
    for (const auto &args : zwOptions)
        for (size_t size : sizes)
            for (int repeat = 0; repeat < 3; repeat++)
                expectSame(HZENC_ZW, args, zwInput(rng, size));
}

// Every valid character of each encoding, and every GB code in HZ, in one
// run, so that the tables of the fast paths are checked entry by entry.
TEST(Differential, EveryCharacter)
{
    std::string dos, mac, hz = "~{";
    for (int row = 0x21; row <= 0x7E; row++) {
        for (int cell = 0x21; cell <= 0x7E; cell++) {
            putByteIn(dos, row + 0x80);
            putByteIn(dos, cell + 0x80);
            putByteIn(hz, row);
            putByteIn(hz, cell == 0x7D && row == 0x7E ? 0x7E : cell);
        }
    }
    for (int lead = 0x81; lead <= 0xAF; lead++) {
        for (int trail = 0x40; trail <= 0xFC; trail++) {
            if (trail != 0x7F) {
                putByteIn(mac, lead);
                putByteIn(mac, trail);
            }
        }
    }
    std::string utf8;
    for (int row = 0x21; row <= 0x7E; row++)
        for (int cell = 0x21; cell <= 0x7E; cell++)
            utf8.append(reinterpret_cast<const char *>(gb2utf8(row, cell).bytes), gb2utf8(row, cell).length);
    for (const auto &args : std::vector<std::vector<std::string>>{{}, {"-t7"}, {"-t60"}}) {
        expectSame(HZENC_DOS, args, dos);
        expectSame(HZENC_MAC, args, mac);
        expectSame(HZENC_UTF8, args, utf8);
    }
    expectSame(HZDEC_DOS, {}, hz);
    expectSame(HZDEC_MAC, {}, hz);
    expectSame(HZDEC_UTF8, {}, hz);
}

// Runs of SGB characters and of GB codes of every length up to 40, so that
// runs end at every place within the groups of 8 characters and the 64-byte
// blocks the fast paths map at once. The characters cycle through odd and
// even rows and the trails at the ends of each SGB trail range; between
// runs come single ASCII bytes, a tilde, a line feed, and (for the encoder)
// an invalid pair placed at every position of a run.
TEST(Differential, SgbRunsOfEveryLength)
{
    static const int trails[] = {0x40, 0x7E, 0x80, 0x9E, 0x9F, 0xC0, 0xFC};
    static const int cells[] = {0x21, 0x5F, 0x60, 0x7D, 0x7E, 0x40};
    std::string mac, hz;
    int turn = 0;
    for (int length = 1; length <= 40; length++) {
        for (int bad = -1; bad < length; bad += 7) {
            for (int k = 0; k < length; k++, turn++) {
                if (k == bad) {
                    putByteIn(mac, turn % 2 ? 0xB0 : 0x81);
                    putByteIn(mac, turn % 3 ? 0x7F : 0x30);
                    continue;
                }
                putByteIn(mac, 0x81 + turn % 47);
                putByteIn(mac, trails[turn % 7]);
            }
            mac += "x~\n"[turn % 3];
            hz += "~{";
            for (int k = 0; k < length; k++, turn++) {
                putByteIn(hz, 0x21 + turn % 93);
                putByteIn(hz, cells[turn % 6]);
            }
            hz += turn % 4 ? "~}y" : "~}~~\n";
        }
    }
    for (const auto &args : std::vector<std::vector<std::string>>{{}, {"-t7"}, {"-t60"}})
        expectSame(HZENC_MAC, args, mac);
    expectSame(HZDEC_MAC, {}, hz);
    expectSame(HZDEC_MAC, {"-n"}, hz);
}

// Lines that put each kind of byte at every column around the line-length
// limits of -t31 to -t33 and -t60, for the soft breaks that the fast path
// writes itself from MAXLEN 32 on: a prefix of text, or of characters
// (leaving GB mode open), of every length, then a tail that meets the limit
// with a character, a text byte, a line feed, a tilde, a carriage return or
// an invalid byte, in and out of GB mode.
TEST(Differential, SoftBreaksAtEveryColumn)
{
    // For each encoder two characters (for UTF-8 of three bytes and of two)
    // and a character it drops.
    struct Chars {
        const Program &name;
        std::string c1, c2, bad;
    } encoders[] = {{HZENC_DOS, "\xB0\xA1", "\xD6\xD0", "\x80"},
                    {HZENC_MAC, "\x81\x40", "\xAF\x9F", "\xB5"},
                    {HZENC_UTF8, "\xE5\x95\x8A", "\xCE\xB1", "\xE2\x82\xAC"}};
    for (const Chars &e : encoders) {
        const Program &name = e.name;
        const std::string &c1 = e.c1, &c2 = e.c2, &bad = e.bad;
        const std::vector<std::string> tails = {
            c1 + c2 + c1 + "a" + c2 + "\n",  c1 + "~" + c2 + "bc\n",       "ab" + c1 + c2 + c1 + c2 + "\n",
            c1 + "\n" + c2 + "\r\n",         c2 + bad + c1 + "d" + c2 + "~", "~~x" + c1 + c1 + c1 + "\n\n",
        };
        std::string input;
        for (int length = 0; length <= 66; length++) {
            for (const std::string &tail : tails) {
                for (int k = 0; k < length; k++)
                    input += length % 2 ? std::string(1, (char)('a' + k % 26)) : (k % 2 ? c1 : c2);
                input += tail + tail;
            }
        }
        for (const char *limit : {"-t31", "-t32", "-t33", "-t60"}) {
            expectSame(name, {limit}, input);
            expectSame(name, {"-n", limit}, input);
        }
    }
}

// GB codes whose cell is a tilde, at every place of runs of every length up
// to 40, each followed by a unit whose row is "}" or "{" (so that "~}" and
// "~{" appear at odd places, where they are no escapes), by "~}", or by a
// unit whose row is a tilde.
TEST(Differential, TildeCellsInGbRuns)
{
    static const char *const after[] = {"}!", "{0", "~}", "~~", "~!"};
    std::string hz;
    for (int length = 1; length <= 40; length++) {
        for (int at = 0; at < length; at++) {
            hz += "~{";
            for (int k = 0; k < length; k++) {
                putByteIn(hz, 0x21 + (k * 7 + length) % 93);
                putByteIn(hz, k == at ? '~' : 0x21 + (k * 5 + at) % 94);
                if (k == at)
                    hz += after[(length + at) % 5];
            }
            hz += at % 3 ? "~}a" : "~}\n";
        }
    }
    for (const Program *name : {&HZDEC_DOS, &HZDEC_MAC, &HZDEC_UTF8}) {
        expectSame(*name, {}, hz);
        expectSame(*name, {"-n"}, hz);
    }
}

// HZ dense with GB codes that have a character (of two bytes in UTF-8 and
// of three), in runs of every length up to 70 between short pieces of text,
// escapes and line ends, and now and then a code without one, at every
// place of a run: the blocks that hzdec-utf8 writes whole.
TEST(Differential, DenseGbRunsToUtf8)
{
    std::vector<std::pair<int, int>> codes;
    for (int row = 0x21; row <= 0x7E; row++)
        for (int cell = 0x21; cell <= 0x7E; cell++)
            if (gb2utf8(row, cell).length != 0)
                codes.push_back({row, cell});
    static const char *const between[] = {"", "a", "~~", "~\n", "\n", "xy~~z~\n", "~~~~", "b\n"};
    std::string hz;
    size_t turn = 0;
    for (int length = 1; length <= 70; length++) {
        for (int bad = -1; bad < length; bad += 11) {
            hz += "~{";
            for (int k = 0; k < length; k++, turn += 97) {
                const auto &c = codes[turn % codes.size()];
                putByteIn(hz, k == bad ? 0x2A + k % 6 : c.first);
                putByteIn(hz, c.second);
            }
            hz += "~}";
            hz += between[(length + bad + 1) % 8];
        }
    }
    expectSame(HZDEC_UTF8, {}, hz);
    expectSame(HZDEC_UTF8, {"-n"}, hz);
}

// UTF-8 dense with characters of three bytes, in runs of every length up to
// 70 between short pieces of text, tildes, carriage returns and line ends,
// and now and then at every place of a run something that hzenc-utf8's
// whole blocks must leave to the loop of runs: a character without a GB
// code, a stray continuation byte, an overlong form, a surrogate, a
// character of two bytes, a sequence cut short. The runs' lengths put
// characters across the edges of the blocks at every place.
TEST(Differential, DenseUtf8Runs)
{
    std::vector<std::string> chars;
    for (int row = 0x21; row <= 0x7E; row++)
        for (int cell = 0x21; cell <= 0x7E; cell++)
            if (gb2utf8(row, cell).length == 3)
                chars.push_back(std::string(reinterpret_cast<const char *>(gb2utf8(row, cell).bytes), 3));
    static const char *const between[] = {"", "a", "~", "\r\n", "\n", "xy~~z\n", "~~~~", "b "};
    static const char *const odd[] = {"\xE2\x82\xAC", "\x80", "\xE0\x80\xAF", "\xED\xA0\x80",
                                      "\xC3\xA9",     "\xE5\x95", "\xFF",         "\xEF\xBB\xBF"};
    std::string utf8;
    size_t turn = 0;
    for (int length = 1; length <= 70; length++) {
        for (int bad = -1; bad < length; bad += 11) {
            for (int k = 0; k < length; k++, turn += 97)
                utf8 += k == bad ? odd[(turn / 97) % 8] : chars[turn % chars.size()];
            utf8 += between[(length + bad + 1) % 8];
        }
    }
    expectSame(HZENC_UTF8, {}, utf8);
    expectSame(HZENC_UTF8, {"-n"}, utf8);
}

// Runs of one byte that the block loops take a run at a time (tildes,
// carriage returns under -n, line feeds; for the decoders "~~" and line
// feeds under -n) of every length up to past a block, starting at every
// column around the line-length limits, in and out of GB mode.
TEST(Differential, RunsOfOneSpecialByte)
{
    for (const Program *name : {&HZENC_DOS, &HZENC_MAC, &HZENC_UTF8}) {
        const std::string c1 = name == &HZENC_MAC ? "\x81\x40" : name == &HZENC_UTF8 ? "\xE5\x95\x8A" : "\xB0\xA1";
        std::string input;
        for (const char *run : {"~", "\r", "\n"}) {
            for (int length = 1; length <= 70; length += length < 10 ? 1 : 7) {
                for (int before = 0; before < 12; before++) {
                    input += std::string((size_t)before * 5 % 13, 'a') + (before % 3 ? c1 : "");
                    for (int k = 0; k < length; k++)
                        input += run;
                    input += before % 2 ? c1 : "b";
                }
            }
        }
        for (const auto &args : std::vector<std::vector<std::string>>{{}, {"-n"}, {"-t7"}, {"-t9"}, {"-n", "-t8"},
                                                                       {"-t33"}, {"-n", "-t60"}})
            expectSame(*name, args, input);
    }
    for (const Program *name : {&HZDEC_DOS, &HZDEC_MAC, &HZDEC_UTF8}) {
        std::string input;
        for (const char *run : {"~~", "\n", "~\n"}) {
            for (int length = 1; length <= 70; length += length < 10 ? 1 : 7) {
                for (int k = 0; k < length; k++)
                    input += run;
                input += length % 2 ? "~{0!~}a" : "b";
            }
        }
        for (const auto &args : decoderOptions)
            expectSame(*name, args, input);
    }
}

// A usage error gives the same message from every build.
TEST(Differential, UsageErrors)
{
    expectSame(HZENC_DOS, {"-x"}, "abc");
    expectSame(HZENC_ZW, {"-q"}, "zW0!#\n");
}

// Something that needs the byte-at-a-time step (a lead, a tilde, an escape,
// a "#" unit) placed on each side of the edge of the default 128 KiB input
// buffer. The tail is followed by more text, so the step must refill and,
// for a push-back, give a byte back across the edge. Run with standard
// output and error on one file as well: the block loops flush at the same
// points as plainFilter, so even the interleaving is the same.
TEST(Differential, DefaultBufferEdge)
{
    const size_t edge = 128 * 1024;
    struct Case {
        const Program &name;
        std::vector<std::string> args;
        std::string start;   // what the input begins with
        std::string filler;  // repeated after it, then padded to the place
        char pad;
        std::string tail;    // what lands at the edge
    };
    const std::vector<Case> cases = {
        {HZENC_DOS, {}, "", "ab", 'x', "\xB0\xA1\xB0\xA1z\xB0~\n"},
        {HZENC_DOS, {"-t60"}, "", "\xB0\xA1", '\n', "\xB0\xA1\xB0" "a~\xB0\xA1"},
        {HZENC_MAC, {}, "", "\x81\x40", '\n', "\x81\x40\xF0\x41\xB5\x81\x0A\x81\x9F"},
        {HZENC_MAC, {"-t60"}, "", "abc", '~', "\x81\x40\xF0\x41\xB5\x81\x0A\x81\x9F"},
        {HZDEC_DOS, {}, "", "ab", 'x', "~{0!0!~}~x~\n~~\xB0"},
        {HZDEC_DOS, {"-n"}, "~{", "0!", '!', "~}a\n~"},
        {HZDEC_MAC, {}, "~{", "0!", '!', "0!~~~{~}a~b"},
        {HZENC_UTF8, {}, "", "ab", 'x', "\xE5\x95\x8A\xE5\x95\x8A" "z\xE5\x95~\xF0\x9F\x98\x80\xEF\xBB\xBF"},
        {HZENC_UTF8, {"-t60"}, "", "\xE5\x95\x8A", '\n', "\xE5\x95\x8A\xCE\xB1\xE2\x82\xAC" "a~\xF4\x90\x80"},
        {HZDEC_UTF8, {}, "~{", "0!", '!', "0!*!~~~{~}a~b\n"},
        {HZENC_ZW, {}, "zW", "0!", '!', "0!#a# 0!\nzW0!#\n"},
        {HZENC_ZW, {"-c"}, "", "ab", '~', "\nzW0!\n#\nzx~y"},
    };
    Streams merged;
    merged.merged = true;
    for (const Case &c : cases) {
        for (size_t place = edge - 5; place <= edge + 1; place++) {
            std::string input = c.start;
            while (input.size() + c.filler.size() <= place)
                input += c.filler;
            input.resize(place, c.pad);
            input += c.tail + std::string(20, 'y');
            expectSame(c.name, c.args, input, {Streams{}, merged});
        }
    }
}

}  // namespace
