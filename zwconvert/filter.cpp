// The ZW reader. A line is a comment line unless it begins with "zW"; a
// Chinese line is a run of two-byte units, each a GB code, a "#" unit, or a
// line feed that ends the line without a break. A Chinese line is written
// inside "~{" .. "~}"; comment lines are dropped, or copied under -c.
//
// Every tilde written outside GB mode is doubled, so that an HZ reader gives
// back the text the ZW file holds.
//
// plainFilter reads one byte at a time. filter gives the same bytes faster:
// a block loop (blocks.cpp) converts what it can in blocks of 64 bytes and
// hands every other byte to the same one-byte step.
#include "gbcode.h"
#include "loops.h"
#include "step.h"

namespace zwconvert {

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

void convertByte(ZWReader *z, int c, ByteIn *in, ByteOut *out)
{
    if (z->chineseLine) {
        z->atLineStart = false;
        int c2 = getByte(in);
        if (c == '\n') {
            // End of the line at a unit boundary: a soft break, and c2
            // begins the next line.
            ungetByte(in, c2);
            putString(out, "~}~\n");
            z->chineseLine = false;
            z->atLineStart = true;
        } else if (c == '#') {
            if (c2 == '\n') {
                putString(out, "~}\n");
                z->chineseLine = false;
                z->atLineStart = true;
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
            if (c2 < 0 && readFailed(in))
                return;  // the rest of the unit was never read
            GBrange(c, c2);
            putByte(out, c);
            putByte(out, c2);
        }
    } else if (c == '\n') {
        z->atLineStart = true;
        if (showComment)
            putByte(out, '\n');
    } else if (z->atLineStart && c == 'z') {
        z->atLineStart = false;
        int c2 = getByte(in);
        if (c2 == 'W') {
            z->chineseLine = true;
            putString(out, "~{");
        } else {
            ungetByte(in, c2);
            if (showComment)
                putByte(out, 'z');
        }
    } else {
        z->atLineStart = false;
        if (showComment)
            putText(out, c);
    }
}

void convertEnd(const ZWReader *z, const ByteIn *in, ByteOut *out)
{
    if (z->chineseLine && readFailed(in))
        putString(out, "~}");
}

void plainFilter(ByteIn *in, ByteOut *out)
{
    plainLoop<ConvertLoop>(in, out);
}

void filter(ByteIn *in, ByteOut *out)
{
    runBest(filterWith, plainFilter, in, out);
}

}  // namespace zwconvert
