// The ZW reader. A line is a comment line unless it begins with "zW"; a
// Chinese line is a run of two-byte units, each a GB code, a "#" unit, or a
// line feed that ends the line without a break. A Chinese line is written
// inside "~{" .. "~}"; comment lines are dropped, or copied under -c.
//
// Every tilde written outside GB mode is doubled, so that an HZ reader gives
// back the text the ZW file holds.
#include "gbcode.h"
#include "zwconvert.h"

// Writes one byte outside GB mode.
static void putText(ByteOut *out, int c)
{
    putByte(out, c);
    if (c == '~')
        putByte(out, '~');
}

// Leaves GB mode for the one byte c and enters it again.
static void putEscaped(ByteOut *out, int c)
{
    putString(out, "~}");
    putText(out, c);
    putString(out, "~{");
}

void plainFilter(ByteIn *in, ByteOut *out)
{
    bool chineseLine = false;
    bool atLineStart = true;

    for (int c; (c = getByte(in)) >= 0;) {
        if (chineseLine) {
            atLineStart = false;
            int c2 = getByte(in);
            if (c == '\n') {
                // End of the line at a unit boundary: a soft break, and c2
                // begins the next line.
                ungetByte(in, c2);
                putString(out, "~}~\n");
                chineseLine = false;
                atLineStart = true;
            } else if (c == '#') {
                if (c2 == '\n') {
                    putString(out, "~}\n");
                    chineseLine = false;
                    atLineStart = true;
                } else if (c2 >= 0x21 && c2 <= 0x7E) {
                    if (mapASCII) {
                        putEscaped(out, c2);
                    } else {
                        putByte(out, '#');  // the GB code 0x23 c2: its full-width form
                        putByte(out, c2);
                    }
                } else if (c2 >= 0) {
                    putEscaped(out, c2);
                }
                // A "#" as the last byte of the input writes nothing.
            } else {
                GBrange(c, c2);
                putByte(out, c);
                putByte(out, c2);
            }
        } else if (c == '\n') {
            atLineStart = true;
            if (showComment)
                putByte(out, '\n');
        } else if (atLineStart && c == 'z') {
            atLineStart = false;
            int c2 = getByte(in);
            if (c2 == 'W') {
                chineseLine = true;
                putString(out, "~{");
            } else {
                ungetByte(in, c2);
                if (showComment)
                    putByte(out, 'z');
            }
        } else {
            atLineStart = false;
            if (showComment)
                putText(out, c);
        }
    }
}

// The conversion the program runs. It is the plain loop for now; faster
// paths for long runs go here, with plainFilter as their reference.
void filter(ByteIn *in, ByteOut *out)
{
    plainFilter(in, out);
}
