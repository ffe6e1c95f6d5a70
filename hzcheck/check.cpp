// The check and the repair of one HZ file. The one-byte step, checkByte,
// reads the input as hzdec-dos does (hzsyntax.h) and reports, and under -r
// repairs, each spot the decoders would stop at, warn about or misread:
//
// - outside GB mode: an unknown escape "~x" (repaired "~~x"), "~" CR LF
//   (a soft line break that CR LF line ends damaged: "~" LF), "~}" ("~~}"),
//   a tilde at the end ("~~"), a byte 0x80..0xFF (dropped; where two such
//   bytes are an 8-bit GB code, the run of them goes out as HZ);
// - in GB mode: a line end (the run is closed before it), a unit out of
//   range (its first byte is dropped and reading goes on with the second),
//   8-bit GB (its high bits cleared), half a unit at the end (dropped, the
//   run closed);
// - warnings: a GB code that GB 2312 does not assign (kept, in HZ or in
//   8-bit GB), and GB mode still on at the end (the run is closed).
//
// Bytes 0x80..0xFF are paired as hzenc-dos pairs them, in GB mode or not:
// two bytes 0xA1..0xFE are one code whether or not it has a character, so
// that a code without one (GBK's, in a file called GB) costs no more than
// itself; the pair 0xFE 0xFD, whose code would read as "~}", is dropped
// whole; any other such byte is dropped alone.
//
// check gives the same reports and bytes faster: its block loop
// (blocks.cpp) takes valid HZ, which needs no report and goes out
// unchanged, 64 bytes at a time on bit masks, and hands every other byte
// to checkByte.
#include "checker.h"
#include "dos.h"
#include "hzsyntax.h"

namespace hzcheck {

int REPAIR = 0;
unsigned long long MAXLINES = 50;

namespace {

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

// A byte of an 8-bit GB code: a byte of a GB code with the high bit set.
bool eightBitByte(int c)
{
    return c >= 0xA1 && c <= 0xFE;
}

// The pair 0xFE 0xFD: two bytes of 8-bit GB that make no character, since
// their code 0x7E 0x7D would read as "~}".
bool eightBitClose(int c, int c2)
{
    return c == 0xFE && c2 == 0xFD;
}

// Two bytes that are one 8-bit GB code, as hzenc-dos reads them: whether
// GB 2312 gives the code a character or not, it is one unit.
bool eightBitCode(int c, int c2)
{
    return eightBitByte(c) && eightBitByte(c2) && !eightBitClose(c, c2);
}

// Writes the 8-bit GB code (c, c2), at offset at, as its GB code; one that
// has no character is kept with a warning that names its bytes.
void putCode(Checker *k, int c, int c2, unsigned long long at)
{
    int row, cell;
    dos2gb(c, c2, &row, &cell);
    if (!gbAssigned(row, cell) && report(k, false, at))
        putMessage(&stdErr, "unassigned GB code 0x%02x 0x%02x\n", c, c2);
    put(k, row);
    put(k, cell);
}

// After an 8-bit GB code: writes the ones that follow it as GB codes. At
// the first byte that begins none, returns false with that byte given back,
// or, when it is a byte 0x80..0xFF, returns true with it in *c, its offset
// in *at and the byte after it in *c2, both read.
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
        if (!eightBitCode(*c, *c2))
            return true;
        putCode(k, *c, *c2, *at);
    }
}

// A byte 0x80..0xFF outside GB mode that begins no 8-bit GB code, and the
// byte after it: the first is dropped, and the second read again, or
// dropped with it when the two are 0xFE 0xFD.
void strayHighByte(Checker *k, int c, int c2, unsigned long long at)
{
    if (cut(k, c2))
        return;
    if (report(k, true, at))
        putMessage(&stdErr, "non-ASCII byte 0x%02x\n", c);
    if (!eightBitClose(c, c2)) {
        back(k, c2);
        return;
    }
    if (report(k, true, at + 1))
        putMessage(&stdErr, "non-ASCII byte 0x%02x\n", c2);
}

// A byte 0x80..0xFF outside GB mode.
void highByte(Checker *k, int c, unsigned long long at)
{
    int c2 = next(k);
    if (!eightBitCode(c, c2)) {
        strayHighByte(k, c, c2, at);
        return;
    }
    if (report(k, true, at))
        putMessage(&stdErr, "8-bit GB outside GB mode: 0x%02x 0x%02x\n", c, c2);
    put(k, "~{");
    putCode(k, c, c2, at);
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
    if (eightBitCode(c, c2)) {
        if (report(k, true, at))
            putMessage(&stdErr, "8-bit GB inside GB mode: 0x%02x 0x%02x\n", c, c2);
        putCode(k, c, c2, at);
        if (eightBitRun(k, &c, &c2, &at))
            gbUnitStep(k, c, c2, at);  // a unit that is no 8-bit GB code
        return;
    }
    if (report(k, true, at))
        putMessage(&stdErr, "GB code out of range: 0x%02x 0x%02x\n", c, c2);
    // The first byte is dropped and the second begins the next unit, but
    // for 0xFE 0xFD, which is dropped whole as hzenc-dos drops it.
    if (!eightBitClose(c, c2))
        back(k, c2);
}

}  // namespace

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

Counts plainCheck(const char *name, ByteIn *in, ByteOut *out)
{
    Checker k = startCheck(name, in, out);
    for (int c; (c = next(&k)) >= 0;)
        checkByte(&k, c);
    return endCheck(&k);
}

Counts check(const char *name, ByteIn *in, ByteOut *out)
{
    if (kernels::blockLoopsPay())
        return checkWith(kernels::best(), name, in, out);
    return plainCheck(name, in, out);
}

}  // namespace hzcheck
