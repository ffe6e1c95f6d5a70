// The GB codes that have a character in GB 2312 and the runs of rows whose
// every cell has one, which the compiler builds from the characters of
// gbcode's unicode.h, iconv's GB2312 converter.
#ifndef HZCHECK_ASSIGNED_H
#define HZCHECK_ASSIGNED_H

#include "unicode.h"

namespace hzcheck {

struct RowRun {
    int first, last;
};

// The number of runs of full rows that the block loop tests. Where GB 2312
// has fewer, the last entries repeat the first one; where it has none, all
// are the row 0x00, which no GB code has.
const int FULL_ROW_RUNS = 4;

struct AssignedTables {
    // Entry r - 0x21 is row r (0x21..0x7E): bit k % 8 of byte k / 8 is set
    // when the code (r, 0x21 + k) has a character.
    unsigned char codes[94][12];
    // The runs of rows that have a character in every cell, longest first,
    // the first of equal ones first.
    RowRun fullRows[FULL_ROW_RUNS];
};

constexpr AssignedTables buildAssigned()
{
    AssignedTables t{};
    bool full[94] = {};
    for (int r = 0; r < 94; r++) {
        full[r] = true;
        for (int k = 0; k < 94; k++) {
            if (gbCharacters[r * 94 + k] != 0)
                t.codes[r][k >> 3] = (unsigned char)(t.codes[r][k >> 3] | 1 << (k & 7));
            else
                full[r] = false;
        }
    }
    RowRun runs[94] = {};
    int n = 0;
    for (int r = 0; r < 94; r++) {
        if (!full[r] || (r > 0 && full[r - 1]))
            continue;
        int last = r;
        while (last + 1 < 94 && full[last + 1])
            last++;
        runs[n++] = {r + 0x21, last + 0x21};
    }
    bool taken[94] = {};
    for (int i = 0; i < FULL_ROW_RUNS; i++) {
        int best = -1;
        for (int j = 0; j < n; j++)
            if (!taken[j] &&
                (best < 0 || runs[j].last - runs[j].first > runs[best].last - runs[best].first))
                best = j;
        if (best >= 0) {
            taken[best] = true;
            t.fullRows[i] = runs[best];
        } else {
            t.fullRows[i] = n > 0 ? t.fullRows[0] : RowRun{0, 0};
        }
    }
    return t;
}

inline constexpr AssignedTables assigned = buildAssigned();
inline constexpr const RowRun (&fullRowRuns)[FULL_ROW_RUNS] = assigned.fullRows;

// Whether GB 2312 has a character at the GB code (row, cell); false for
// anything out of range.
inline bool gbAssigned(int row, int cell)
{
    unsigned r = (unsigned)(row - 0x21), k = (unsigned)(cell - 0x21);
    return r < 94 && k < 94 && (assigned.codes[r][k >> 3] >> (k & 7) & 1);
}

}  // namespace hzcheck

#endif
