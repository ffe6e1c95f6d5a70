// The command line of hzcheck, which follows the GNU conventions for
// options, and the files it checks in turn.
#include "hzcheck.h"

#include <cerrno>
#include <climits>
#include <cstring>

#ifndef HZ_VERSION
#define HZ_VERSION "unknown"
#endif

namespace hzcheck {

namespace {

const char *progname = "hzcheck";

const int STATUS_ERRORS = 1;
const int STATUS_TROUBLE = 2;

[[noreturn]] void usageError()
{
    putMessage(&stdErr, "usage: %s [-r] [-m N] [FILE...]\n", progname);
    endProgram(STATUS_TROUBLE);
}

[[noreturn]] void help()
{
    putMessage(&stdOut, "usage: %s [-r] [-m N] [FILE...]\n", progname);
    putString(&stdOut,
              "Report every damaged spot of HZ files (standard input when none is named,\n"
              "or for \"-\") as FILE:LINE:COLUMN: error: ... or ...: warning: ..., and\n"
              "a line with the counts for each file in which anything was found.\n"
              "\n"
              "  -r, --repair         write the input to standard output, repaired so that\n"
              "                       hzdec-dos and hzdec-mac read it without a message\n"
              "  -m, --max-lines=N    list at most N reports per file (default 50) and only\n"
              "                       count the rest\n"
              "      --help           show this help and exit\n"
              "      --version        show the version and exit\n"
              "\n"
              "Exit status: 0 if no error was found (warnings alone do not count), 1 if\n"
              "one was, 2 if a file could not be read or the command line is wrong.\n");
    endProgram(0);
}

[[noreturn]] void version()
{
    putString(&stdOut, "hzcheck (hzfilters) " HZ_VERSION "\n");
    endProgram(0);
}

// The count of -m: decimal digits only; a count too large to hold is as
// good as no limit.
void setMaxLines(const char *s)
{
    if (*s == '\0' || s[strspn(s, "0123456789")] != '\0') {
        putMessage(&stdErr, "not a number for -m: \"%s\"\n", s);
        usageError();
    }
    unsigned long long n = 0;
    for (const char *d = s; *d; d++) {
        unsigned digit = (unsigned)(*d - '0');
        n = n > (ULLONG_MAX - digit) / 10 ? ULLONG_MAX : n * 10 + digit;
    }
    MAXLINES = n;
}

// The option -m (or --max-lines), argument i, with its number attached
// ("-m10", "--max-lines=10") or, when attached is null, in the next
// argument. Returns the index of the last argument it used.
int maxLinesOption(const char *option, const char *attached, int argc, char **argv, int i)
{
    if (attached) {
        setMaxLines(attached);
        return i;
    }
    if (i + 1 >= argc) {
        putMessage(&stdErr, "option %s needs a number\n", option);
        usageError();
    }
    setMaxLines(argv[i + 1]);
    return i + 1;
}

// A long option, or the start of one ("--max" for "--max-lines": no two
// begin with the same letter); its value after "=" or in the next argument.
// Returns the index of the last argument it used.
int longOption(int argc, char **argv, int i)
{
    static const char *const names[] = {"repair", "max-lines", "help", "version"};
    const char *arg = argv[i] + 2;
    const char *eq = strchr(arg, '=');
    size_t len = eq ? (size_t)(eq - arg) : strlen(arg);
    int found = -1;
    for (int n = 0; n < 4 && found < 0; n++)
        if (len > 0 && len <= strlen(names[n]) && strncmp(arg, names[n], len) == 0)
            found = n;
    if (found < 0) {
        putMessage(&stdErr, "unknown option: %s\n", argv[i]);
        usageError();
    }
    if (found != 1 && eq) {
        putMessage(&stdErr, "option --%s takes no value\n", names[found]);
        usageError();
    }
    switch (found) {
    case 0:
        REPAIR = 1;
        return i;
    case 1:
        return maxLinesOption("--max-lines", eq ? eq + 1 : nullptr, argc, argv, i);
    case 2:
        help();
    default:
        version();
    }
}

// A group of short options such as "-rm10" or "-r -m 10". Returns the
// index of the last argument it used.
int shortOptions(int argc, char **argv, int i)
{
    for (const char *o = argv[i] + 1; *o; o++) {
        switch (*o) {
        case 'r':
            REPAIR = 1;
            break;
        case 'm':
            return maxLinesOption("-m", o[1] != '\0' ? o + 1 : nullptr, argc, argv, i);
        default:
            putMessage(&stdErr, "unknown option: -%c\n", *o);
            usageError();
        }
    }
    return i;
}

// The status a file's check adds: a failed read (reported here, after the
// reports on what was read) or an error found.
int statusAfter(const char *name, const Counts &n)
{
    int err = takeReadError(&stdIn);
    if (err != 0) {
        putMessage(&stdErr, "%s: read error: %s\n", name, strerror(err));
        return STATUS_TROUBLE;
    }
    return n.errors > 0 ? STATUS_ERRORS : 0;
}

// Checks one file ("-": standard input, whose descriptor is fd) and returns
// the status it adds.
int checkFile(const char *name, int fd)
{
    if (strcmp(name, "-") == 0)
        return statusAfter(name, check(name, &stdIn, &stdOut));
    if (!openFile(&stdIn, name)) {
        putMessage(&stdErr, "%s: cannot read: %s\n", name, strerror(errno));
        return STATUS_TROUBLE;
    }
    int status = statusAfter(name, check(name, &stdIn, &stdOut));
    closeFile(&stdIn, fd);
    return status;
}

}  // namespace

int readOptions(int argc, char **argv)
{
    if (argc > 0 && argv[0] != nullptr)
        progname = argv[0];
    // Options wherever they stand before "--"; the file names are gathered
    // at the front of argv, as getopt does.
    bool optionsEnd = false;
    int files = 0;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (optionsEnd || arg[0] != '-' || arg[1] == '\0') {
            argv[++files] = argv[i];
        } else if (arg[1] != '-') {
            i = shortOptions(argc, argv, i);
        } else if (arg[2] == '\0') {
            optionsEnd = true;
        } else {
            i = longOption(argc, argv, i);
        }
    }
    return files;
}

int checkFiles(int files, char **argv)
{
    const int stdinFd = stdIn.fd;
    if (files == 0)
        return checkFile("-", stdinFd);
    int status = 0;
    for (int f = 1; f <= files; f++) {
        int s = checkFile(argv[f], stdinFd);
        status = s > status ? s : status;
    }
    return status;
}

}  // namespace hzcheck
