// Fuzz harness of hzdec-dos and hzdec-mac (HZ_MAC selects the program and the
// matching encoder). Properties, for any input and options:
// - the status is 0, or 1 after a "GB code out of range" message;
// - the output is never longer than the input;
// - the valid text in the input (ASCII and the characters the matching
//   encoder takes), encoded by the encoder with
//   the options the case chooses, decodes back to that text, its line feeds
//   as carriage returns under -n, with nothing on standard error.
#include "decoder.h"
#include "encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    Case c = parseCase(bytes, size);
    useCase(c);
    std::vector<std::string> args = decoderOptions(c);
    Run r = runProgram(decoder, args, c.data);

    FUZZ_CHECK(r.filterRan, "the decoder has no usage error");
    FUZZ_CHECK(r.status == 0 ||
                   (r.status == 1 && r.err.find("GB code out of range: ") != std::string::npos),
               "status %d, err %s", r.status, shown(r.err).c_str());
    FUZZ_CHECK(r.out.size() <= c.data.size(), "%zu bytes out of %zu: %s", r.out.size(),
               c.data.size(), shown(r.out).c_str());

    Kept valid = keptByEncoder(c.data, HZ_MAC, false);
    expectRoundTrip(encoder, decoder, c, args, valid.text, hzdecode::LF2CR);
    return 0;
}
