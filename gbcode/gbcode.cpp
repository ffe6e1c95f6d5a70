// The range check on GB codes and the SGB mappings.
#include "gbcode.h"

#include "bytestream.h"

void GBrange(int row, int cell)
{
    if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) {
        putMessage(&stdErr, "GB code out of range: %c%c (hex: %2x%2x)\n", row, cell, row, cell);
        endProgram(1);
    }
}

void mac2gb(int lead, int trail, int *row, int *cell)
{
    if (trail >= 0x9F) {
        *row = (lead - 0x81) * 2 + 0x22;
        *cell = trail - 0x9F + 0x21;
    } else {
        *row = (lead - 0x81) * 2 + 0x21;
        int t = trail > 0x7F ? trail - 1 : trail;  // odd rows skip the trail 0x7F
        *cell = t - 0x40 + 0x21;
    }
}

void gb2mac(int row, int cell, int *lead, int *trail)
{
    *lead = ((row - 0x21) >> 1) + 0x81;
    if (row % 2 != 0) {
        *trail = cell - 0x21 + 0x40;
        if (*trail >= 0x7F)
            *trail += 1;
    } else {
        *trail = cell - 0x21 + 0x9F;
    }
}
