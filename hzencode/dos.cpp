// The input step of hzenc-dos: a character of 8-bit GB is a lead and a trail
// byte, each 0xA1..0xFE.
#include "gbcode.h"
#include "hzencode.h"

static bool isGBByte(int b)
{
    return b >= 0xA1 && b <= 0xFE;
}

int readChar(int c, ByteIn *in, int *row, int *cell)
{
    if (isGBByte(c)) {
        int trail = getByte(in);
        if (isGBByte(trail)) {
            dos2gb(c, trail, row, cell);
            return 1;
        }
        ungetByte(in, trail);
    }
    putMessage(&stdErr, "ignored non-Ascii character: %2x\n", c);
    return 0;
}

void charTable(unsigned short *table)
{
    for (int lead = 0x80; lead <= 0xFF; lead++) {
        for (int trail = 0; trail <= 0xFF; trail++) {
            if (isGBByte(lead) && isGBByte(trail)) {
                int row, cell;
                dos2gb(lead, trail, &row, &cell);
                table[lead << 8 | trail] = (unsigned short)(row << 8 | cell);
            }
        }
    }
}
