// Fuzz harness of hzenc-dos and hzenc-mac (HZ_MAC selects the program and the
// matching decoder). Properties, for any input and options:
// - a bad command line gives the usage message, status 1 and no output;
// - otherwise status 0, and standard error holds exactly one warning per
//   dropped byte or pair, in input order;
// - the output is 7-bit, and every byte between "~{" and "~}" is 0x21..0x7E;
// - under -t no output line is longer than MAXLEN bytes;
// - the matching decoder reads the output without a warning or error and
//   gives back the input minus exactly the dropped bytes (carriage returns
//   as line feeds under -n).
#include "decoder.h"
#include "encoder.h"

// Checks the HZ escapes of an encoder's output: every byte is 7-bit, and
// between "~{" and "~}" come only two-byte units of 0x21..0x7E.
static void checkGBBytes(const std::string &hz)
{
    bool gbMode = false;
    for (size_t i = 0; i < hz.size(); i++) {
        unsigned char c = hz[i];
        FUZZ_CHECK(c < 0x80, "byte %02x at %zu of %s", c, i, shown(hz).c_str());
        if (gbMode) {
            FUZZ_CHECK(i + 1 < hz.size(), "GB run not closed in %s", shown(hz).c_str());
            unsigned char c2 = hz[++i];
            FUZZ_CHECK(c >= 0x21 && c <= 0x7E && c2 >= 0x21 && c2 <= 0x7E,
                       "GB unit %02x %02x at %zu of %s", c, c2, i - 1, shown(hz).c_str());
            if (c == '~' && c2 == '}')
                gbMode = false;
        } else if (c == '~') {
            FUZZ_CHECK(i + 1 < hz.size(), "lone tilde at the end of %s", shown(hz).c_str());
            unsigned char c2 = hz[++i];
            FUZZ_CHECK(c2 == '~' || c2 == '{' || c2 == '\n', "escape ~%c in %s", c2,
                       shown(hz).c_str());
            gbMode = c2 == '{';
        }
    }
    FUZZ_CHECK(!gbMode, "output ends in GB mode: %s", shown(hz).c_str());
}

static void checkLineLengths(const std::string &hz, int maxlen)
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    Case c = parseCase(bytes, size);
    useCase(c);
    std::vector<std::string> args = c.raw ? c.args : encoderOptions(c);
    Run r = runProgram(encoder, args, c.data);

    if (!r.filterRan) {
        std::string message = usage(encoder.name, "[-n] [-t[maximum-line-length]] < foo > foo.hz");
        FUZZ_CHECK(r.status == 1 && r.out.empty() && r.err == message,
                   "bad options: status %d, out %s, err %s", r.status, shown(r.out).c_str(),
                   shown(r.err).c_str());
        return 0;
    }
    Kept kept = keptByEncoder(c.data, HZ_MAC, hzencode::CR2LF);
    FUZZ_CHECK(r.status == 0, "status %d", r.status);
    FUZZ_CHECK(r.err == kept.warnings, "warnings %s, expected %s", shown(r.err).c_str(),
               shown(kept.warnings).c_str());
    checkGBBytes(r.out);
    if (hzencode::termStyle)
        checkLineLengths(r.out, hzencode::MAXLEN);

    Run d = runProgram(decoder, {}, r.out);
    FUZZ_CHECK(d.status == 0 && d.err.empty() && d.out == kept.text,
               "decoding %s: status %d, err %s, out %s, expected %s", shown(r.out).c_str(),
               d.status, shown(d.err).c_str(), shown(d.out).c_str(), shown(kept.text).c_str());
    return 0;
}
