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
            if (c2 < 0 && readFailed(in))
                return;  // the rest of the unit was never read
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

// At the end of the input nothing is added: a Chinese line that the input
// ends in stays in GB mode. When a read failed there, the input did not
// end: GB mode is closed, so that the output is valid HZ up to the report.
void convertEnd(const ZWReader *z, const ByteIn *in, ByteOut *out)
{
    if (z->chineseLine && readFailed(in))
        putString(out, "~}");
}

}  // namespace

void plainFilter(ByteIn *in, ByteOut *out)
{
    ZWReader z = {false, true};
    for (int c; (c = getByte(in)) >= 0;)
        convertByte(&z, c, in, out);
    convertEnd(&z, in, out);
}

#ifndef HZ_PLAIN_LOOP
namespace {

// convertRun over the BLOCK input bytes at p, on bit masks: runs of units
// that go out as they are (GB codes, and without -a the "#" units of a
// printable byte too), line ends, "zW" and comment lines. Returns how many
// bytes it took (BLOCK, or fewer where a byte needs a closer look) and moves
// *o past what it wrote, up to 4 * BLOCK bytes. It reads up to BLOCK bytes
// past the block and writes up to BLOCK bytes past what it gives.
size_t convertBlock(ZWReader *z, const unsigned char *p, unsigned char **out)
{
    const bool copyComments = showComment != 0;
    const uint64_t printable = rangeBits(p, 0x21, 0x7E);
    uint64_t firsts = printable;
    if (mapASCII)
        firsts &= ~byteBits(p, '#');
    // Bit i: a unit that goes out as it stands starts at byte i.
    const uint64_t units = firsts & (printable >> 1);
    const uint64_t lineFeeds = byteBits(p, '\n');
    // Bytes that end a run of comment text: a line feed, and under -c a
    // tilde, which is doubled.
    const uint64_t commentEnds = copyComments ? lineFeeds | byteBits(p, '~') : lineFeeds;

    unsigned char *o = *out;
    size_t pos = 0;
    bool chineseLine = z->chineseLine, atLineStart = z->atLineStart;
    while (pos < BLOCK - 1) {
        if (chineseLine) {
            size_t n = pairRun(units >> pos);
            if (n > BLOCK - pos)
                n = BLOCK - pos;
            copyBlock(p + pos, n, o, 0);
            o += n;
            pos += n;
            if (pos >= BLOCK - 1)
                break;
            if (p[pos] == '\n') {
                memcpy(o, "~}~\n", 4);
                o += 4;
                pos++;
            } else if (p[pos] == '#' && p[pos + 1] == '\n') {
                memcpy(o, "~}\n", 3);
                o += 3;
                pos += 2;
            } else {
                break;
            }
            chineseLine = false;
            atLineStart = true;
            continue;
        }
        if (atLineStart) {
            if (p[pos] == 'z' && p[pos + 1] == 'W') {
                memcpy(o, "~{", 2);
                o += 2;
                pos += 2;
                chineseLine = true;
                atLineStart = false;
                continue;
            }
            // Anything else, a "z" too, begins a comment line.
            atLineStart = false;
            if (p[pos] == '\n') {
                if (copyComments)
                    *o++ = '\n';
                pos++;
                atLineStart = true;
                continue;
            }
        }
        uint64_t ends = commentEnds >> pos;
        size_t n = ends != 0 ? (size_t)__builtin_ctzll(ends) : BLOCK - pos;
        if (copyComments) {
            copyBlock(p + pos, n, o, 0);
            o += n;
        }
        pos += n;
        if (pos == BLOCK)
            break;
        if (p[pos] == '~') {
            memcpy(o, "~~", 2);
            o += 2;
        } else {
            if (copyComments)
                *o++ = '\n';
            atLineStart = true;
        }
        pos++;
    }
    *out = o;
    z->chineseLine = chineseLine;
    z->atLineStart = atLineStart;
    return pos;
}

// Converts what needs no decision of the one-byte step, as far as the
// buffers go: runs of GB units, "#" units and line ends of Chinese lines,
// "zW" at the start of a line, and comment lines. It stops, leaving the
// byte to convertByte, at a unit out of range and at a unit, or a line
// feed or "z" whose following byte it would look at, that ends beyond the
// input buffer.
void convertRun(ZWReader *z, ByteIn *in, ByteOut *out)
{
    // An input byte gives at most four output bytes: a line feed at a unit
    // boundary gives "~}~\n".
    size_t n = inLeft(in), room = outRoom(out) / 4;
    if (room < n)
        n = room;
    const unsigned char *const start = inNext(in), *const end = start + n, *p = start;
    unsigned char *const first = outNext(out), *o = first;
    bool chineseLine = z->chineseLine, atLineStart = z->atLineStart;

    while (p < end) {
        if ((size_t)(end - p) >= 2 * BLOCK) {  // room for what a block reads and writes past itself
            ZWReader b = {chineseLine, atLineStart};
            size_t k = convertBlock(&b, p, &o);
            p += k;
            chineseLine = b.chineseLine;
            atLineStart = b.atLineStart;
            if (k >= BLOCK - 1)
                continue;  // only a unit or line start across the block's end is left
        }
        if (chineseLine) {
            size_t k = copySpan(p, (size_t)(end - p), o, 0x21, 0x7E, '#', '#', 0) & ~(size_t)1;
            p += k;
            o += k;
            // The step reads a unit's second byte even after a line feed.
            if (end - p < 2)
                break;
            unsigned char c = p[0], c2 = p[1];
            if (c == '\n') {
                memcpy(o, "~}~\n", 4);
                o += 4;
                p++;
                chineseLine = false;
                atLineStart = true;
                continue;
            }
            if (c != '#') {
                // A GB code with "#" as its cell; anything else is out of range.
                if (c2 != '#' || c < 0x21 || c > 0x7E)
                    break;
                *o++ = c;
                *o++ = c2;
                p += 2;
                continue;
            }
            p += 2;
            if (c2 == '\n') {
                memcpy(o, "~}\n", 3);
                o += 3;
                chineseLine = false;
                atLineStart = true;
                continue;
            }
            if (c2 >= 0x21 && c2 <= 0x7E && !mapASCII) {
                *o++ = '#';
                *o++ = c2;
                continue;
            }
            // The byte itself outside GB mode: "~}", the byte, "~{".
            *o++ = '~';
            *o++ = '}';
            *o++ = c2;
            if (c2 == '~')
                *o++ = '~';
            *o++ = '~';
            *o++ = '{';
            continue;
        }

        if (atLineStart) {
            if (end - p < 2)
                break;
            if (p[0] == '\n') {
                if (showComment)
                    *o++ = '\n';
                p++;
                continue;
            }
            atLineStart = false;
            if (p[0] == 'z') {
                p++;
                if (*p == 'W') {
                    p++;
                    *o++ = '~';
                    *o++ = '{';
                    chineseLine = true;
                    continue;
                }
                if (showComment)
                    *o++ = 'z';
            }
        }
        // The rest of a comment line: copied under -c, dropped otherwise.
        size_t k;
        if (showComment) {
            k = copySpan(p, (size_t)(end - p), o, 0x00, 0xFF, '\n', '~', 0);
            o += k;
        } else {
            const void *lf = memchr(p, '\n', (size_t)(end - p));
            k = lf != nullptr ? (size_t)(static_cast<const unsigned char *>(lf) - p) : (size_t)(end - p);
        }
        p += k;
        if (p == end)
            break;
        if (*p == '~') {
            *o++ = '~';
            *o++ = '~';
        } else {
            if (showComment)
                *o++ = '\n';
            atLineStart = true;
        }
        p++;
    }
    bulkDone(in, (size_t)(p - start), out, (size_t)(o - first));
    z->chineseLine = chineseLine;
    z->atLineStart = atLineStart;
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
        convertRun(&z, in, out);
        int c = getByte(in);
        if (c < 0)
            break;
        convertByte(&z, c, in, out);
    }
    convertEnd(&z, in, out);
#endif
}
