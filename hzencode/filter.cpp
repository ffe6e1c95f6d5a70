// The HZ encoding loop. ASCII goes out as it is (a tilde doubled), each
// Chinese character as its GB code inside "~{" .. "~}". Under line-length
// control a soft line break ("~\n", a break an HZ reader drops) is written
// whenever the line would otherwise grow past MAXLEN bytes.
//
// plainFilter reads one byte at a time. filter gives the same bytes faster:
// it copies long runs of plain ASCII and of valid characters in bulk and
// hands every other byte to the same one-byte step as plainFilter.
#include "bytescan.h"
#include "hzencode.h"

#include <cstring>

namespace {

struct Encoder {
    bool gbMode;
    // Bytes written since the last line feed or soft break. It only matters
    // under -t, where it stays below MAXLEN + 2; 64 bits keep it from
    // overflowing on a line of any length either way.
    long long column;
};

// One turn of the loop, for the byte c just read.
void encodeByte(Encoder *e, int c, ByteIn *in, ByteOut *out)
{
    if (c < 0x80) {
        if (e->gbMode) {
            putString(out, "~}");
            e->column += 2;
            e->gbMode = false;
        }
        if (termStyle && (e->column > MAXLEN - 2 || (e->column > MAXLEN - 3 && c == '~'))) {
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
    if (termStyle) {
        if (e->gbMode && e->column > MAXLEN - 5) {
            putString(out, "~}~\n");
            e->gbMode = false;
            e->column = 0;
        } else if (!e->gbMode && e->column > MAXLEN - 7) {
            putString(out, "~\n");
            e->column = 0;
        }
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

}  // namespace

void plainFilter(ByteIn *in, ByteOut *out)
{
    Encoder e = {false, 0};
    for (int c; (c = getByte(in)) >= 0;)
        encodeByte(&e, c, in, out);
    encodeEnd(&e, out);
}

#ifndef HZ_PLAIN_LOOP
namespace {

// The GB code (row << 8 | cell) of every valid character, by lead << 8 |
// trail, 0 for a pair that is not one; built from the program's input step.
unsigned short gbCode[0x10000];
// Set when the valid characters are exactly the pairs of bytes 0xA1..0xFE,
// each mapped by clearing its high bit (8-bit GB): a run of them is then
// converted 16 bytes at a time.
bool highBitPairs;

void buildTables()
{
    charTable(gbCode);
    highBitPairs = true;
    for (unsigned pair = 0x8000; pair <= 0xFFFF && highBitPairs; pair++) {
        unsigned lead = pair >> 8, trail = pair & 0xFF;
        bool inSquare = lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE;
        highBitPairs = gbCode[pair] == (inSquare ? (pair ^ 0x8080) : 0);
    }
}

// Copies a run of ASCII bytes that need nothing but copying: no tilde, no
// carriage return under -n, and under -t no line feed and no byte past the
// point where a soft break may be due.
void copyText(Encoder *e, ByteIn *in, ByteOut *out)
{
    size_t n = bulkLength(in, out);
    if (n == 0)
        return;
    if (termStyle) {
        // A byte other than a tilde or a line feed needs no break while the
        // column is at most MAXLEN - 2.
        long long budget = MAXLEN - 1 - e->column;
        if (budget <= 0)
            return;
        if ((unsigned long long)budget < n)
            n = (size_t)budget;
    }
    const unsigned char *p = inNext(in);
    unsigned char stop = termStyle ? '\n' : CR2LF ? '\r' : '~';
    size_t k = copySpan(p, n, outNext(out), 0x00, 0x7F, '~', stop, 0);
    if (termStyle && CR2LF) {
        const void *cr = memchr(p, '\r', k);
        if (cr != nullptr)
            k = (size_t)(static_cast<const unsigned char *>(cr) - p);
    }
    bulkDone(in, out, k);
    e->column += (long long)k;
}

// Converts a run of valid characters while GB mode is on, up to the first
// byte that is not part of one and, under -t, up to the character before
// which a soft break may be due.
void copyChars(Encoder *e, ByteIn *in, ByteOut *out)
{
    size_t n = bulkLength(in, out);
    if (n < 2)
        return;
    if (termStyle) {
        // A character needs no break while the column is at most MAXLEN - 5.
        long long chars = (MAXLEN - 5 - e->column) / 2 + 1;
        if (e->column > MAXLEN - 5)
            return;
        if ((unsigned long long)chars * 2 < n)
            n = (size_t)chars * 2;
    }
    const unsigned char *p = inNext(in);
    unsigned char *o = outNext(out);
    size_t k;
    if (highBitPairs) {
        k = copySpan(p, n, o, 0xA1, 0xFE, 0xFF, 0xFF, 0x80) & ~(size_t)1;
    } else {
        for (k = 0; k + 1 < n; k += 2) {
            unsigned code = gbCode[p[k] << 8 | p[k + 1]];
            if (code == 0)
                break;
            o[k] = (unsigned char)(code >> 8);
            o[k + 1] = (unsigned char)code;
        }
    }
    bulkDone(in, out, k);
    e->column += (long long)k;
}

}  // namespace
#endif

void filter(ByteIn *in, ByteOut *out)
{
#ifdef HZ_PLAIN_LOOP
    plainFilter(in, out);
#else
    buildTables();
    Encoder e = {false, 0};
    for (;;) {
        if (e.gbMode)
            copyChars(&e, in, out);
        else
            copyText(&e, in, out);
        int c = getByte(in);
        if (c < 0)
            break;
        encodeByte(&e, c, in, out);
    }
    encodeEnd(&e, out);
#endif
}
