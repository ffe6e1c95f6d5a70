// The GB codes that have a character in GB 2312, from the table that
// gen-assigned.sh writes with iconv's GB2312 converter.
#include "hzcheck.h"
#include "hzsyntax.h"

namespace {

const int CODES = 94;  // rows, and cells in a row: 0x21..0x7E

// Bit k % 8 of byte k / 8 of entry r - 0x21: the code (r, 0x21 + k).
const unsigned char assigned[CODES][12] = {
#include "assigned.inc"
};

bool rowFull(int row)
{
    for (int cell = 0x21; cell <= 0x7E; cell++)
        if (!gbAssigned(row, cell))
            return false;
    return true;
}

}  // namespace

bool gbAssigned(int row, int cell)
{
    if (!gbUnit(row, cell))
        return false;
    int k = cell - 0x21;
    return assigned[row - 0x21][k >> 3] >> (k & 7) & 1;
}

void fullRows(int which, int *first, int *last)
{
    // The two longest runs, found once.
    static int runs[2][2];
    static bool found = false;
    if (!found) {
        found = true;
        int length[2] = {0, 0};
        for (int row = 0x21; row <= 0x7E;) {
            if (!rowFull(row)) {
                row++;
                continue;
            }
            int end = row;
            while (end + 1 <= 0x7E && rowFull(end + 1))
                end++;
            int n = end - row + 1;
            int slot = n > length[0] ? 0 : n > length[1] ? 1 : 2;
            if (slot == 0) {
                length[1] = length[0];
                runs[1][0] = runs[0][0];
                runs[1][1] = runs[0][1];
            }
            if (slot < 2) {
                length[slot] = n;
                runs[slot][0] = row;
                runs[slot][1] = end;
            }
            row = end + 1;
        }
        // No second run: the first one again.
        if (length[1] == 0) {
            runs[1][0] = runs[0][0];
            runs[1][1] = runs[0][1];
        }
    }
    *first = runs[which][0];
    *last = runs[which][1];
}
