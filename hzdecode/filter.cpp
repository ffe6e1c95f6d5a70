// The HZ reader. Outside GB mode ASCII passes, "~~" is a tilde, "~{" enters
// GB mode and "~\n" is a soft line break that disappears. Inside GB mode the
// input is read strictly in two-byte units, each a GB code, until the unit
// "~}"; a unit out of range ends the program.
//
// plainFilter reads one byte at a time. filter gives the same bytes faster:
// a block loop (blocks.cpp) converts what it can in blocks of 64 bytes and
// hands every other byte to the same one-byte step.
#include "hzsyntax.h"
#include "loops.h"
#include "step.h"

namespace hzdecode {

void decodeByte(bool *gbMode, int c, ByteIn *in, ByteOut *out)
{
    if (*gbMode) {
        int c2 = getByte(in);
        if (c2 < 0 && readFailed(in))
            return;  // the rest of the unit was never read
        if (!gbUnit(c, c2))
            GBrange(c, c2);  // reports the unit and ends the program
        if (gbModeEnd(c, c2)) {
            *gbMode = false;
        } else {
            writeCharOf(encoding, c, c2, out);
        }
    } else if (c >= 0x80) {
        putMessage(&stdErr, "unexpected non-ASCII char: %2x\n", c);
    } else if (c == '~') {
        int c2 = getByte(in);
        if (c2 < 0 && readFailed(in))
            return;  // the rest of the escape was never read
        switch (escapeAfterTilde(c2)) {
        case ESCAPE_TILDE:
            putByte(out, '~');
            break;
        case ESCAPE_GB_MODE:
            *gbMode = true;
            break;
        case ESCAPE_SOFT_BREAK:
            break;
        case ESCAPE_UNKNOWN:
            putMessage(&stdErr, "unexpected escape sequence: ~%c\n", c2);
            putByte(out, '~');
            ungetByte(in, c2);  // read again as ordinary input
            break;
        }
    } else {
        putByte(out, LF2CR && c == '\n' ? '\r' : c);
    }
}

void plainFilter(ByteIn *in, ByteOut *out)
{
    plainLoop<DecodeLoop>(in, out);
}

void filter(ByteIn *in, ByteOut *out)
{
    runBest(filterWith, plainFilter, in, out);
}

}  // namespace hzdecode
