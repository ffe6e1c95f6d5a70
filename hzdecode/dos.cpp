// The output mapping of hzdec-dos: 8-bit GB.
#include "gbcode.h"
#include "hzdecode.h"

void gb2local(int row, int cell, int *b1, int *b2)
{
    gb2dos(row, cell, b1, b2);
}
