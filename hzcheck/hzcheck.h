// hzcheck: finds every spot of an HZ file that the decoders would stop at,
// warn about or read as the wrong text, reports each with its line and
// column, and repairs them so that hzdec-dos and hzdec-mac read the whole
// file without a message. What the decoders accept is hzdecode/hzsyntax.h.
#ifndef HZCHECK_HZCHECK_H
#define HZCHECK_HZCHECK_H

#include "bytestream.h"
#include "kernels/kernels.h"

namespace hzcheck {

// Settings, written by readOptions before the files are checked.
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
// goes to out, repaired. check runs the block loop of the best kernel of
// this processor, checkWith that of kernel k (one this build holds), and
// plainCheck one byte at a time: the reference that the block loops must
// match in every byte written and every report.
Counts check(const char *name, ByteIn *in, ByteOut *out);
Counts checkWith(kernels::Kernel k, const char *name, ByteIn *in, ByteOut *out);
Counts plainCheck(const char *name, ByteIn *in, ByteOut *out);

// Reads the command line into the settings and gathers the file names at
// argv[1..n], returning n. A usage error ends the program with status 2,
// after its message and the usage line; --help and --version end it with
// status 0.
int readOptions(int argc, char **argv);

// Checks the files argv[1..files] in turn ("-", or no file at all:
// standard input) and returns the status: 2 if one could not be read, else
// 1 if an error was found, else 0.
int checkFiles(int files, char **argv);

// The GB codes that have a character: bit k % 8 of byte k / 8 of entry
// row - 0x21 is the code (row, 0x21 + k). Made by gen-assigned.sh.
extern const unsigned char assignedCodes[94][12];

// Whether GB 2312 has a character at the GB code (row, cell); false for
// anything out of range.
inline bool gbAssigned(int row, int cell)
{
    unsigned r = (unsigned)(row - 0x21), k = (unsigned)(cell - 0x21);
    return r < 94 && k < 94 && (assignedCodes[r][k >> 3] >> (k & 7) & 1);
}

// The runs of rows that have a character in every cell, longest first:
// FULL_ROW_RUNS of them, each given as its first and last row. Where there
// are fewer, the last entries repeat the first one; where there are none,
// all are the row 0x00, which no GB code has.
const int FULL_ROW_RUNS = 4;
void fullRows(int first[FULL_ROW_RUNS], int last[FULL_ROW_RUNS]);

}  // namespace hzcheck

#endif
