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

}  // namespace hzcheck

#endif
