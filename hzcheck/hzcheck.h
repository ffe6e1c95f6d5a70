// hzcheck: finds every spot of an HZ file that the decoders would stop at,
// warn about or read as the wrong text, reports each with its line and
// column, and repairs them so that hzdec-dos and hzdec-mac read the whole
// file without a message. What the decoders accept is hzdecode/hzsyntax.h.
#ifndef HZCHECK_HZCHECK_H
#define HZCHECK_HZCHECK_H

#include "bytestream.h"

// Settings, written by main before the files are checked.
extern int REPAIR;                   // -r: the repaired input goes to standard output
extern unsigned long long MAXLINES;  // -m: report lines listed per file, the rest only counted

// What the check of one file found.
struct Counts {
    unsigned long long errors;    // spots the decoders stop at, warn about or misread
    unsigned long long warnings;  // spots they pass that are suspect
    unsigned long long unlisted;  // reports past MAXLINES, counted but not written
};

// Checks the HZ read from in to its end. Each problem goes to standard error
// as "name:LINE:COLUMN: error: ..." or "...: warning: ...", and a summary line
// with the counts follows when anything was found. Under REPAIR the input
// goes to out, repaired.
Counts check(const char *name, ByteIn *in, ByteOut *out);

// The same check, one byte at a time: the reference that the fast path of
// check must match in every byte written and every report.
Counts plainCheck(const char *name, ByteIn *in, ByteOut *out);

// Whether GB 2312 has a character at the GB code (row, cell); false for
// anything out of range.
bool gbAssigned(int row, int cell);

// The first and last row of a run of rows that have a character in every
// cell: the longest run when which is 0, the second longest when it is 1.
void fullRows(int which, int *first, int *last);

#endif
