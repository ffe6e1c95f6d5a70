// The HZ encoding loop. ASCII goes out as it is (a tilde doubled), each
// Chinese character as its GB code inside "~{" .. "~}". Under line-length
// control a soft line break ("~\n", a break an HZ reader drops) is written
// whenever the line would otherwise grow past MAXLEN bytes.
#include "hzencode.h"

void plainFilter(ByteIn *in, ByteOut *out)
{
    bool gbMode = false;
    // Bytes written since the last line feed or soft break. It only matters
    // under -t, where it stays below MAXLEN + 2; 64 bits keep it from
    // overflowing on a line of any length either way.
    long long column = 0;

    for (int c; (c = getByte(in)) >= 0;) {
        if (c < 0x80) {
            if (gbMode) {
                putString(out, "~}");
                column += 2;
                gbMode = false;
            }
            if (termStyle && (column > MAXLEN - 2 || (column > MAXLEN - 3 && c == '~'))) {
                putString(out, "~\n");
                column = 0;
            }
            if (CR2LF && c == '\r')
                c = '\n';
            putByte(out, c);
            column++;
            if (c == '\n') {
                column = 0;
            } else if (c == '~') {
                putByte(out, '~');
                column++;
            }
            continue;
        }

        int row, cell;
        if (!readChar(c, in, &row, &cell))
            continue;  // dropped and reported: mode and column stay as they were
        if (termStyle) {
            if (gbMode && column > MAXLEN - 5) {
                putString(out, "~}~\n");
                gbMode = false;
                column = 0;
            } else if (!gbMode && column > MAXLEN - 7) {
                putString(out, "~\n");
                column = 0;
            }
        }
        if (!gbMode) {
            putString(out, "~{");
            column += 2;
            gbMode = true;
        }
        putByte(out, row);
        putByte(out, cell);
        column += 2;
    }
    if (gbMode)
        putString(out, "~}");
}

// The conversion the program runs. It is the plain loop for now; faster
// paths for long runs go here, with plainFilter as their reference.
void filter(ByteIn *in, ByteOut *out)
{
    plainFilter(in, out);
}
