// The ZW reader. A line is a comment line unless it begins with "zW"; a
// Chinese line is a run of two-byte units, each a GB code, a "#" unit, or a
// line feed that ends the line without a break. A Chinese line is written
// inside "~{" .. "~}"; comment lines are dropped, or copied under -c.
//
// Every tilde written outside GB mode is doubled, so that an HZ reader gives
// back the text the ZW file holds.
//
// plainFilter reads one byte at a time. filter gives the same bytes faster:
// it copies runs of GB units and of comment text in bulk and hands every
// other byte to the same one-byte step as plainFilter.
#include "bytescan.h"
#include "gbcode.h"
#include "zwconvert.h"

#include <cstring>

// Writes one byte outside GB mode.
static void putText(ByteOut *out, int c)
{
    putByte(out, c);
    if (c == '~')
        putByte(out, '~');
}

// Leaves GB mode for the one byte c and enters it again.
static void putEscaped(ByteOut *out, int c)
{
    putString(out, "~}");
    putText(out, c);
    putString(out, "~{");
}

namespace {

struct ZWReader {
    bool chineseLine;   // inside a line that began with "zW"
    bool atLineStart;   // the next byte is the first of a line
};

// One turn of the loop, for the byte c just read.
void convertByte(ZWReader *z, int c, ByteIn *in, ByteOut *out)
{
    if (z->chineseLine) {
        z->atLineStart = false;
        int c2 = getByte(in);
        if (c == '\n') {
            // End of the line at a unit boundary: a soft break, and c2
            // begins the next line.
            ungetByte(in, c2);
            putString(out, "~}~\n");
            z->chineseLine = false;
            z->atLineStart = true;
        } else if (c == '#') {
            if (c2 == '\n') {
                putString(out, "~}\n");
                z->chineseLine = false;
                z->atLineStart = true;
            } else if (c2 >= 0x21 && c2 <= 0x7E) {
                if (mapASCII) {
                    putEscaped(out, c2);
                } else {
                    putByte(out, '#');  // the GB code 0x23 c2: its full-width form
                    putByte(out, c2);
                }
            } else if (c2 >= 0) {
                putEscaped(out, c2);
            }
            // A "#" as the last byte of the input writes nothing.
        } else {
            GBrange(c, c2);
            putByte(out, c);
            putByte(out, c2);
        }
    } else if (c == '\n') {
        z->atLineStart = true;
        if (showComment)
            putByte(out, '\n');
    } else if (z->atLineStart && c == 'z') {
        z->atLineStart = false;
        int c2 = getByte(in);
        if (c2 == 'W') {
            z->chineseLine = true;
            putString(out, "~{");
        } else {
            ungetByte(in, c2);
            if (showComment)
                putByte(out, 'z');
        }
    } else {
        z->atLineStart = false;
        if (showComment)
            putText(out, c);
    }
}

}  // namespace

void plainFilter(ByteIn *in, ByteOut *out)
{
    ZWReader z = {false, true};
    for (int c; (c = getByte(in)) >= 0;)
        convertByte(&z, c, in, out);
}

#ifndef HZ_PLAIN_LOOP
namespace {

// Copies a run of whole GB units of a Chinese line, both bytes in
// 0x21..0x7E and neither a "#", which the range check would pass as they
// are; a "#" unit, a line feed and anything out of range go to the
// one-byte step.
void copyUnits(ByteIn *in, ByteOut *out)
{
    size_t n = bulkLength(in, out);
    if (n < 2)
        return;
    size_t k = copySpan(inNext(in), n, outNext(out), 0x21, 0x7E, '#', '#', 0) & ~(size_t)1;
    bulkDone(in, out, k);
}

// Takes the rest of a comment line up to its line feed: copied under -c
// (up to a tilde, which is doubled by the one-byte step), dropped otherwise.
void copyComment(ByteIn *in, ByteOut *out)
{
    size_t n = inLeft(in);
    if (n == 0)
        return;
    const unsigned char *p = inNext(in);
    size_t k;
    if (showComment) {
        size_t room = outRoom(out);
        if (room < n)
            n = room;
        k = copySpan(p, n, outNext(out), 0x00, 0xFF, '\n', '~', 0);
        out->len += k;
    } else {
        const void *lf = memchr(p, '\n', n);
        k = lf != nullptr ? (size_t)(static_cast<const unsigned char *>(lf) - p) : n;
    }
    in->pos += k;
}

}  // namespace
#endif

void filter(ByteIn *in, ByteOut *out)
{
#ifdef HZ_PLAIN_LOOP
    plainFilter(in, out);
#else
    ZWReader z = {false, true};
    for (;;) {
        if (z.chineseLine)
            copyUnits(in, out);
        else if (!z.atLineStart)
            copyComment(in, out);
        int c = getByte(in);
        if (c < 0)
            break;
        convertByte(&z, c, in, out);
    }
#endif
}
