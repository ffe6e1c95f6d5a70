// The check and the repair of one HZ file. The one-byte step, checkByte,
// reads the input as hzdec-dos does (hzsyntax.h) and reports, and under -r
// repairs, each spot the decoders would stop at, warn about or misread:
//
// - outside GB mode: an unknown escape "~x" (repaired "~~x"), "~" CR LF
//   (a soft line break that CR LF line ends damaged: "~" LF), "~}" ("~~}"),
//   a tilde at the end ("~~"), a byte 0x80..0xFF (dropped; where two such
//   bytes are an 8-bit GB character, the run of them goes out as HZ);
// - in GB mode: a line end (the run is closed before it), a unit out of
//   range (its first byte is dropped and reading goes on with the second),
//   8-bit GB (its high bits cleared), half a unit at the end (dropped, the
//   run closed);
// - warnings: a GB code that GB 2312 does not assign (kept), and GB mode
//   still on at the end (the run is closed).
//
// check gives the same reports and bytes faster: valid HZ, which needs no
// report and goes out unchanged, is taken 64 bytes at a time on bit masks,
// and every other byte goes to checkByte.
#include "dos.h"
#include "hzcheck.h"
#include "hzsyntax.h"

namespace hzcheck {

int REPAIR = 0;
unsigned long long MAXLINES = 50;

namespace {

using kernels::BLOCK;

struct Checker {
    const char *name;
    ByteIn *in;
    ByteOut *out;
    bool gbMode;
    unsigned long long offset;     // of the next byte read, from 0
    unsigned long long line;       // the line of that byte, from 1
    unsigned long long lineStart;  // the offset of the line's first byte
    unsigned long long opened;     // the offset of the "~{" that began GB mode
    Counts counts;
};

// Reads the next byte, or -1 at the end.
int next(Checker *k)
{
    int c = getByte(k->in);
    if (c >= 0)
        k->offset++;
    return c;
}

// Gives back c, the byte just read, to be read again (-1: nothing).
void back(Checker *k, int c)
{
    if (c >= 0) {
        ungetByte(k->in, c);
        k->offset--;
    }
}

// Whether c, just read, is the end of the input because a read failed: what
// began before it is then left unjudged, as its rest was never read.
bool cut(Checker *k, int c)
{
    return c < 0 && readFailed(k->in);
}

// A line feed, just read, ends the line.
void lineFeed(Checker *k)
{
    k->line++;
    k->lineStart = k->offset;
}

// What the repair writes.
void put(Checker *k, int c)
{
    if (REPAIR)
        putByte(k->out, c);
}

void put(Checker *k, const char *s)
{
    if (REPAIR)
        putString(k->out, s);
}

// Counts a report on the byte at offset at, of the current line, and
// returns whether it is listed; if so, its position and level are written,
// and the caller writes the message.
bool report(Checker *k, bool error, unsigned long long at)
{
    unsigned long long *count = error ? &k->counts.errors : &k->counts.warnings;
    ++*count;
    if (k->counts.errors + k->counts.warnings - k->counts.unlisted > MAXLINES) {
        k->counts.unlisted++;
        return false;
    }
    putMessage(&stdErr, "%s:%llu:%llu: ", k->name, k->line, at - k->lineStart + 1);
    if (error)
        putString(&stdErr, "error: ");
    else
        putString(&stdErr, "warning: ");
    return true;
}

// Two bytes 0xA1..0xFE that give a GB code with a character: 8-bit GB text.
// (An unassigned code is left out, and with it the code 0x7E 0x7D, which
// would read as "~}".)
bool eightBitChar(int c, int c2)
{
    if (c < 0x80 || c2 < 0x80)
        return false;
    int row, cell;
    dos2gb(c, c2, &row, &cell);
    return gbAssigned(row, cell);
}

// Writes the 8-bit GB character (c, c2) as its GB code.
void putCode(Checker *k, int c, int c2)
{
    int row, cell;
    dos2gb(c, c2, &row, &cell);
    put(k, row);
    put(k, cell);
}

// After an 8-bit GB character: writes the ones that follow it as GB codes.
// At the first byte that begins none, returns false with that byte given
// back, or, when it is a byte 0x80..0xFF, returns true with it in *c, its
// offset in *at and the byte after it in *c2, both read.
bool eightBitRun(Checker *k, int *c, int *c2, unsigned long long *at)
{
    for (;;) {
        *c = next(k);
        if (*c < 0x80) {
            back(k, *c);
            return false;
        }
        *at = k->offset - 1;
        *c2 = next(k);
        if (!eightBitChar(*c, *c2))
            return true;
        putCode(k, *c, *c2);
    }
}

// A byte 0x80..0xFF outside GB mode that begins no 8-bit GB character, and
// the byte after it: the first is dropped, the second read again.
void strayHighByte(Checker *k, int c, int c2, unsigned long long at)
{
    if (cut(k, c2))
        return;
    if (report(k, true, at))
        putMessage(&stdErr, "non-ASCII byte 0x%02x\n", c);
    back(k, c2);
}

// A byte 0x80..0xFF outside GB mode.
void highByte(Checker *k, int c, unsigned long long at)
{
    int c2 = next(k);
    if (!eightBitChar(c, c2)) {
        strayHighByte(k, c, c2, at);
        return;
    }
    if (report(k, true, at))
        putMessage(&stdErr, "8-bit GB outside GB mode: 0x%02x 0x%02x\n", c, c2);
    put(k, "~{");
    putCode(k, c, c2);
    bool stray = eightBitRun(k, &c, &c2, &at);
    put(k, "~}");
    if (stray)
        strayHighByte(k, c, c2, at);
}

// A tilde outside GB mode, at offset at.
void escape(Checker *k, unsigned long long at)
{
    int c2 = next(k);
    switch (escapeAfterTilde(c2)) {
    case ESCAPE_TILDE:
        put(k, "~~");
        return;
    case ESCAPE_GB_MODE:
        k->gbMode = true;
        k->opened = at;
        put(k, "~{");
        return;
    case ESCAPE_SOFT_BREAK:
        lineFeed(k);
        put(k, "~\n");
        return;
    case ESCAPE_UNKNOWN:
        break;
    }
    if (cut(k, c2))
        return;
    if (c2 < 0) {
        if (report(k, true, at))
            putString(&stdErr, "\"~\" at end of input\n");
        put(k, "~~");
        return;
    }
    if (c2 == '}') {
        if (report(k, true, at))
            putString(&stdErr, "\"~}\" outside GB mode\n");
        put(k, "~~}");
        return;
    }
    bool crText = false;
    if (c2 == '\r') {
        int c3 = next(k);
        if (c3 == '\n') {
            if (report(k, true, at))
                putString(&stdErr, "soft line break damaged by CR LF\n");
            lineFeed(k);
            put(k, "~\n");
            return;
        }
        if (cut(k, c3))
            return;
        back(k, c3);
        crText = true;
    }
    if (report(k, true, at)) {
        if (gbByte(c2))
            putMessage(&stdErr, "unknown escape \"~%c\"\n", c2);
        else
            putMessage(&stdErr, "unknown escape: \"~\" and byte 0x%02x\n", c2);
    }
    // The tilde is kept as text, and so is the byte after it: a carriage
    // return at once (the stream gives back one byte only, the one after it),
    // any other byte read again.
    put(k, "~~");
    if (crText)
        put(k, '\r');
    else
        back(k, c2);
}

// The unit (c, c2) in GB mode, c at offset at.
void gbUnitStep(Checker *k, int c, int c2, unsigned long long at)
{
    if (c2 < 0) {
        if (!cut(k, c2) && report(k, true, at))
            putMessage(&stdErr, "half GB code at end of input: 0x%02x\n", c);
        k->gbMode = false;
        put(k, "~}");
        return;
    }
    if (gbUnit(c, c2)) {
        if (gbModeEnd(c, c2)) {
            k->gbMode = false;
            put(k, "~}");
            return;
        }
        if (!gbAssigned(c, c2) && report(k, false, at))
            putMessage(&stdErr, "unassigned GB code 0x%02x 0x%02x\n", c, c2);
        put(k, c);
        put(k, c2);
        return;
    }
    if (eightBitChar(c, c2)) {
        if (report(k, true, at))
            putMessage(&stdErr, "8-bit GB inside GB mode: 0x%02x 0x%02x\n", c, c2);
        putCode(k, c, c2);
        if (eightBitRun(k, &c, &c2, &at))
            gbUnitStep(k, c, c2, at);  // a unit that is no 8-bit GB character
        return;
    }
    if (report(k, true, at))
        putMessage(&stdErr, "GB code out of range: 0x%02x 0x%02x\n", c, c2);
    // The first byte is dropped; the second begins the next unit.
    back(k, c2);
}

// One turn of the loop, for the byte c just read.
void checkByte(Checker *k, int c)
{
    unsigned long long at = k->offset - 1;
    if (k->gbMode) {
        if (c == '\n' || c == '\r') {
            if (report(k, true, at))
                putString(&stdErr, "GB mode open at line end\n");
            k->gbMode = false;
            put(k, "~}");
            back(k, c);  // the line end, read again outside GB mode
            return;
        }
        gbUnitStep(k, c, next(k), at);
    } else if (c >= 0x80) {
        highByte(k, c, at);
    } else if (c == '~') {
        escape(k, at);
    } else {
        if (c == '\n')
            lineFeed(k);
        put(k, c);
    }
}

Checker startCheck(const char *name, ByteIn *in, ByteOut *out)
{
    return Checker{name, in, out, false, 0, 1, 0, 0, Counts{0, 0, 0}};
}

// The end of the input: an open run is closed, and the summary written.
Counts endCheck(Checker *k)
{
    if (k->gbMode) {
        if (!readFailed(k->in) && report(k, false, k->opened))
            putString(&stdErr, "GB mode not closed at end of input\n");
        put(k, "~}");
    }
    const Counts &n = k->counts;
    if (n.errors + n.warnings > 0) {
        putMessage(&stdErr, "%s: %llu error%s, %llu warning%s", k->name, n.errors,
                   n.errors == 1 ? "" : "s", n.warnings, n.warnings == 1 ? "" : "s");
        if (n.unlisted > 0)
            putMessage(&stdErr, ", %llu not listed", n.unlisted);
        putByte(&stdErr, '\n');
    }
    return n;
}

// The rows whose every cell has a character, as runs for the masks.
int fastFirst[FULL_ROW_RUNS], fastLast[FULL_ROW_RUNS];

// The block loop of kernel K over the BLOCK bytes at p, the first at
// offset base: returns how many of them need no report and no repair
// (BLOCK, or fewer where a byte needs checkByte; BLOCK - 1 where an escape
// or unit reaches past the block), with the mode, the line and the opening
// of GB mode after them.
template <class K>
size_t checkBlock(Checker *k, const unsigned char *p, unsigned long long base)
{
    const uint64_t tilde = K::equal(p, '~');
    const uint64_t feeds = K::equal(p, '\n');
    // Outside GB mode: every byte but a tilde or a byte 0x80..0xFF.
    const uint64_t text = ~K::high(p) & ~tilde;
    // Bit i: a unit of two GB bytes starts at byte i, and its row has a
    // character in every cell. Units in the rows that are not full are
    // looked up one at a time.
    const uint64_t cells = K::inRange(p, 0x21, 0x7E);
    uint64_t rows = 0;
    for (int i = 0; i < FULL_ROW_RUNS; i++)
        rows |= K::inRange(p, (unsigned char)fastFirst[i], (unsigned char)fastLast[i]);
    const uint64_t units = rows & cells & (cells >> 1);

    size_t pos = 0;
    bool gbMode = k->gbMode;
    while (pos < BLOCK - 1) {
        if (!gbMode) {
            pos += kernels::runLength(text >> pos);
            if (pos >= BLOCK - 1 || !(tilde >> pos & 1))
                break;
            int c2 = p[pos + 1];
            if (escapeAfterTilde(c2) == ESCAPE_GB_MODE) {
                gbMode = true;
                k->opened = base + pos;
            } else if (escapeAfterTilde(c2) == ESCAPE_UNKNOWN) {
                break;
            }
            pos += 2;
            continue;
        }
        size_t n = kernels::pairRun(units >> pos);
        pos += n < BLOCK - pos ? n : BLOCK - pos;
        if (pos >= BLOCK - 1)
            break;
        int c = p[pos], c2 = p[pos + 1];
        if (gbModeEnd(c, c2))
            gbMode = false;
        else if (!gbAssigned(c, c2))
            break;
        pos += 2;
    }
    // Line feeds pass only outside GB mode, as text or in a soft break.
    uint64_t taken = feeds & kernels::lowBits(pos);
    if (taken != 0) {
        k->line += kernels::bitCount(taken);
        k->lineStart = base + kernels::highestBit(taken) + 1;
    }
    k->gbMode = gbMode;
    return pos;
}

// Takes what needs no report and no repair, block by block, as far as the
// input buffer goes, and writes it out unchanged under REPAIR.
template <class K>
void checkRun(Checker *k)
{
    ByteIn *in = k->in;
    const unsigned char *const start = inNext(in);
    size_t left = inLeft(in), taken = 0;
    while (left - taken >= BLOCK) {
        size_t n = checkBlock<K>(k, start + taken, k->offset + taken);
        taken += n;
        if (n < BLOCK - 1)
            break;
    }
    if (taken == 0)
        return;
    if (REPAIR)
        putBytes(k->out, start, taken);
    bulkDone(in, taken, k->out, 0);
    k->offset += taken;
}

// The block loop and the step in turn, for withKernel.
struct CheckLoop {
    template <class K>
    static Counts run(const char *name, ByteIn *in, ByteOut *out)
    {
        fullRows(fastFirst, fastLast);
        Checker k = startCheck(name, in, out);
        for (;;) {
            checkRun<K>(&k);
            int c = next(&k);
            if (c < 0)
                break;
            checkByte(&k, c);
        }
        return endCheck(&k);
    }
};

}  // namespace

Counts plainCheck(const char *name, ByteIn *in, ByteOut *out)
{
    Checker k = startCheck(name, in, out);
    for (int c; (c = next(&k)) >= 0;)
        checkByte(&k, c);
    return endCheck(&k);
}

Counts checkWith(kernels::Kernel kernel, const char *name, ByteIn *in, ByteOut *out)
{
    return kernels::withKernel<CheckLoop>(kernel, name, in, out);
}

Counts check(const char *name, ByteIn *in, ByteOut *out)
{
    if (kernels::blockLoopsPay())
        return checkWith(kernels::best(), name, in, out);
    return plainCheck(name, in, out);
}

}  // namespace hzcheck
