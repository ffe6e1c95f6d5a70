// What the fuzz harnesses share: the reading of a case, the runs of a
// program compared with plainFilter, and the oracle of the encoders.
#include "harness.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "kernelchoice.h"

// The streams of the program runs (the plainFilter run of the comparison
// has the defaults: whole buffers, no read limit).
static Streams streams;
// Set by useCase and read by runProgram; the portable loop stands until the first useCase.
static kernels::Kernel kernel = kernels::PORTABLE;

// The settings stay in file-level state until the next call, so call this for each input before
// any runProgram; otherwise a run uses the settings of the input before it.
void useCase(const Case &c)
{
    streams.readLimit = c.readSize;
    streams.inSize = c.inSize;
    streams.outSize = c.outSize;
    kernel = c.kernel;
}

Run runProgram(const Program &p, const std::vector<std::string> &args, const std::string &input)
{
    bool filterRan = false;
    // A braced list is evaluated left to right, so the run has already set filterRan when the
    // second item reads it.
    Run r{runProgramInProcess(p, args, blockLoopOf(kernel), input, streams, &filterRan), filterRan};
    // A run that ended in its options never reached a block loop, so there is nothing to compare.
    if (r.filterRan) {
        // The same command line again, with the reference loop.
        Result plain = runProgramInProcess(p, args, PLAIN, input);
        FUZZ_CHECK(plain.out == r.out && plain.err == r.err && plain.status == r.status,
                   "%s: the %s kernel's filter and plainFilter differ on input %s\n"
                   "filter:      status %d, stdout %s, stderr %s\n"
                   "plainFilter: status %d, stdout %s, stderr %s",
                   p.name, kernels::name(kernel), shown(input).c_str(), r.status,
                   shown(r.out).c_str(), shown(r.err).c_str(), plain.status,
                   shown(plain.out).c_str(), shown(plain.err).c_str());
    }
    return r;
}

// Reads the head of the input byte by byte and leaves the rest as data. Empty input gives a valid
// case too: no flags, no arguments, the best kernel and no data.
Case parseCase(const uint8_t *bytes, size_t size)
{
    static const size_t readSizes[8] = {0, 1, 2, 3, 7, 16, 61, 200};
    // The kernels that run here (or the one HZ_KERNEL names), the best last.
    static const std::vector<kernels::Kernel> fuzzed = kernelsToRun();
    const kernels::Kernel best = fuzzed.back(),
                          next = fuzzed.size() > 2 ? fuzzed[fuzzed.size() - 2] : best;
    Case c{false, 0, 0, 0, best, 1021, 1021, {}, {}};
    size_t i = 0;
    if (size > 0) {
        unsigned first = bytes[i++];
        if (first >= 0xC0) {
            c.raw = true;
            for (unsigned n = first & 3; n > 0 && i < size; n--) {
                std::string arg;
                // An argument with no NUL takes all the bytes left, and the arguments still due
                // after it are not added.
                while (i < size && bytes[i] != 0)
                    arg += (char)bytes[i++];
                i++;  // the NUL
                c.args.push_back(arg);
            }
        } else {
            // Example: 0x4D has flag bits 1 and 4, read size index 1 (reads of 1 byte) and 1 in
            // its top bits, so the portable kernel; bit 2 being set, the next byte becomes the
            // number.
            c.flags = first;
            c.readSize = readSizes[first >> 3 & 7];
            if (first >> 6 == 1) {
                c.kernel = fuzzed.front();
            } else if (first >> 6 == 2) {
                c.inSize = 4099;
                c.outSize = 701;
            } else if (first >> 6 == 3) {
                c.kernel = next;
            }
            if ((first & 4) && i < size)
                c.number = bytes[i++];
        }
    }
    // After an argument without its NUL, i is size + 1; the test keeps size - i from wrapping
    // round.
    if (i < size)
        c.data.assign(reinterpret_cast<const char *>(bytes) + i, size - i);
    return c;
}

// The callers pass only values of 0x40 and up, so the result is two digits without padding.
static std::string hex2(int b)
{
    char s[4];
    snprintf(s, sizeof s, "%2x", b);
    return s;
}

// Walks the input once, deciding at each high byte whether it goes alone or with the byte after
// it. The order of the tests matters: the pair that would read as "~}" is also a valid pair, so it
// must be caught first.
Kept keptByEncoder(const std::string &input, bool mac, bool cr2lf)
{
    Kept k{{}, {}};
    size_t n = input.size();
    for (size_t i = 0; i < n; i++) {
        int c = (unsigned char)input[i];
        // -1 lies in no trail range, so a lead byte that ends the input is dropped alone.
        int next = i + 1 < n ? (unsigned char)input[i + 1] : -1;
        if (c < 0x80) {
            k.text += cr2lf && c == '\r' ? '\n' : (char)c;
            continue;
        }
        bool lead, trail;
        if (mac) {
            lead = c >= 0x81 && c <= 0xAF;
            trail = (next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC);
        } else {
            lead = c >= 0xA1 && c <= 0xFE;
            trail = next >= 0xA1 && next <= 0xFE;
        }
        if (lead && trail && (mac ? c == 0xAF && next == 0xFB : c == 0xFE && next == 0xFD)) {
            k.warnings += "ignored non-Ascii character: " + hex2(c) + "\n";
            k.warnings += "ignored non-Ascii character: " + hex2(next) + "\n";
            i++;
        } else if (lead && trail) {
            k.text += (char)c;
            k.text += (char)next;
            i++;
        } else if (mac && c >= 0xF0 && c <= 0xFC && trail) {
            // One warning names both bytes: F0 40 gives "f040".
            k.warnings += "ignored user defined SGB code: " + hex2(c) + hex2(next) + "\n";
            i++;
        } else {
            // Only this byte is dropped, and the next one is looked at afresh: in GB, B0 41 gives
            // a warning for B0 and keeps "A".
            k.warnings += "ignored non-Ascii character: " + hex2(c) + "\n";
        }
    }
    return k;
}

// Follows the output as a decoder would, switching mode at the escapes.
void checkGBBytes(const std::string &hz)
{
    bool gbMode = false;
    for (size_t i = 0; i < hz.size(); i++) {
        unsigned char c = hz[i];
        FUZZ_CHECK(c < 0x80, "byte %02x at %zu of %s", c, i, shown(hz).c_str());
        if (gbMode) {
            FUZZ_CHECK(i + 1 < hz.size(), "GB run not closed in %s", shown(hz).c_str());
            unsigned char c2 = hz[++i];
            // The closing "~}" lies in this range as well, while a line feed does not, so a GB run
            // left open at a line end fails here.
            FUZZ_CHECK(c >= 0x21 && c <= 0x7E && c2 >= 0x21 && c2 <= 0x7E,
                       "GB unit %02x %02x at %zu of %s", c, c2, i - 1, shown(hz).c_str());
            // Tested on whole units only: in 21 7E 7D 21 the middle bytes look like "~}" but
            // belong to two characters.
            if (c == '~' && c2 == '}')
                gbMode = false;
        } else if (c == '~') {
            FUZZ_CHECK(i + 1 < hz.size(), "lone tilde at the end of %s", shown(hz).c_str());
            unsigned char c2 = hz[++i];
            FUZZ_CHECK(c2 == '~' || c2 == '{' || c2 == '\n', "escape ~%c in %s", c2,
                       shown(hz).c_str());
            // "~~" and the soft line break "~\n" stay in ASCII mode.
            gbMode = c2 == '{';
        }
    }
    FUZZ_CHECK(!gbMode, "output ends in GB mode: %s", shown(hz).c_str());
}

// The line feed is not counted but the tilde of a soft break is: "ab~\ncd" has lines of 3 and 2
// bytes. Text after the last line feed is checked too.
void checkLineLengths(const std::string &hz, int maxlen)
{
    size_t start = 0;
    for (;;) {
        size_t end = hz.find('\n', start);
        size_t len = (end == std::string::npos ? hz.size() : end) - start;
        FUZZ_CHECK(len <= (size_t)maxlen, "line of %zu bytes at %zu under -t%d: %s", len, start,
                   maxlen, shown(hz).c_str());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

std::vector<std::string> encoderOptions(const Case &c)
{
    std::vector<std::string> args;
    if (c.flags & 1)
        args.push_back("-n");
    // Flag 4 has no effect without flag 2. Flags 6 with number 60 give "-t60"; if the input ended
    // before the number, it is 0 and gives "-t0".
    if (c.flags & 2)
        args.push_back(c.flags & 4 ? "-t" + std::to_string(c.number) : "-t");
    return args;
}

Run runEncoderCase(const Program &encoder, const Case &c)
{
    Run r = runProgram(encoder, c.raw ? c.args : encoderOptions(c), c.data);
    if (!r.filterRan) {
        std::string message = usage(encoder.name, "[-n] [-t[maximum-line-length]] < foo > foo.hz");
        FUZZ_CHECK(r.status == 1 && r.out.empty() && r.err == message,
                   "bad options: status %d, out %s, err %s", r.status, shown(r.out).c_str(),
                   shown(r.err).c_str());
    }
    return r;
}

std::vector<std::string> decoderOptions(const Case &c)
{
    std::vector<std::string> args = c.raw ? c.args : std::vector<std::string>();
    if (!c.raw && (c.flags & 1))
        args.push_back("-n");
    return args;
}

// The text must hold only what the encoder keeps, since a single warning fails the check, and args
// must be options the decoder accepts.
void expectRoundTrip(const Program &encoder, const Program &decoder, const Case &c,
                     const std::vector<std::string> &args, const std::string &text, bool lfToCr)
{
    Case encoderCase = c;
    encoderCase.flags &= ~1u;
    // Raw arguments may be a bad command line, so a raw case encodes without options.
    Run e = runProgram(encoder, c.raw ? std::vector<std::string>() : encoderOptions(encoderCase),
                       text);
    FUZZ_CHECK(e.status == 0 && e.err.empty(), "encoding valid text %s: status %d, err %s",
               shown(text).c_str(), e.status, shown(e.err).c_str());
    std::string expected = text;
    if (lfToCr)
        std::replace(expected.begin(), expected.end(), '\n', '\r');
    Run d = runProgram(decoder, args, e.out);
    FUZZ_CHECK(d.status == 0 && d.err.empty() && d.out == expected,
               "decoding %s: status %d, err %s, out %s, expected %s", shown(e.out).c_str(),
               d.status, shown(d.err).c_str(), shown(d.out).c_str(), shown(expected).c_str());
}

std::string usage(const char *name, const char *options)
{
    return std::string("usage: ") + name + " " + options + "\n";
}

std::string shown(const std::string &bytes)
{
    std::string s = "\"";
    for (unsigned char b : bytes) {
        if (b == '\\' || b == '"') {
            s += '\\';
            s += (char)b;
        } else if (b == '\n') {
            s += "\\n";
        } else if (b >= 0x20 && b < 0x7F) {
            s += (char)b;
        } else {
            // Room for the backslash, the x, two digits and the NUL.
            char e[5];
            snprintf(e, sizeof e, "\\x%02x", b);
            s += e;
        }
    }
    return s + "\"";
}

void fuzzFailure(const char *file, int line, const char *cond, const char *fmt, ...)
{
    fprintf(stderr, "\n%s:%d: property failed: %s\n", file, line, cond);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fprintf(stderr, "\n");
    abort();
}
