// The input step of hzenc-mac: a character of SGB is a lead byte 0x81..0xAF
// and a trail byte 0x40..0x7E or 0x80..0xFC. Lead bytes 0xF0..0xFC begin
// user-defined codes, which have no GB code; the other high bytes are
// single-byte characters without one.
#include "gbcode.h"
#include "hzencode.h"

const CharBytes charBytes = {{0x81, 0xAF}, {0x40, 0x7E}, {0x80, 0xFC}};

void mapChar(int lead, int trail, int *row, int *cell)
{
    mac2gb(lead, trail, row, cell);
}

int readChar(int c, ByteIn *in, int *row, int *cell)
{
    if (isLead(c) || (c >= 0xF0 && c <= 0xFC)) {
        int trail = getByte(in);
        if (isTrail(trail)) {
            if (isLead(c))
                return takeChar(c, trail, row, cell);
            putMessage(&stdErr, "ignored user defined SGB code: %2x%2x\n", c, trail);
            return 0;
        }
        if (trail < 0 && readFailed(in))
            return 0;
        ungetByte(in, trail);
    }
    putMessage(&stdErr, "ignored non-Ascii character: %2x\n", c);
    return 0;
}
