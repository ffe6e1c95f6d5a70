// The state of the encoding loop, its one-byte step and the rules that both
// the step and the block loops follow, each written once here.
#ifndef HZENCODE_STEP_H
#define HZENCODE_STEP_H

#include "encoding.h"
#include "hzencode.h"

namespace hzencode {

struct Encoder {
    bool gbMode;
    // Bytes written since the last line feed or soft break. It only matters
    // under -t, where it stays below MAXLEN + 2; 64 bits keep it from
    // overflowing on a line of any length either way.
    long long column;
    // No byte has been read yet: the next is the first of the input, which
    // the encoding's readFirstChar reads where it has one.
    bool atStart;
};

// Under -t, the number of ASCII bytes other than a tilde that still fit on
// the line: a soft break is due before such a byte (a line feed included)
// when this is 0 or less, and before a tilde, which goes out as "~~", when
// it is 1 or less.
inline long long textRoom(long long maxLen, long long column)
{
    return maxLen - 1 - column;
}

inline bool textBreakDue(long long maxLen, long long column, int c)
{
    return textRoom(maxLen, column) < (c == '~' ? 2 : 1);
}

// Under -t, whether a character needs a soft break first: inside a run it
// must leave room for itself and "~}", outside one for "~{" as well.
inline bool charBreakDue(long long maxLen, long long column, bool gbMode)
{
    return column > maxLen - (gbMode ? 5 : 7);
}

// Under -t, the number of characters that a run in GB mode at column still
// takes before a soft break is due.
inline long long charRoom(long long maxLen, long long column)
{
    return charBreakDue(maxLen, column, true) ? 0 : (maxLen - 5 - column) / 2 + 1;
}

// One turn of the loop, for the byte c just read.
inline void encodeByte(Encoder *e, int c, ByteIn *in, ByteOut *out)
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

// What the loop writes at the end of the input.
void encodeEnd(const Encoder *e, ByteOut *out);

// The parts of the encoding loop, for the loops of loops.h.
struct EncodeLoop {
    typedef Encoder State;
    static Encoder start()
    {
        return Encoder{false, 0, true};
    }
    static void step(Encoder *e, int c, ByteIn *in, ByteOut *out)
    {
        encodeByte(e, c, in, out);
    }
    // The block loop (blocks.cpp): converts as much as it can in blocks of
    // BLOCK bytes, as long as the input buffer holds two blocks and the
    // output buffer has room for what they may give, and leaves the first
    // byte of the input to the step.
    template <class K>
    static void blocks(Encoder *e, ByteIn *in, ByteOut *out);
    static void end(Encoder *e, ByteIn *, ByteOut *out)
    {
        encodeEnd(e, out);
    }
};

}  // namespace hzencode

#endif
