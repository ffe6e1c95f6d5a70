// The state of the check of one file and its one-byte step, which the block
// loop (blocks.cpp) hands every byte that needs a report or a repair.
#ifndef HZCHECK_CHECKER_H
#define HZCHECK_CHECKER_H

#include "assigned.h"
#include "hzcheck.h"

namespace hzcheck {

struct Checker {
    const char *name;
    ByteIn *in;
    ByteOut *out;
    bool gbMode;
    unsigned long long offset;     // of the next byte read, from 0
    unsigned long long line;       // the line of that byte, from 1
    unsigned long long lineStart;  // the offset of the line's first byte
    unsigned long long opened;     // the offset of the "~{" that began GB mode
    Counts counts;
};

// Reads the next byte, or -1 at the end.
inline int next(Checker *k)
{
    int c = getByte(k->in);
    if (c >= 0)
        k->offset++;
    return c;
}

// One turn of the loop, for the byte c just read.
void checkByte(Checker *k, int c);

// The state at the start of a file, and the end of it: an open run is
// closed, and the summary written.
Checker startCheck(const char *name, ByteIn *in, ByteOut *out);
Counts endCheck(Checker *k);

}  // namespace hzcheck

#endif
