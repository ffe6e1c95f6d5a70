// Fuzz harness of hzenc-utf8, with hzenc-dos and hzdec-utf8 beside it.
// Properties, for any input and options:
// - a bad command line gives the usage message, status 1 and no output;
// - otherwise status 0, and standard error holds exactly one warning per
//   dropped byte or character, in input order;
// - the output is 7-bit, every byte between "~{" and "~}" is 0x21..0x7E,
//   and under -t no output line is longer than MAXLEN bytes;
// - it is what hzenc-dos writes, with the same command line, for what
//   hzenc-utf8 keeps of the input in 8-bit GB;
// - hzdec-utf8 reads the output without a message and gives back the
//   characters kept (carriage returns as line feeds under -n).
#include <algorithm>

#include "encoder.h"
#include "utf8kept.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    Case c = parseCase(bytes, size);
    useCase(c);
    std::vector<std::string> args = c.raw ? c.args : encoderOptions(c);
    Run r = runEncoderCase(HZENC_UTF8, c);
    if (!r.filterRan)
        return 0;
    const bool crToLf = hzencode::CR2LF, lineControl = hzencode::termStyle;
    const int maxLen = hzencode::MAXLEN;
    Utf8Kept kept = keptByUtf8Encoder(c.data);
    FUZZ_CHECK(r.status == 0, "status %d", r.status);
    FUZZ_CHECK(r.err == kept.warnings, "warnings %s, expected %s", shown(r.err).c_str(),
               shown(kept.warnings).c_str());
    checkGBBytes(r.out);
    if (lineControl)
        checkLineLengths(r.out, maxLen);

    Run dos = runProgram(encoder, args, kept.gb);
    FUZZ_CHECK(dos.status == 0 && dos.err.empty() && dos.out == r.out,
               "hzenc-dos on %s: status %d, err %s, out %s, hzenc-utf8 wrote %s",
               shown(kept.gb).c_str(), dos.status, shown(dos.err).c_str(), shown(dos.out).c_str(),
               shown(r.out).c_str());

    std::string expected = kept.utf8;
    if (crToLf)
        std::replace(expected.begin(), expected.end(), '\r', '\n');
    Run d = runProgram(HZDEC_UTF8, {}, r.out);
    FUZZ_CHECK(d.status == 0 && d.err.empty() && d.out == expected,
               "decoding %s: status %d, err %s, out %s, expected %s", shown(r.out).c_str(),
               d.status, shown(d.err).c_str(), shown(d.out).c_str(), shown(expected).c_str());
    return 0;
}
