// The output mapping of hzdec-mac: SGB.
#include "gbcode.h"
#include "hzdecode.h"

void gb2local(int row, int cell, int *b1, int *b2)
{
    gb2mac(row, cell, b1, b2);
}
