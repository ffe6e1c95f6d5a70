// Fuzz harness of hzdec-dos and hzdec-mac (HZ_MAC selects the program and the
// matching encoder). Properties, for any input and options:
// - the status is 0, or 1 after a "GB code out of range" message;
// - the output is never longer than the input;
// - the valid text in the input (ASCII and the characters the matching
//   encoder takes), encoded by the encoder with
//   the options the case chooses, decodes back to that text, its line feeds
//   as carriage returns under -n, with nothing on standard error.
#include <algorithm>

#include "decoder.h"
#include "encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    Case c = parseCase(bytes, size);
    useCase(c);
    std::vector<std::string> args = c.raw ? c.args : std::vector<std::string>();
    if (!c.raw && (c.flags & 1))
        args.push_back("-n");
    Run r = runProgram(decoder, args, c.data);

    FUZZ_CHECK(r.filterRan, "the decoder has no usage error");
    FUZZ_CHECK(r.status == 0 ||
                   (r.status == 1 && r.err.find("GB code out of range: ") != std::string::npos),
               "status %d, err %s", r.status, shown(r.err).c_str());
    FUZZ_CHECK(r.out.size() <= c.data.size(), "%zu bytes out of %zu: %s", r.out.size(),
               c.data.size(), shown(r.out).c_str());

    Kept valid = keptByEncoder(c.data, HZ_MAC, false);
    Case encoderCase = c;
    encoderCase.flags &= ~1u;  // -n would turn carriage returns into line feeds
    Run e = runProgram(encoder, c.raw ? std::vector<std::string>() : encoderOptions(encoderCase),
                       valid.text);
    FUZZ_CHECK(e.status == 0 && e.err.empty(), "encoding valid text %s: status %d, err %s",
               shown(valid.text).c_str(), e.status, shown(e.err).c_str());
    std::string expected = valid.text;
    if (hzdecode::LF2CR)
        std::replace(expected.begin(), expected.end(), '\n', '\r');
    Run d = runProgram(decoder, args, e.out);
    FUZZ_CHECK(d.status == 0 && d.err.empty() && d.out == expected,
               "decoding %s: status %d, err %s, out %s, expected %s", shown(e.out).c_str(),
               d.status, shown(d.err).c_str(), shown(d.out).c_str(), shown(expected).c_str());
    return 0;
}
