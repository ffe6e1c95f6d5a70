// The GB codes that have a character in GB 2312, as data that
// gen-assigned.sh writes from iconv's GB2312 converter (assigned.inc):
// the codes, and the runs of rows whose every cell has a character.
#ifndef HZCHECK_ASSIGNED_H
#define HZCHECK_ASSIGNED_H

namespace hzcheck {

struct RowRun {
    int first, last;
};

// The number of runs of full rows that the block loop tests. Where GB 2312
// has fewer, the last entries repeat the first one; where it has none, all
// are the row 0x00, which no GB code has.
const int FULL_ROW_RUNS = 4;

// assignedCodes and fullRowRuns.
#include "assigned.inc"

// Whether GB 2312 has a character at the GB code (row, cell); false for
// anything out of range.
inline bool gbAssigned(int row, int cell)
{
    unsigned r = (unsigned)(row - 0x21), k = (unsigned)(cell - 0x21);
    return r < 94 && k < 94 && (assignedCodes[r][k >> 3] >> (k & 7) & 1);
}

}  // namespace hzcheck

#endif
