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

void encodeByte(Encoder *e, int c, ByteIn *in, ByteOut *out)
{
    const bool first = e->atStart;
    e->atStart = false;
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
    const int got = first && encoding->readFirstChar ? encoding->readFirstChar(c, in, &row, &cell)
                                                     : readCharOf(encoding, c, in, &row, &cell);
    if (!got)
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
