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
#include "hzsyntax.h"

#include <cstring>

namespace {

// One turn of the loop, for the byte c just read.
void decodeByte(bool *gbMode, int c, ByteIn *in, ByteOut *out)
{
    if (*gbMode) {
        int c2 = getByte(in);
        if (c2 < 0 && readFailed(in))
            return;  // the rest of the unit was never read
        if (!gbUnit(c, c2))
            GBrange(c, c2);  // reports the unit and ends the program
        if (gbModeEnd(c, c2)) {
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
        if (c2 < 0 && readFailed(in))
            return;  // the rest of the escape was never read
        switch (escapeAfterTilde(c2)) {
        case ESCAPE_TILDE:
            putByte(out, '~');
            break;
        case ESCAPE_GB_MODE:
            *gbMode = true;
            break;
        case ESCAPE_SOFT_BREAK:
            break;
        case ESCAPE_UNKNOWN:
            putMessage(&stdErr, "unexpected escape sequence: ~%c\n", c2);
            putByte(out, '~');
            ungetByte(in, c2);  // read again as ordinary input
            break;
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

// The two output bytes of every GB code, by (row - 0x21) * 94 + cell -
// 0x21; built from the program's mapping.
unsigned char localCode[CODES * CODES][2];
// Set when the mapping just sets the high bit of both bytes (8-bit GB): a
// run of codes is then converted 16 bytes at a time.
bool highBitPairs;
// Set when the mapping is SGB's, as the vector form in bytescan.h computes
// it: a run of codes is then converted 8 codes at a time.
bool sgbPairs;

// The tables depend on the program alone, not on its settings: they are
// built on the first call, so that a harness that runs filter many times in
// one process builds them once.
void buildTables()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    highBitPairs = true;
    for (int row = 0x21; row <= 0x7E; row++) {
        for (int cell = 0x21; cell <= 0x7E; cell++) {
            int b1, b2;
            gb2local(row, cell, &b1, &b2);
            unsigned code = (unsigned)(b1 & 0xFF) << 8 | (unsigned)(b2 & 0xFF);
            localCode[(row - 0x21) * CODES + cell - 0x21][0] = (unsigned char)b1;
            localCode[(row - 0x21) * CODES + cell - 0x21][1] = (unsigned char)b2;
            highBitPairs = highBitPairs && code == ((unsigned)row << 8 | (unsigned)cell | 0x8080);
        }
    }
    // Every code, mapped in one go; the padding takes what the vector
    // mapping reads and writes past the end.
    static unsigned char codes[CODES * CODES + 16][2], mapped[CODES * CODES + 16][2];
    for (int row = 0x21; row <= 0x7E; row++) {
        for (int cell = 0x21; cell <= 0x7E; cell++) {
            codes[(row - 0x21) * CODES + cell - 0x21][0] = (unsigned char)row;
            codes[(row - 0x21) * CODES + cell - 0x21][1] = (unsigned char)cell;
        }
    }
    mapSgbBlock(codes[0], CODES * CODES * 2, mapped[0], true);
    sgbPairs = memcmp(mapped, localCode, sizeof localCode) == 0;
}

// Maps a run of whole units in GB mode, each a GB code whose row is not a
// tilde (so that "~}" and every unit out of range are left to the one-byte
// step): returns how many bytes of p[0..n) it mapped to o.
size_t mapUnits(const unsigned char *p, size_t n, unsigned char *o)
{
    if (highBitPairs)
        return copySpan(p, n, o, 0x21, 0x7D, 0x7E, 0x7E, 0x80) & ~(size_t)1;
    size_t k = sgbPairs ? mapGroups(p, n, o, true) : 0;
    for (; k + 1 < n; k += 2) {
        unsigned row = p[k] - 0x21u, cell = p[k + 1] - 0x21u;
        if (row >= CODES - 1 || cell >= CODES)
            break;
        memcpy(o + k, localCode[row * CODES + cell], 2);
    }
    return k;
}

// decodeRun over the BLOCK input bytes at p, on bit masks: returns how many
// bytes it took (BLOCK, or fewer where a byte needs a closer look) and moves
// *o past what it wrote, at most one byte per byte taken. It reads up to
// BLOCK bytes past the block and writes up to BLOCK bytes past what it gives.
size_t decodeBlock(bool *gbModeFlag, const unsigned char *p, unsigned char **out)
{
    const uint64_t tilde = byteBits(p, '~');
    uint64_t text = ~highBits(p) & ~tilde;
    if (LF2CR)
        text &= ~byteBits(p, '\n');
    // Bit i: "~{" or "~}" starts at byte i.
    const uint64_t opens = tilde & (byteBits(p, '{') >> 1);
    const uint64_t closes = tilde & (byteBits(p, '}') >> 1);
    // Bit i: a unit of two GB bytes starts at i, both 0x21..0x7E and its row
    // not a tilde (that may be "~}" or out of range). A cell that is a tilde
    // is a code like any other, one in 94 on dense text.
    const uint64_t cells = rangeBits(p, 0x21, 0x7E);
    const uint64_t units = cells & ~tilde & (cells >> 1);

    unsigned char *o = *out;
    size_t pos = 0;
    bool gbMode = *gbModeFlag;
    for (;;) {
        if (!gbMode) {
            size_t n = runLength(text >> pos);
            if (n > BLOCK - pos)
                n = BLOCK - pos;
            copyBlock(p + pos, n, o, 0);
            o += n;
            pos += n;
            if (pos == BLOCK || !(opens >> pos & 1))
                break;
            pos += 2;
            gbMode = true;
            if (pos == BLOCK)
                break;
        }

        // Units follow one another at even distances from pos.
        size_t n = pairRun(units >> pos);
        if (n > BLOCK - pos)
            n = BLOCK - pos;
        if (highBitPairs) {
            copyBlock(p + pos, n, o, 0x80);
        } else if (sgbPairs) {
            mapSgbBlock(p + pos, n, o, true);
        } else {
            for (size_t k = 0; k < n; k += 2) {
                memcpy(o + k, localCode[(p[pos + k] - 0x21u) * CODES + p[pos + k + 1] - 0x21u], 2);
            }
        }
        o += n;
        pos += n;
        if (pos == BLOCK || !(closes >> pos & 1))
            break;
        pos += 2;
        gbMode = false;
        if (pos == BLOCK)
            break;
    }
    *out = o;
    *gbModeFlag = gbMode;
    return pos;
}

// Decodes what needs no decision of the one-byte step, as far as the
// buffers go: ASCII runs, "~~", "~{" and soft breaks outside GB mode, line
// feeds under -n, runs of GB codes and "~}" inside. It stops, leaving the
// byte to decodeByte, at a high byte or any other escape outside GB mode,
// at a unit it does not map inside, and at a tilde or unit whose second
// byte lies beyond the input buffer.
void decodeRun(bool *gbModeFlag, ByteIn *in, ByteOut *out)
{
    // No input byte gives more than one output byte.
    size_t n = inLeft(in), room = outRoom(out);
    if (room < n)
        n = room;
    const unsigned char *const start = inNext(in), *const end = start + n, *p = start;
    unsigned char *const first = outNext(out), *o = first;
    bool gbMode = *gbModeFlag;

    while (p < end) {
        if ((size_t)(end - p) >= 2 * BLOCK) {  // room for what a block reads and writes past itself
            size_t k = decodeBlock(&gbMode, p, &o);
            p += k;
            if (k >= BLOCK - 1)
                continue;  // only an escape or unit across the block's end is left
        }
        if (!gbMode) {
            size_t k = copySpan(p, (size_t)(end - p), o, 0x00, 0x7F, '~', LF2CR ? '\n' : '~', 0);
            p += k;
            o += k;
            if (p == end)
                break;
            if (*p == '\n') {  // under -n
                *o++ = '\r';
                p++;
                continue;
            }
            if (*p != '~' || end - p < 2)
                break;
            if (p[1] == '~') {
                *o++ = '~';
                p += 2;
                continue;
            }
            if (p[1] == '\n') {
                p += 2;
                continue;
            }
            if (p[1] != '{')
                break;
            p += 2;
            gbMode = true;
        }

        size_t k = mapUnits(p, (size_t)(end - p), o);
        p += k;
        o += k;
        if (end - p < 2 || p[0] != '~' || p[1] != '}')
            break;
        p += 2;
        gbMode = false;
    }
    bulkDone(in, (size_t)(p - start), out, (size_t)(o - first));
    *gbModeFlag = gbMode;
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
        decodeRun(&gbMode, in, out);
        int c = getByte(in);
        if (c < 0)
            break;
        decodeByte(&gbMode, c, in, out);
    }
#endif
}
