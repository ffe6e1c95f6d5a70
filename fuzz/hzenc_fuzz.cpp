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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    Case c = parseCase(bytes, size);
    useCase(c);
    Run r = runEncoderCase(encoder, c);
    if (!r.filterRan)
        return 0;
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
