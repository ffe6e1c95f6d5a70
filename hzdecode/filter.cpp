// The HZ reader. Outside GB mode ASCII passes, "~~" is a tilde, "~{" enters
// GB mode and "~\n" is a soft line break that disappears. Inside GB mode the
// input is read strictly in two-byte units, each a GB code, until the unit
// "~}"; a unit out of range ends the program.
#include "gbcode.h"
#include "hzdecode.h"

void plainFilter(ByteIn *in, ByteOut *out)
{
    bool gbMode = false;

    for (int c; (c = getByte(in)) >= 0;) {
        if (gbMode) {
            int c2 = getByte(in);
            GBrange(c, c2);
            if (c == '~' && c2 == '}') {
                gbMode = false;
            } else {
                int b1, b2;
                gb2local(c, c2, &b1, &b2);
                putByte(out, b1);
                putByte(out, b2);
            }
        } else if (c >= 0x80) {
            putMessage(&stdErr, "unexpected non-ASCII char: %2x\n", c);
        } else if (c == '~') {
            int c2 = getByte(in);
            if (c2 == '~') {
                putByte(out, '~');
            } else if (c2 == '{') {
                gbMode = true;
            } else if (c2 != '\n') {
                putMessage(&stdErr, "unexpected escape sequence: ~%c\n", c2);
                putByte(out, '~');
                ungetByte(in, c2);  // read again as ordinary input
            }
        } else {
            putByte(out, LF2CR && c == '\n' ? '\r' : c);
        }
    }
}

// The conversion the program runs. It is the plain loop for now; faster
// paths for long runs go here, with plainFilter as their reference.
void filter(ByteIn *in, ByteOut *out)
{
    plainFilter(in, out);
}
