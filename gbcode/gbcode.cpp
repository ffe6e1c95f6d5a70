// The range check on GB codes.
#include "gbcode.h"

#include "bytestream.h"

void GBrange(int row, int cell)
{
    if (!gbByte(row) || !gbByte(cell)) {
        putMessage(&stdErr, "GB code out of range: %c%c (hex: %2x%2x)\n", row, cell, row, cell);
        endProgram(1);
    }
}
