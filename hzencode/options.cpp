// The command line of hzenc-dos and hzenc-mac: -n and -t[maximum-line-length].
#include "hzencode.h"

#include <climits>

namespace hzencode {

const Encoding *encoding = nullptr;
int CR2LF = 0;
int termStyle = 0;
int MAXLEN = 77;
const int MINLEN = 7;
const char *progname = "hzenc";

void warning()
{
    putMessage(&stdErr, "usage: %s [-n] [-t[maximum-line-length]] < foo > foo.hz\n", progname);
    endProgram(1);
}

static bool isScanSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal int as the "%d" scan does: white space skipped, an
// optional sign, then digits; what follows the digits is ignored. Fails when
// there are no digits or the number does not fit in an int.
static bool scanInt(const char *s, int *value)
{
    while (isScanSpace(*s))
        s++;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        s++;
    if (*s < '0' || *s > '9')
        return false;
    long long v = 0;
    const long long limit = negative ? -(long long)INT_MIN : INT_MAX;
    for (; *s >= '0' && *s <= '9'; s++) {
        v = v * 10 + (*s - '0');
        if (v > limit)
            return false;
    }
    *value = (int)(negative ? -v : v);
    return true;
}

void readOptions(int argc, char **argv)
{
    CR2LF = 0;
    termStyle = 0;
    MAXLEN = 77;
    if (argc > 0 && argv[0] != nullptr)
        progname = argv[0];
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (arg[0] != '-')
            warning();
        switch (arg[1]) {
        case 'n':
            CR2LF = 1;
            break;
        case 't':
            termStyle = 1;
            if (arg[2] != '\0') {
                int n;
                if (!scanInt(arg + 2, &n))
                    warning();
                if (n >= MINLEN)
                    MAXLEN = n;
            }
            break;
        default:
            warning();
        }
    }
}

}  // namespace hzencode
