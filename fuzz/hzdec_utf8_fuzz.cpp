// Fuzz harness of hzdec-utf8, with hzdec-dos and hzenc-utf8 beside it.
// Properties, for any input and options:
// - what it writes is what hzdec-dos writes for the same input and command
//   line, each GB code turned into UTF-8 by the table (U+FFFD for a code
//   without a character), with the same status;
// - its messages are those of hzdec-dos, and one "GB code without a
//   character" for each such code, in the order of the codes;
// - the valid text in the input, as hzenc-utf8 keeps it, encoded by
//   hzenc-utf8 with the options the case chooses, decodes back to that
//   text, its line feeds as carriage returns under -n, without a message.
#include "decoder.h"
#include "utf8kept.h"

// hzdec-dos's output in UTF-8, and the messages of the codes in it that
// have no character.
static void inUtf8(const std::string &gb, std::string *utf8, std::string *messages)
{
    for (size_t i = 0; i < gb.size(); i++) {
        const int b = (unsigned char)gb[i];
        if (b < 0x80) {
            *utf8 += (char)b;
            continue;
        }
        // hzdec-dos writes high bytes only as the two bytes of a GB code.
        FUZZ_CHECK(i + 1 < gb.size(), "hzdec-dos wrote a lone high byte at the end of %s",
                   shown(gb).c_str());
        const int row = b & 0x7F, cell = (unsigned char)gb[++i] & 0x7F;
        const Utf8Bytes &u = gb2utf8(row, cell);
        if (u.length == 0) {
            *utf8 += "\xEF\xBF\xBD";
            *messages += utf8Message("GB code without a character: %04x\n",
                                     (unsigned)(row << 8 | cell));
        } else {
            utf8->append(reinterpret_cast<const char *>(u.bytes), u.length);
        }
    }
}

// The lines of messages that say "GB code without a character", taken out.
static std::string takeNoCharacter(std::string *err)
{
    static const std::string line = "GB code without a character: ";
    std::string taken, rest;
    for (size_t i = 0; i < err->size();) {
        size_t end = err->find('\n', i);
        end = end == std::string::npos ? err->size() : end + 1;
        (err->compare(i, line.size(), line) == 0 ? taken : rest) += err->substr(i, end - i);
        i = end;
    }
    *err = rest;
    return taken;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    Case c = parseCase(bytes, size);
    useCase(c);
    std::vector<std::string> args = decoderOptions(c);
    Run r = runProgram(HZDEC_UTF8, args, c.data);
    const bool lfToCr = hzdecode::LF2CR;
    FUZZ_CHECK(r.filterRan, "the decoder has no usage error");

    Run dos = runProgram(decoder, args, c.data);
    std::string utf8, noCharacter;
    inUtf8(dos.out, &utf8, &noCharacter);
    std::string err = r.err;
    std::string taken = takeNoCharacter(&err);
    FUZZ_CHECK(
        r.out == utf8 && r.status == dos.status && err == dos.err && taken == noCharacter,
        "input %s: hzdec-utf8 status %d, out %s, err %s; hzdec-dos status %d, out %s, err %s",
        shown(c.data).c_str(), r.status, shown(r.out).c_str(), shown(r.err).c_str(), dos.status,
        shown(dos.out).c_str(), shown(dos.err).c_str());

    Utf8Kept valid = keptByUtf8Encoder(c.data);
    expectRoundTrip(HZENC_UTF8, HZDEC_UTF8, c, args, valid.utf8, lfToCr);
    return 0;
}
