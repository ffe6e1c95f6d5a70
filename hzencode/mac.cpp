// The input step of hzenc-mac: a character of SGB is a lead byte 0x81..0xAF
// and a trail byte 0x40..0x7E or 0x80..0xFC. Lead bytes 0xF0..0xFC begin
// user-defined codes, which have no GB code; the other high bytes are
// single-byte characters without one.
#include "gbcode.h"
#include "hzencode.h"

static bool isSGBTrail(int b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

int readChar(int c, ByteIn *in, int *row, int *cell)
{
    if ((c >= 0x81 && c <= 0xAF) || (c >= 0xF0 && c <= 0xFC)) {
        int trail = getByte(in);
        if (isSGBTrail(trail)) {
            if (c <= 0xAF) {
                mac2gb(c, trail, row, cell);
                return 1;
            }
            putMessage(&stdErr, "ignored user defined SGB code: %2x%2x\n", c, trail);
            return 0;
        }
        ungetByte(in, trail);
    }
    putMessage(&stdErr, "ignored non-Ascii character: %2x\n", c);
    return 0;
}

void charTable(unsigned short *table)
{
    for (int lead = 0x81; lead <= 0xAF; lead++) {
        for (int trail = 0; trail <= 0xFF; trail++) {
            if (isSGBTrail(trail)) {
                int row, cell;
                mac2gb(lead, trail, &row, &cell);
                table[lead << 8 | trail] = (unsigned short)(row << 8 | cell);
            }
        }
    }
}
