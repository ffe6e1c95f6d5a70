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

int takeChar(int lead, int trail, int *row, int *cell)
{
    mapChar(lead, trail, row, cell);
    if (!readsAsClose(*row, *cell))
        return 1;
    putMessage(&stdErr, "ignored non-Ascii character: %2x\n", lead);
    putMessage(&stdErr, "ignored non-Ascii character: %2x\n", trail);
    return 0;
}

void plainFilter(ByteIn *in, ByteOut *out)
{
    Encoder e = {false, 0};
    for (int c; (c = getByte(in)) >= 0;)
        encodeByte(&e, c, in, out);
    encodeEnd(&e, out);
}

#ifndef HZ_PLAIN_LOOP
namespace {

// The GB code (row, cell) of every valid character, by lead << 8 | trail,
// and row 0 for a pair that is not one or that readChar drops; built from
// the program's mapping.
// Each entry is the two output bytes, so that it is copied in one move.
unsigned char gbCode[0x10000][2];
// Set when the valid characters are exactly the pairs of bytes 0xA1..0xFE,
// each mapped by clearing its high bit (8-bit GB): a run of them is then
// converted 16 bytes at a time.
bool highBitPairs;
// Set when the valid characters and their codes are SGB's, as the vector
// form in bytescan.h computes them: a run is then converted 8 characters at
// a time.
bool sgbPairs;
// The pair whose GB code would read as "~}", which the fast paths leave to
// readChar to drop.
unsigned char closeLead, closeTrail;

// The tables depend on the program alone, not on its settings: they are
// built on the first call, so that a harness that runs filter many times in
// one process builds them once.
void buildTables()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    for (int lead = 0x80; lead <= 0xFF; lead++) {
        for (int trail = 0; trail <= 0xFF; trail++) {
            if (isLead(lead) && isTrail(trail)) {
                int row, cell;
                mapChar(lead, trail, &row, &cell);
                if (readsAsClose(row, cell)) {
                    closeLead = (unsigned char)lead;
                    closeTrail = (unsigned char)trail;
                    continue;
                }
                gbCode[lead << 8 | trail][0] = (unsigned char)row;
                gbCode[lead << 8 | trail][1] = (unsigned char)cell;
            }
        }
    }
    highBitPairs = true;
    for (unsigned pair = 0x8000; pair <= 0xFFFF && highBitPairs; pair++) {
        unsigned lead = pair >> 8, trail = pair & 0xFF;
        bool inSquare = lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE;
        unsigned code = (unsigned)gbCode[pair][0] << 8 | gbCode[pair][1];
        highBitPairs = code == (inSquare && (pair ^ 0x8080) != 0x7E7D ? (pair ^ 0x8080) : 0);
    }
    sgbPairs = true;
    for (unsigned pair = 0; pair <= 0xFFFF && sgbPairs; pair++) {
        // Eight copies of the pair, as a little-endian word is its lead first.
        unsigned char group[16], code[16];
        for (size_t k = 0; k < 16; k += 2) {
            group[k] = (unsigned char)(pair >> 8);
            group[k + 1] = (unsigned char)pair;
        }
        bool valid = pair >= 0x8000 && gbCode[pair][0] != 0;
        sgbPairs = mapGroups(group, 16, code, false) == (valid ? 16u : 0u) &&
                   (!valid || memcmp(code, gbCode[pair], 2) == 0);
    }
}

bool sameRange(ByteRange a, ByteRange b)
{
    return a.lo == b.lo && a.hi == b.hi;
}

uint64_t byteRangeBits(const unsigned char *p, ByteRange r)
{
    return rangeBits(p, (unsigned char)r.lo, (unsigned char)r.hi);
}

// Bit i is set when the pair that readChar drops as "~}" starts at byte i
// of the block at p.
uint64_t closeStarts(const unsigned char *p)
{
    return byteBits(p, closeLead) & (byteBits(p, closeTrail) >> 1);
}

// Bit i is set when a valid character starts at byte i of the block at p.
// 8-bit GB has one range for every byte of a character, which is then
// classified once.
uint64_t charStarts(const unsigned char *p)
{
    const uint64_t lead = byteRangeBits(p, charBytes.lead);
    uint64_t trail = sameRange(charBytes.trail, charBytes.lead) ? lead : byteRangeBits(p, charBytes.trail);
    if (!sameRange(charBytes.trail2, charBytes.trail))
        trail |= byteRangeBits(p, charBytes.trail2);
    return lead & (trail >> 1) & ~closeStarts(p);
}

// Converts a run of valid characters in GB mode: returns how many bytes of
// p[0..n) it mapped to o, a whole number of characters.
size_t mapChars(const unsigned char *p, size_t n, unsigned char *o)
{
    if (highBitPairs) {
        size_t k = copySpan(p, n, o, 0xA1, 0xFE, 0xFF, 0xFF, 0x80) & ~(size_t)1;
        // The run ends before the pair that would read as "~}".
        for (const unsigned char *q = p; (q = (const unsigned char *)memchr(q, closeTrail, k - (size_t)(q - p)));
             q++) {
            size_t at = (size_t)(q - p);
            if (at % 2 == 1 && p[at - 1] == closeLead)
                return at - 1;
        }
        return k;
    }
    size_t k = sgbPairs ? mapGroups(p, n, o, false) : 0;
    for (; k + 1 < n; k += 2) {
        const unsigned char *code = gbCode[p[k] << 8 | p[k + 1]];
        if (code[0] == 0)
            break;
        memcpy(o + k, code, 2);
    }
    return k;
}

// encodeBlock for 8-bit GB without -t, when the block holds nothing but
// text and whole characters: the output is then the block with the high
// bits cleared and "~{" or "~}" wherever text and characters meet, found
// from one mask of the places where they meet. Returns 0, having written
// nothing, when the block holds anything else.
size_t encodeSimpleBlock(Encoder *e, const unsigned char *p, unsigned char **out, bool crToLf)
{
    uint64_t stops = byteBits(p, '~');
    if (crToLf)
        stops |= byteBits(p, '\r');
    const uint64_t chars = rangeBits(p, 0xA1, 0xFE);
    if ((stops | (highBits(p) & ~chars) | closeStarts(p)) != 0)
        return 0;
    // Every run of character bytes must have an even length: add a one at
    // each run's first byte and the carry comes out just past its end. A
    // run that goes on into the next block is cut below instead.
    const uint64_t before = e->gbMode ? 1 : 0;
    const uint64_t turns = chars ^ (chars << 1 | before);  // bit i: byte i differs in kind from byte i - 1
    const uint64_t starts = (chars & turns) | (chars & 1);
    const uint64_t evenStarts = starts & EVEN_BITS, oddStarts = starts & ~EVEN_BITS;
    const uint64_t oddEnds = (((chars + evenStarts) & ~chars & ~EVEN_BITS) |
                              ((chars + oddStarts) & ~chars & EVEN_BITS));
    if (oddEnds != 0)
        return 0;

    // A character whose first byte is the block's last waits, whole, for
    // the next block: no "~{" before its trail has been seen.
    uint64_t t = turns;
    size_t end = BLOCK;
    if ((turns & chars) >> 63) {
        t &= ~((uint64_t)1 << 63);
        end = BLOCK - 1;
    }
    unsigned char *o = *out;
    bool gbMode = e->gbMode;
    size_t from = 0;
    for (; t != 0; t &= t - 1) {
        size_t at = (size_t)__builtin_ctzll(t);
        copyBlock(p + from, at - from, o, gbMode ? 0x80 : 0);
        o += at - from;
        memcpy(o, gbMode ? "~}" : "~{", 2);
        o += 2;
        gbMode = !gbMode;
        from = at;
    }
    // The last run ends with the block, or before a character's first byte.
    size_t n = end - from;
    if (gbMode)
        n &= ~(size_t)1;
    copyBlock(p + from, n, o, gbMode ? 0x80 : 0);
    *out = o + n;
    e->gbMode = gbMode;
    return from + n;
}

// encodeRun over the BLOCK input bytes at p, on bit masks: returns how many
// bytes it took (BLOCK, or fewer where a byte needs a closer look) and moves
// *o past what it wrote, up to 3 * BLOCK bytes without -t and 4 * BLOCK with
// it. It reads up to BLOCK bytes past the block and writes up to BLOCK bytes
// past what it gives.
size_t encodeBlock(Encoder *e, const unsigned char *p, unsigned char **out)
{
    // The settings as locals: a store through a byte pointer could change a
    // global as far as the compiler knows, and it would read them again.
    const bool lineControl = termStyle != 0, crToLf = CR2LF != 0;
    const long long maxLen = MAXLEN;
    // Soft breaks are written here, with the step's decisions, when lines
    // are long enough: on dense text a break falls every 30 or so
    // characters, and leaving each to the step cost more than the runs. A
    // break adds at most 6 bytes ("~}~\n~{"), and from MAXLEN 32 on at least
    // 7 input bytes lie between two breaks (the column grows by at most 3 a
    // byte), so the output stays within 4 bytes a byte. Shorter lines are
    // left to the step.
    const bool breaksHere = lineControl && maxLen >= 32;
    if (highBitPairs && !lineControl) {
        size_t k = encodeSimpleBlock(e, p, out, crToLf);
        if (k != 0)
            return k;
    }
    uint64_t stops = byteBits(p, '~');
    if (crToLf)
        stops |= byteBits(p, '\r');
    const uint64_t lineFeeds = lineControl ? byteBits(p, '\n') : 0;
    const uint64_t high = highBits(p);
    const uint64_t text = ~high & ~stops;
    const uint64_t chars = charStarts(p);

    unsigned char *o = *out;
    size_t pos = 0;
    bool gbMode = e->gbMode;
    long long column = e->column;
    for (;;) {
        if (!gbMode) {
            size_t n = runLength(text >> pos);
            if (n > BLOCK - pos)
                n = BLOCK - pos;
            uint64_t ends = lineFeeds >> pos & lowBits(n);
            if (ends != 0) {
                // Under -t, a line feed with no break due before it ends
                // the line; otherwise the break is left to the step.
                size_t k = (size_t)__builtin_ctzll(ends);
                if (column + (long long)k <= maxLen - 2) {
                    copyBlock(p + pos, k + 1, o, 0);
                    o += k + 1;
                    pos += k + 1;
                    column = 0;
                    if (pos == BLOCK)
                        break;
                    continue;
                }
                n = k;
            }
            if (lineControl && (long long)n > maxLen - 1 - column)
                n = column < maxLen - 1 ? (size_t)(maxLen - 1 - column) : 0;
            copyBlock(p + pos, n, o, 0);
            o += n;
            pos += n;
            column += (long long)n;
            if (pos == BLOCK)
                break;
            if (text >> pos & 1) {
                // The run stopped before a text byte (a line feed among
                // them, or the first after "~}") because a soft break is due
                // before it.
                if (!breaksHere)
                    break;
                *o++ = '~';
                *o++ = '\n';
                column = 0;
                continue;
            }
            if (!(chars >> pos & 1))
                break;
            if (lineControl && column > maxLen - 7) {
                // No room for "~{" and a character on this line.
                if (!breaksHere)
                    break;
                *o++ = '~';
                *o++ = '\n';
                column = 0;
            }
            *o++ = '~';
            *o++ = '{';
            column += 2;
            gbMode = true;
        }

        // Characters follow one another at even distances from pos.
        size_t n = pairRun(chars >> pos);
        if (n > BLOCK - pos)
            n = BLOCK - pos;
        bool cut = false;
        if (lineControl) {
            long long room = column > maxLen - 5 ? 0 : ((maxLen - 5 - column) / 2 + 1) * 2;
            if ((long long)n > room) {
                n = (size_t)room;
                cut = true;
            }
        }
        if (highBitPairs) {
            copyBlock(p + pos, n, o, 0x80);
        } else if (sgbPairs) {
            mapSgbBlock(p + pos, n, o, false);
        } else {
            for (size_t k = 0; k < n; k += 2) {
                memcpy(o + k, gbCode[p[pos + k] << 8 | p[pos + k + 1]], 2);
            }
        }
        o += n;
        pos += n;
        column += (long long)n;
        if (pos == BLOCK)
            break;
        if (cut) {
            // A character follows, with a soft break due before it: GB mode
            // closes for the break and opens again.
            if (!breaksHere)
                break;
            memcpy(o, "~}~\n~{", 6);
            o += 6;
            column = 2;
            continue;
        }
        if (!(text >> pos & 1))
            break;
        *o++ = '~';
        *o++ = '}';
        column += 2;
        gbMode = false;
    }
    *out = o;
    e->gbMode = gbMode;
    e->column = column;
    return pos;
}

// Converts what needs no decision of the one-byte step, as far as the
// buffers go: runs of ASCII without a tilde (or, under -n, a carriage
// return), runs of valid characters, and "~{", "~}" and line feeds between
// them. It stops, leaving the byte to encodeByte, at a tilde, a carriage
// return under -n, a byte that starts no valid character, a character or
// byte before which a soft break is due under -t, and a character whose
// trail lies beyond the input buffer.
void encodeRun(Encoder *e, ByteIn *in, ByteOut *out)
{
    // The settings as locals: a store through a byte pointer could change a
    // global as far as the compiler knows, and it would read them again.
    const bool lineControl = termStyle != 0, crToLf = CR2LF != 0;
    const long long maxLen = MAXLEN;
    // An input byte gives at most three output bytes: "~}" and itself; with
    // the soft breaks that encodeBlock writes, at most four.
    size_t n = inLeft(in), room = outRoom(out) / (lineControl ? 4 : 3);
    if (room < n)
        n = room;
    const unsigned char *const start = inNext(in), *const end = start + n, *p = start;
    unsigned char *const first = outNext(out), *o = first;
    bool gbMode = e->gbMode;
    long long column = e->column;
    const unsigned char stop = lineControl ? '\n' : crToLf ? '\r' : '~';

    while (p < end) {
        if ((size_t)(end - p) >= 2 * BLOCK) {  // room for what a block reads and writes past itself
            Encoder b = {gbMode, column};
            size_t k = encodeBlock(&b, p, &o);
            p += k;
            gbMode = b.gbMode;
            column = b.column;
            if (k >= BLOCK - 1)
                continue;  // only a character across the block's end is left
        }
        if (!gbMode) {
            size_t limit = (size_t)(end - p);
            if (lineControl) {
                // An ASCII byte needs no break while the column is at most
                // MAXLEN - 2.
                long long budget = maxLen - 1 - column;
                if (budget <= 0)
                    break;
                if ((unsigned long long)budget < limit)
                    limit = (size_t)budget;
            }
            size_t k = copySpan(p, limit, o, 0x00, 0x7F, '~', stop, 0);
            if (lineControl && crToLf) {
                const void *cr = memchr(p, '\r', k);
                if (cr != nullptr)
                    k = (size_t)(static_cast<const unsigned char *>(cr) - p);
            }
            p += k;
            o += k;
            column += (long long)k;
            if (p == end)
                break;
            if (*p < 0x80) {
                // A line feed under -t, with no break due before it.
                if (*p != '\n' || !lineControl || column > maxLen - 2)
                    break;
                *o++ = *p++;
                column = 0;
                continue;
            }
            // A character opens GB mode, unless a break is due before it.
            if (end - p < 2 || gbCode[p[0] << 8 | p[1]][0] == 0 ||
                (lineControl && column > maxLen - 7))
                break;
            *o++ = '~';
            *o++ = '{';
            column += 2;
            gbMode = true;
        }

        size_t limit = (size_t)(end - p);
        if (lineControl) {
            // A character needs no break while the column is at most
            // MAXLEN - 5.
            if (column > maxLen - 5)
                break;
            long long chars = (maxLen - 5 - column) / 2 + 1;
            if ((unsigned long long)chars * 2 < limit)
                limit = (size_t)chars * 2;
        }
        size_t k = mapChars(p, limit, o);
        p += k;
        o += k;
        column += (long long)k;
        if (p == end)
            break;
        // An ASCII byte closes GB mode, unless it is a tilde, a carriage
        // return under -n, or a break is due before it.
        unsigned char c = *p;
        if (c >= 0x80 || c == '~' || (crToLf && c == '\r') || (lineControl && column > maxLen - 4))
            break;
        *o++ = '~';
        *o++ = '}';
        *o++ = c;
        p++;
        column = c == '\n' ? 0 : column + 3;
        gbMode = false;
    }
    bulkDone(in, (size_t)(p - start), out, (size_t)(o - first));
    e->gbMode = gbMode;
    e->column = column;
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
        encodeRun(&e, in, out);
        int c = getByte(in);
        if (c < 0)
            break;
        encodeByte(&e, c, in, out);
    }
    encodeEnd(&e, out);
#endif
}
