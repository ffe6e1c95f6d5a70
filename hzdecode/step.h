// The one-byte step of the HZ reader, which the block loops hand every byte
// they do not take.
#ifndef HZDECODE_STEP_H
#define HZDECODE_STEP_H

#include "hzdecode.h"
#include "hzsyntax.h"

namespace hzdecode {

// One turn of the loop, for the byte c just read.
inline void decodeByte(bool *gbMode, int c, ByteIn *in, ByteOut *out)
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

// The parts of the HZ reader's loop, for the loops of loops.h: its state is
// GB mode.
struct DecodeLoop {
    typedef bool State;
    static bool start()
    {
        return false;
    }
    static void step(bool *gbMode, int c, ByteIn *in, ByteOut *out)
    {
        decodeByte(gbMode, c, in, out);
    }
    // The block loop (blocks.cpp): converts as much as it can in blocks of
    // BLOCK bytes, as long as the input buffer holds two blocks and the
    // output buffer has room for what they may give.
    template <class K>
    static void blocks(bool *gbMode, ByteIn *in, ByteOut *out);
    static void end(bool *, ByteIn *, ByteOut *)
    {
    }
};

}  // namespace hzdecode

#endif
