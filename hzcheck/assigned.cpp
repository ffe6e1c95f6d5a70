// The GB codes that have a character in GB 2312, from the table that
// gen-assigned.sh writes with iconv's GB2312 converter.
#include "hzcheck.h"

namespace hzcheck {

const unsigned char assignedCodes[94][12] = {
#include "assigned.inc"
};

namespace {

bool rowFull(int row)
{
    for (int cell = 0x21; cell <= 0x7E; cell++)
        if (!gbAssigned(row, cell))
            return false;
    return true;
}

}  // namespace

void fullRows(int first[FULL_ROW_RUNS], int last[FULL_ROW_RUNS])
{
    int length[FULL_ROW_RUNS];
    for (int i = 0; i < FULL_ROW_RUNS; i++) {
        first[i] = last[i] = 0;
        length[i] = 0;
    }
    for (int row = 0x21; row <= 0x7E; row++) {
        if (!rowFull(row))
            continue;
        int end = row;
        while (end < 0x7E && rowFull(end + 1))
            end++;
        // Into its place by length, the shorter ones moving down.
        int n = end - row + 1, i = FULL_ROW_RUNS;
        while (i > 0 && n > length[i - 1])
            i--;
        for (int j = FULL_ROW_RUNS - 1; j > i; j--) {
            first[j] = first[j - 1];
            last[j] = last[j - 1];
            length[j] = length[j - 1];
        }
        if (i < FULL_ROW_RUNS) {
            first[i] = row;
            last[i] = end;
            length[i] = n;
        }
        row = end;
    }
    for (int i = 1; i < FULL_ROW_RUNS; i++) {
        if (length[i] == 0) {
            first[i] = first[0];
            last[i] = last[0];
        }
    }
}

}  // namespace hzcheck
