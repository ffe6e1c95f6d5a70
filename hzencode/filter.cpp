// The HZ encoding loop. ASCII goes out as it is (a tilde doubled), each
// Chinese character as its GB code inside "~{" .. "~}". Under line-length
// control a soft line break ("~\n", a break an HZ reader drops) is written
// whenever the line would otherwise grow past MAXLEN bytes.
//
// plainFilter reads one byte at a time. filter gives the same bytes faster:
// a block loop (blocks.cpp) converts what it can in blocks of 64 bytes and
// hands every other byte to the same one-byte step.
#include "loops.h"
#include "step.h"

namespace hzencode {

// Maps the valid pair lead, trail to its GB code and returns 1, or reports
// both bytes as dropped and returns 0 when that code would read as "~}".
static int takeChar(int lead, int trail, int *row, int *cell)
{
    encoding->toGb(lead, trail, row, cell);
    if (!readsAsClose(*row, *cell))
        return 1;
    putMessage(&stdErr, "ignored non-Ascii character: %2x\n", lead);
    putMessage(&stdErr, "ignored non-Ascii character: %2x\n", trail);
    return 0;
}

// The input step for a byte c 0x80..0xFF just read. When c and the byte
// after it form a valid character, stores its GB code and returns 1.
// Otherwise reports what it drops on standard error, puts back any byte it
// does not drop, and returns 0. When the input ends because a read failed,
// a lead whose trail was never read is not judged: the failure is reported
// instead.
static int readChar(int c, ByteIn *in, int *row, int *cell)
{
    const Encoding *enc = encoding;
    const bool lead = inRange(c, enc->lead);
    if (lead || inRange(c, enc->userDefined)) {
        int trail = getByte(in);
        if (inRange(trail, enc->trail) || inRange(trail, enc->trail2)) {
            if (lead)
                return takeChar(c, trail, row, cell);
            putMessage(&stdErr, "ignored user defined SGB code: %2x%2x\n", c, trail);
            return 0;
        }
        if (trail < 0 && readFailed(in))
            return 0;
        ungetByte(in, trail);
    }
    putMessage(&stdErr, "ignored non-Ascii character: %2x\n", c);
    return 0;
}

void encodeByte(Encoder *e, int c, ByteIn *in, ByteOut *out)
{
    if (c < 0x80) {
        if (e->gbMode) {
            putString(out, "~}");
            e->column += 2;
            e->gbMode = false;
        }
        if (termStyle && textBreakDue(MAXLEN, e->column, c)) {
            putString(out, "~\n");
            e->column = 0;
        }
        if (CR2LF && c == '\r')
            c = '\n';
        putByte(out, c);
        e->column++;
        if (c == '\n') {
            e->column = 0;
        } else if (c == '~') {
            putByte(out, '~');
            e->column++;
        }
        return;
    }

    int row, cell;
    if (!readChar(c, in, &row, &cell))
        return;  // dropped and reported: mode and column stay as they were
    if (termStyle && charBreakDue(MAXLEN, e->column, e->gbMode)) {
        putString(out, e->gbMode ? "~}~\n" : "~\n");
        e->gbMode = false;
        e->column = 0;
    }
    if (!e->gbMode) {
        putString(out, "~{");
        e->column += 2;
        e->gbMode = true;
    }
    putByte(out, row);
    putByte(out, cell);
    e->column += 2;
}

void encodeEnd(const Encoder *e, ByteOut *out)
{
    if (e->gbMode)
        putString(out, "~}");
}

void plainFilter(ByteIn *in, ByteOut *out)
{
    plainLoop<EncodeLoop>(in, out);
}

void filter(ByteIn *in, ByteOut *out)
{
    runBest(filterWith, plainFilter, in, out);
}

}  // namespace hzencode
