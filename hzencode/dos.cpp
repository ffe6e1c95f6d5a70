// The input step of hzenc-dos: a character of 8-bit GB is a lead and a trail
// byte, each 0xA1..0xFE.
#include "gbcode.h"
#include "hzencode.h"

const CharBytes charBytes = {{0xA1, 0xFE}, {0xA1, 0xFE}, {0xA1, 0xFE}};

void mapChar(int lead, int trail, int *row, int *cell)
{
    dos2gb(lead, trail, row, cell);
}

int readChar(int c, ByteIn *in, int *row, int *cell)
{
    if (isLead(c)) {
        int trail = getByte(in);
        if (isTrail(trail))
            return takeChar(c, trail, row, cell);
        if (trail < 0 && readFailed(in))
            return 0;
        ungetByte(in, trail);
    }
    putMessage(&stdErr, "ignored non-Ascii character: %2x\n", c);
    return 0;
}
