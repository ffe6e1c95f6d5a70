// The HZ reader. Outside GB mode ASCII passes, "~~" is a tilde, "~{" enters
// GB mode and "~\n" is a soft line break that disappears. Inside GB mode the
// input is read strictly in two-byte units, each a GB code, until the unit
// "~}"; a unit out of range ends the program.
//
// plainFilter reads one byte at a time. filter gives the same bytes faster:
// it copies long runs of ASCII and of GB codes in bulk and hands every other
// byte to the same one-byte step as plainFilter.
#include "bytescan.h"
#include "gbcode.h"
#include "hzdecode.h"

namespace {

// One turn of the loop, for the byte c just read.
void decodeByte(bool *gbMode, int c, ByteIn *in, ByteOut *out)
{
    if (*gbMode) {
        int c2 = getByte(in);
        GBrange(c, c2);
        if (c == '~' && c2 == '}') {
            *gbMode = false;
        } else {
            int b1, b2;
            gb2local(c, c2, &b1, &b2);
            putByte(out, b1);
            putByte(out, b2);
        }
    } else if (c >= 0x80) {
        putMessage(&stdErr, "unexpected non-ASCII char: %2x\n", c);
    } else if (c == '~') {
        int c2 = getByte(in);
        if (c2 == '~') {
            putByte(out, '~');
        } else if (c2 == '{') {
            *gbMode = true;
        } else if (c2 != '\n') {
            putMessage(&stdErr, "unexpected escape sequence: ~%c\n", c2);
            putByte(out, '~');
            ungetByte(in, c2);  // read again as ordinary input
        }
    } else {
        putByte(out, LF2CR && c == '\n' ? '\r' : c);
    }
}

}  // namespace

void plainFilter(ByteIn *in, ByteOut *out)
{
    bool gbMode = false;
    for (int c; (c = getByte(in)) >= 0;)
        decodeByte(&gbMode, c, in, out);
}

#ifndef HZ_PLAIN_LOOP
namespace {

const int CODES = 94;  // rows, and cells in a row: 0x21..0x7E

// The two output bytes (first << 8 | second) of every GB code, by
// (row - 0x21) * 94 + cell - 0x21; built from the program's mapping.
unsigned short localCode[CODES * CODES];
// Set when the mapping just sets the high bit of both bytes (8-bit GB): a
// run of codes is then converted 16 bytes at a time.
bool highBitPairs;

void buildTables()
{
    highBitPairs = true;
    for (int row = 0x21; row <= 0x7E; row++) {
        for (int cell = 0x21; cell <= 0x7E; cell++) {
            int b1, b2;
            gb2local(row, cell, &b1, &b2);
            unsigned code = (unsigned)(b1 & 0xFF) << 8 | (unsigned)(b2 & 0xFF);
            localCode[(row - 0x21) * CODES + cell - 0x21] = (unsigned short)code;
            highBitPairs = highBitPairs && code == ((unsigned)row << 8 | (unsigned)cell | 0x8080);
        }
    }
}

// Copies a run of ASCII outside GB mode up to the next tilde, high byte,
// or, under -n, line feed.
void copyText(ByteIn *in, ByteOut *out)
{
    size_t n = bulkLength(in, out);
    if (n == 0)
        return;
    size_t k = copySpan(inNext(in), n, outNext(out), 0x00, 0x7F, '~', LF2CR ? '\n' : '~', 0);
    bulkDone(in, out, k);
}

// Maps a run of whole units inside GB mode, each a GB code whose row is not
// a tilde (so that "~}" and every unit out of range go to the one-byte step).
void copyUnits(ByteIn *in, ByteOut *out)
{
    size_t n = bulkLength(in, out);
    if (n < 2)
        return;
    const unsigned char *p = inNext(in);
    unsigned char *o = outNext(out);
    size_t k;
    if (highBitPairs) {
        k = copySpan(p, n, o, 0x21, 0x7D, 0x7E, 0x7E, 0x80) & ~(size_t)1;
    } else {
        for (k = 0; k + 1 < n; k += 2) {
            unsigned row = p[k] - 0x21u, cell = p[k + 1] - 0x21u;
            if (row >= CODES - 1 || cell >= CODES)
                break;
            unsigned code = localCode[row * CODES + cell];
            o[k] = (unsigned char)(code >> 8);
            o[k + 1] = (unsigned char)code;
        }
    }
    bulkDone(in, out, k);
}

}  // namespace
#endif

void filter(ByteIn *in, ByteOut *out)
{
#ifdef HZ_PLAIN_LOOP
    plainFilter(in, out);
#else
    buildTables();
    bool gbMode = false;
    for (;;) {
        if (gbMode)
            copyUnits(in, out);
        else
            copyText(in, out);
        int c = getByte(in);
        if (c < 0)
            break;
        decodeByte(&gbMode, c, in, out);
    }
#endif
}
