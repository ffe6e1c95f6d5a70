// Fuzz harness of hzenc-zw, with hzdec-dos to read what it writes.
// Properties, for any input and options:
// - a bad command line gives the usage message, status 1 and no output;
// - otherwise the status is 0, or 1 after a "GB code out of range" message;
// - when the status is 0 and no unit of a Chinese line starts with a tilde,
//   hzdec-dos reads the output without a fatal error.
#include "decoder.h"

static const Program &converter = HZENC_ZW;

// Whether a unit of a Chinese line starts with a tilde: such a unit goes out
// as it stands, and "~}" among the units ends GB mode for an HZ reader. The
// lines and units are found as hzenc-zw finds them.
static bool hasTildeUnit(const std::string &zwText)
{
    bool chineseLine = false, atLineStart = true;
    size_t n = zwText.size();
    for (size_t i = 0; i < n;) {
        char c = zwText[i++];
        if (chineseLine) {
            if (c == '\n') {
                chineseLine = false;
                atLineStart = true;
                continue;
            }
            if (c == '~')
                return true;
            char c2 = i < n ? zwText[i++] : '\0';
            if (c == '#' && c2 == '\n') {
                chineseLine = false;
                atLineStart = true;
            }
        } else if (c == '\n') {
            atLineStart = true;
        } else if (atLineStart && c == 'z') {
            atLineStart = false;
            if (i < n && zwText[i] == 'W') {
                i++;
                chineseLine = true;
            }
        } else {
            atLineStart = false;
        }
    }
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    Case c = parseCase(bytes, size);
    useCase(c);
    std::vector<std::string> args = c.raw ? c.args : std::vector<std::string>();
    if (!c.raw && (c.flags & 1))
        args.push_back("-c");
    if (!c.raw && (c.flags & 2))
        args.push_back("-a");
    Run r = runProgram(converter, args, c.data);

    if (!r.filterRan) {
        FUZZ_CHECK(r.status == 1 && r.out.empty() &&
                       r.err == usage("hzenc-zw", "[-c] [-a] < foo.zw > foo.hz"),
                   "bad options: status %d, out %s, err %s", r.status, shown(r.out).c_str(),
                   shown(r.err).c_str());
        return 0;
    }
    FUZZ_CHECK(r.status == 0 ||
                   (r.status == 1 && r.err.find("GB code out of range: ") != std::string::npos),
               "status %d, err %s", r.status, shown(r.err).c_str());
    if (r.status == 0 && !hasTildeUnit(c.data)) {
        Run d = runProgram(decoder, {}, r.out);
        FUZZ_CHECK(d.status == 0, "hzdec-dos fails on %s: %s", shown(r.out).c_str(),
                   shown(d.err).c_str());
    }
    return 0;
}
