// The block loop of the encoders, once for each kernel: 64 input bytes at a
// time are classified into bit masks (bit i for byte i), and the loop walks
// the block run by run, finding each run's end by counting bits (and for
// UTF-8 the end of a run of characters by reading them). Runs of text and
// of valid characters, "~{", "~}", doubled tildes, line ends and soft
// breaks are written here, with the decisions of the one-byte step; any
// other byte goes to that step, and the loop goes on in the same block
// after it.
#include "encodings.h"
#include "loops.h"
#include "step.h"

#include <cstdint>
#include <cstring>

#include "kernels/wholeblocks.h"

namespace hzencode {

namespace {

using kernels::BLOCK;
using kernels::lowBits;
using kernels::lowestBit;
using kernels::pairRun;
using kernels::runLength;

// The most a block may write: at most 8 bytes for each input byte (the step
// writes "~}~\n~{" and a code for a character), and what a copy may write
// past its end.
const size_t OUT_ROOM = 9 * BLOCK;

// The whole-block loop writes its block by expanding groups of bytes (the
// GB codes of characters, the text as it is) by the shuffles of a table:
// each of the 16 bytes of a shuffle is a byte of the group (its place
// 0..7) or a byte of an escape, taken from the entry's extras.
const unsigned char NONE = 0x80;

struct alignas(64) Expansion {
    unsigned char control[16];
    unsigned char extras[16];
    unsigned char controlHigh[16];  // the same for a group in bytes 8..15 of 16
    unsigned char length;
};

// The shuffles for a group of 8 bytes, indexed by the mode before the group
// (bit 0) and whether each byte is part of a character (bits 1..8); and for
// a group of 4, by the mode before it, its 4 bytes' modes and whether each
// is a tilde (bits 5..8). "~{" goes before a byte that opens a run of
// characters, "~}" before one that ends it, and a tilde is written twice. A
// group of 8 with more than four changes of mode would need more than 16
// bytes: its length is one that no whole block gives.
struct ExpandTables {
    Expansion byGroup[512];
    Expansion byQuarter[512];
};

const unsigned char TOO_LONG = 80;

// The shuffle for n bytes of the given modes (bit i for byte i, the mode
// before them in bit n) and tildes likewise.
constexpr Expansion makeExpansion(unsigned n, unsigned modes, unsigned tildes)
{
    unsigned char control[40] = {}, extras[40] = {};
    unsigned k = 0;
    bool gbMode = modes >> n & 1;
    for (unsigned i = 0; i < n; i++) {
        const bool gb = modes >> i & 1;
        if (gb != gbMode) {
            control[k] = control[k + 1] = NONE;
            extras[k++] = '~';
            extras[k++] = gb ? '{' : '}';
            gbMode = gb;
        }
        control[k++] = (unsigned char)i;
        if (tildes >> i & 1)
            control[k++] = (unsigned char)i;
    }
    Expansion x{};
    x.length = k > 16 ? TOO_LONG : (unsigned char)k;
    for (unsigned i = 0; i < 16; i++) {
        x.control[i] = i < k ? control[i] : NONE;
        x.controlHigh[i] = (unsigned char)(x.control[i] == NONE ? NONE : x.control[i] + 8);
        x.extras[i] = extras[i];
    }
    return x;
}

constexpr ExpandTables makeExpandTables()
{
    ExpandTables t{};
    for (unsigned index = 0; index < 512; index++) {
        const unsigned before = index & 1;
        t.byGroup[index] = makeExpansion(8, index >> 1 | before << 8, 0);
        t.byQuarter[index] = makeExpansion(4, (index >> 1 & 15) | before << 4, index >> 5);
    }
    return t;
}

constexpr ExpandTables EXPAND = makeExpandTables();

// The most a whole block writes past its start: seven groups that need
// more than 16 bytes before the last one's 16.
const size_t WHOLE_ROOM = 7 * TOO_LONG + 16;

// The bytes of a block (at a pointer or in a Block) in the range r.
template <class K, class Bytes>
uint64_t rangeBits(const Bytes &p, ByteRange r)
{
    return K::inRange(p, (unsigned char)r.lo, (unsigned char)r.hi);
}

// The block for 8-bit GB without -t, when it holds nothing but text and
// whole characters: the output is then the block with the high bits cleared
// (dos.h) and "~{" or "~}" wherever text and characters meet, found from one
// mask of the places where they meet. Returns 0, having written nothing,
// when the block holds anything else.
template <class K>
size_t simpleBlock(Encoder *e, const unsigned char *p, unsigned char **out, uint64_t stops)
{
    const uint64_t chars = rangeBits<K>(p, DOS_BYTES);
    if ((stops | (K::high(p) & ~chars)) != 0)
        return 0;
    // Every run of character bytes must have an even length: add a one at
    // each run's first byte and the carry comes out just past its end. A
    // run that goes on into the next block is cut below instead.
    const uint64_t before = e->gbMode ? 1 : 0;
    const uint64_t turns = chars ^
                           (chars << 1 | before);  // bit i: byte i differs in kind from byte i - 1
    const uint64_t starts = (chars & turns) | (chars & 1);
    const uint64_t evenStarts = starts & kernels::EVEN_BITS,
                   oddStarts = starts & ~kernels::EVEN_BITS;
    const uint64_t oddEnds = (((chars + evenStarts) & ~chars & ~kernels::EVEN_BITS) |
                              ((chars + oddStarts) & ~chars & kernels::EVEN_BITS));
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
        size_t at = lowestBit(t);
        K::copy(p + from, at - from, o, gbMode ? DOS_HIGH_BIT : 0);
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
    K::copy(p + from, n, o, gbMode ? DOS_HIGH_BIT : 0);
    *out = o + n;
    e->gbMode = gbMode;
    return from + n;
}

// The whole-block loop of kernel K for the layout of an encoding, with -n
// (CR_TO_LF) or without; without line-length control, whose soft breaks
// the loop of runs writes. convert takes the block at p when it holds
// nothing but text and valid characters (a last byte that is a lead waits
// for the next block) and writes it at o at once, without a branch per run.
//
// In a block of valid characters every run of high bytes begins with a
// lead and goes on in pairs, but for the last byte of a run of odd length,
// which in SGB is a lead whose trail is below 0x80. So the leads are the
// bytes at even places of the runs, and the block is valid when each lead
// and each byte after a lead is in its range; in 8-bit GB (HIGH_BIT) lead
// and trail are one range of high bytes.
template <class K, BlockMapping MAPPING, bool CR_TO_LF>
struct WholeBlocks {
    typename K::Range lead, trail, trail2, closeLead, closeTrail;
    unsigned char closeLeadByte, closeTrailByte;  // the pair whose code would read as "~}"
    bool state;                                   // GB mode

    bool convert(const unsigned char *&p, unsigned char *&o)
    {
        const bool gbMode = state;
        const typename K::Block b = K::load(p);
        const uint64_t high = K::high(b);
        const uint64_t leads = kernels::pairStarts(high), trails = leads << 1;
        if constexpr (MAPPING == HIGH_BIT) {
            if (K::hasHighOutside(b, lead) || (trails & ~high) != 0)
                return false;
        } else {
            if (((leads & ~K::inRange(b, lead)) |
                 (trails & ~(K::inRange(b, trail) | K::inRange(b, trail2)))) != 0)
                return false;
        }
        if (K::has(b, closeLeadByte) &&
            (leads & K::inRange(b, closeLead) &
             (K::inRange(b, closeTrail) >> 1 | (uint64_t)(p[BLOCK] == closeTrailByte) << 63)) != 0)
            return false;

        // A lead as the last byte goes with its trail into the next block:
        // the block ends before it, in the mode of the byte before it.
        const uint64_t last = leads >> 63;
        uint64_t modes = leads | trails;
        modes ^= last << 63 & (modes ^ modes << 1);
        const uint64_t tildes = K::has(b, '~') ? K::equal(b, '~') & ~trails : 0;

        typename K::Block v;
        if constexpr (MAPPING == HIGH_BIT)
            v = K::clearHigh(b);
        else
            v = K::template mapAt<SgbToGb>(b, leads);
        if constexpr (CR_TO_LF)
            v = K::putAt(v, K::equal(b, '\r'), '\n');

        // The mode before the byte at and the modes of the bytes from it, as
        // the tables index them.
        const uint64_t modesFrom0 = modes << 1 | gbMode;
        auto modesAt = [&](size_t at) { return at == 0 ? modesFrom0 : modes >> (at - 1); };
        // The entry for the 9 bits of modes from the byte before at, its
        // address computed by one shift and one mask.
        auto groupEntry = [&](size_t at) -> const Expansion & {
            const size_t shift = 6;  // the entries are 64 bytes apart
            static_assert(sizeof(Expansion) == 1 << shift, "");
            const uint64_t offset = at == 0 ? modesFrom0 << shift : modes >> (at - 1 - shift);
            return *reinterpret_cast<const Expansion *>(
                reinterpret_cast<const unsigned char *>(EXPAND.byGroup) +
                (offset & 0x1FF << shift));
        };
        auto expandGroup = [&](auto at, const Expansion &x, unsigned char *w) {
            if constexpr (at % 16 == 0)
                K::template expand<at>(w, v, x.control, x.extras);
            else
                K::template expand<at - 8>(w, v, x.controlHigh, x.extras);
        };
        size_t n = 0;
        if (tildes == 0) {
            kernels::forEachPlace<8>([&](auto at) {
                const Expansion &x = groupEntry(at);
                expandGroup(at, x, o + n);
                n += x.length;
            });
        }
        if (tildes != 0 || n > 16 * BLOCK / 8) {
            // Tildes, or a group with too many changes of mode: in groups
            // of 4.
            n = 0;
            kernels::forEachPlace<4>([&](auto at) {
                const Expansion &x =
                    EXPAND.byQuarter[(modesAt(at) & 0x1F) | (tildes >> at & 0xF) << 5];
                K::template expand<at>(o + n, v, x.control, x.extras);
                n += x.length;
            });
        }
        n -= last;
        p += BLOCK - last;
        o += n;
        state = modes >> 63;
        return true;
    }

    static void run(Encoder *e, ByteIn *in, ByteOut *out, PairEncoding enc, int closeLeadByte,
                    int closeTrailByte)
    {
        auto range = [](ByteRange r) { return K::range((unsigned char)r.lo, (unsigned char)r.hi); };
        WholeBlocks w = {range(enc.lead),
                         range(enc.trail),
                         range(enc.trail2),
                         K::range((unsigned char)closeLeadByte, (unsigned char)closeLeadByte),
                         K::range((unsigned char)closeTrailByte, (unsigned char)closeTrailByte),
                         (unsigned char)closeLeadByte,
                         (unsigned char)closeTrailByte,
                         e->gbMode};
        kernels::wholeBlocks<WHOLE_ROOM>(in, out, w);
        e->gbMode = w.state;
    }
};

// Runs the whole blocks with the layout and -n as constants, as a function
// of their own (Apart), which measures faster than inlined into the loop of
// runs.
template <class K, BlockMapping MAPPING>
void runWholeBlocks(Encoder *e, ByteIn *in, ByteOut *out, const PairEncoding &enc, int closeLead,
                    int closeTrail, bool crToLf)
{
    if (crToLf)
        kernels::Apart<K>::template run<WholeBlocks<K, MAPPING, true>>(e, in, out, enc, closeLead,
                                                                       closeTrail);
    else
        kernels::Apart<K>::template run<WholeBlocks<K, MAPPING, false>>(e, in, out, enc, closeLead,
                                                                        closeTrail);
}

}  // namespace

}  // namespace hzencode

#include "utf8blocks.h"

namespace hzencode {

namespace {

// Whether a UTF-8 character with a GB code starts at p.
inline bool startsUtf8Char(const unsigned char *p)
{
    unsigned char code[2];
    size_t k;
    utf8RunToGb(p, 1, 1, code, &k);
    return k == 1;
}

// For UTF-8 outside GB mode, at the high byte p[*pos]: when it starts a
// character with a GB code, writes the escapes that a run of characters
// needs there (with a soft break first when one is due), as many of the
// characters as follow in the block and the line takes, and "~}" when an
// ASCII byte follows in the block; returns whether it wrote anything, and
// sets *gbMode to whether the run is still open. Otherwise writes nothing.
inline bool utf8Run(const unsigned char *p, size_t *pos, unsigned char **out, long long *column,
                    bool *gbMode, bool lineControl, long long maxLen)
{
    const bool soft = lineControl && charBreakDue(maxLen, *column, false);
    const long long start = (soft ? 0 : *column) + 2;
    unsigned char *const o = *out, *const codes = o + (soft ? 4 : 2);
    size_t k;
    const size_t taken = utf8RunToGb(p + *pos, BLOCK - *pos,
                                     lineControl ? (size_t)charRoom(maxLen, start) : SIZE_MAX,
                                     codes, &k);
    if (k == 0)
        return false;
    memcpy(o, soft ? "~\n~{" : "~{", soft ? 4 : 2);
    *out = codes + 2 * k;
    *pos += taken;
    *column = start + 2 * (long long)k;
    *gbMode = *pos >= BLOCK || p[*pos] >= 0x80;
    if (!*gbMode) {
        memcpy(*out, "~}", 2);
        *out += 2;
        *column += 2;
    }
    return true;
}

}  // namespace

// The block loop of kernel K, for UTF-8 or for a pair encoding: two
// instantiations, so that neither pays for the branches of the other. (Of
// external linkage, so that it is not inlined into the loop of blocks and
// steps, where it measures slower.)
template <class K, bool utf8>
void encodeBlocks(Encoder *e, ByteIn *in, ByteOut *out)
{
    if (utf8 && e->atStart)
        return;
    if (inLeft(in) < 2 * BLOCK)
        return;  // at the end of the input buffer, the step takes a byte at a time
    // The settings as locals: a store through a byte pointer could change a
    // global as far as the compiler knows, and it would read them again.
    const bool lineControl = termStyle != 0, crToLf = CR2LF != 0;
    const long long maxLen = lineControl ? MAXLEN : 0;
    const PairEncoding pairs = encoding->pairs;
    const BlockMapping mapping = encoding->blocks;
    const bool highBit = mapping == HIGH_BIT;
    const bool oneRange = pairs.lead.lo == pairs.trail.lo && pairs.lead.hi == pairs.trail.hi &&
                          pairs.trail2.lo == pairs.trail.lo && pairs.trail2.hi == pairs.trail.hi;
    // The pair whose code would read as "~}", which the step drops (copied
    // out of the variables whose address the mapping takes); UTF-8 has none.
    int lead7E = 0, trail7D = 0;
    if (!utf8)
        pairs.fromGb(0x7E, 0x7D, &lead7E, &trail7D);
    const int closeLead = lead7E, closeTrail = trail7D;
    // The whole blocks know 8-bit GB by one range for lead and trail.
    const bool wholeBlocks = !lineControl && (!highBit || oneRange);

    while (inLeft(in) >= 2 * BLOCK && outRoom(out) >= OUT_ROOM) {
        if constexpr (K::WHOLE_BLOCKS && !utf8) {
            if (wholeBlocks) {
                if (highBit)
                    runWholeBlocks<K, HIGH_BIT>(e, in, out, pairs, closeLead, closeTrail, crToLf);
                else
                    runWholeBlocks<K, SGB_ARITHMETIC>(e, in, out, pairs, closeLead, closeTrail,
                                                      crToLf);
                if (inLeft(in) < 2 * BLOCK || outRoom(out) < OUT_ROOM)
                    break;
            }
        }
        if constexpr (K::WHOLE_BLOCKS && utf8) {
            if (!lineControl) {
                runUtf8WholeBlocks<K>(e, in, out, crToLf);
                if (inLeft(in) < 2 * BLOCK || outRoom(out) < OUT_ROOM)
                    break;
            }
        }
        const size_t base = in->pos;
        const unsigned char *const p = inNext(in);
        unsigned char *o = outNext(out);
        const uint64_t tildes = K::equal(p, '~'), returns = crToLf ? K::equal(p, '\r') : 0;
        const uint64_t stops = tildes | returns;
        const uint64_t closes = !utf8 ? K::equal(p, (unsigned char)closeLead) &
                                            (K::equal(p, (unsigned char)closeTrail) >> 1)
                                      : 0;
        if (!K::WHOLE_BLOCKS && !utf8 && highBit && !lineControl) {
            size_t k = simpleBlock<K>(e, p, &o, stops | closes);
            if (k != 0) {
                bulkDone(in, k, out, (size_t)(o - outNext(out)));
                continue;
            }
        }
        const uint64_t lineFeeds = lineControl ? K::equal(p, '\n') : 0;
        const uint64_t high = K::high(p);
        const uint64_t text = ~high & ~stops;
        // Bit i: a valid character of a pair encoding starts at byte i,
        // other than the pair that reads as "~}"; the trail of one at the
        // block's last byte is the next block's first byte.
        uint64_t chars = 0;
        if (!utf8) {
            const uint64_t lead = rangeBits<K>(p, pairs.lead);
            uint64_t trail = oneRange
                                 ? lead
                                 : rangeBits<K>(p, pairs.trail) | rangeBits<K>(p, pairs.trail2);
            const int next = p[BLOCK];
            const bool nextTrail = isTrail(pairs, next) &&
                                   !(p[BLOCK - 1] == closeLead && next == closeTrail);
            trail = trail >> 1 | (uint64_t)nextTrail << 63;
            chars = lead & trail & ~closes;
        }

        size_t pos = 0;
        bool gbMode = e->gbMode;
        long long column = e->column;
        // Hands the byte at pos to the step and takes up the block after it
        // (a step may take a byte past the block's end).
        auto step = [&]() {
            bulkDone(in, base + pos - in->pos, out, (size_t)(o - outNext(out)));
            e->gbMode = gbMode;
            e->column = column;
            encodeByte(e, getByte(in), in, out);
            pos = in->pos - base;
            o = outNext(out);
            gbMode = e->gbMode;
            column = e->column;
        };
        while (pos < BLOCK) {
            if (!gbMode) {
                size_t n = runLength(text >> pos);
                if (n > BLOCK - pos)
                    n = BLOCK - pos;
                if (lineControl) {
                    // A line feed with no break due before it ends the line,
                    // and so do the line feeds right after it.
                    uint64_t ends = lineFeeds >> pos & lowBits(n);
                    if (ends != 0) {
                        size_t k = lowestBit(ends);
                        if (!textBreakDue(maxLen, column + (long long)k, '\n')) {
                            k += runLength(lineFeeds >> (pos + k));
                            K::copy(p + pos, k, o, 0);
                            o += k;
                            pos += k;
                            column = 0;
                            continue;
                        }
                        n = k;
                    }
                    long long room = textRoom(maxLen, column);
                    if ((long long)n > room)
                        n = room > 0 ? (size_t)room : 0;
                }
                K::copy(p + pos, n, o, 0);
                o += n;
                pos += n;
                column += (long long)n;
                if (pos >= BLOCK)
                    break;
                const int c = p[pos];
                if (c < 0x80) {
                    // A tilde, a carriage return under -n, or a text byte
                    // before which a break is due.
                    if (lineControl && textBreakDue(maxLen, column, c)) {
                        *o++ = '~';
                        *o++ = '\n';
                        column = 0;
                    }
                    if (c == '~') {
                        // The tildes in a row, as many as the line takes.
                        size_t m = runLength(tildes >> pos);
                        long long fit = textRoom(maxLen, column) / 2;
                        if (lineControl && (long long)m > fit)
                            m = (size_t)fit;
                        memset(o, '~', 2 * m);
                        o += 2 * m;
                        column += 2 * (long long)m;
                        pos += m;
                    } else if (c == '\r' && crToLf) {
                        // Each a line feed, after which no break is due.
                        size_t m = runLength(returns >> pos);
                        memset(o, '\n', m);
                        o += m;
                        column = 0;
                        pos += m;
                    }
                } else if (utf8) {
                    if (!utf8Run(p, &pos, &o, &column, &gbMode, lineControl, maxLen)) {
                        // High bytes that start no character, one after
                        // another.
                        do
                            step();
                        while (pos < BLOCK && p[pos] >= 0x80 && !gbMode &&
                               !startsUtf8Char(p + pos));
                    }
                } else if (chars >> pos & 1) {
                    if (lineControl && charBreakDue(maxLen, column, false)) {
                        *o++ = '~';
                        *o++ = '\n';
                        column = 0;
                    }
                    *o++ = '~';
                    *o++ = '{';
                    column += 2;
                    gbMode = true;
                } else {
                    // High bytes that start no character, one after another,
                    // straight to the step.
                    bulkDone(in, base + pos - in->pos, out, (size_t)(o - outNext(out)));
                    e->gbMode = gbMode;
                    e->column = column;
                    do {
                        encodeByte(e, getByte(in), in, out);
                        pos = in->pos - base;
                    } while (pos < BLOCK && p[pos] >= 0x80 && !(chars >> pos & 1) && !e->gbMode);
                    o = outNext(out);
                    gbMode = e->gbMode;
                    column = e->column;
                }
                continue;
            }

            bool cut = false;
            if (!utf8) {
                // Characters follow one another at even distances from pos.
                size_t n = pairRun(chars >> pos);
                if (lineControl) {
                    long long room = 2 * charRoom(maxLen, column);
                    if ((long long)n > room) {
                        n = (size_t)room;
                        cut = true;
                    }
                }
                blockMap<TO_GB, K>(mapping, p + pos, n, o);
                o += n;
                pos += n;
                column += (long long)n;
                if (pos >= BLOCK)
                    break;
            } else {
                // As many UTF-8 characters as follow and the line takes.
                const size_t most = lineControl ? (size_t)charRoom(maxLen, column) : SIZE_MAX;
                size_t k;
                pos += utf8RunToGb(p + pos, BLOCK - pos, most, o, &k);
                o += 2 * k;
                column += 2 * (long long)k;
                if (pos >= BLOCK)
                    break;
                cut = k == most && startsUtf8Char(p + pos);
            }
            if (cut) {
                // A character follows, with a soft break due before it: GB
                // mode closes for the break and opens again.
                memcpy(o, "~}~\n~{", 6);
                o += 6;
                column = 2;
            } else if (p[pos] < 0x80) {
                *o++ = '~';
                *o++ = '}';
                column += 2;
                gbMode = false;
            } else {
                step();
            }
        }
        bulkDone(in, base + pos - in->pos, out, (size_t)(o - outNext(out)));
        e->gbMode = gbMode;
        e->column = column;
    }
}

template <class K>
void EncodeLoop::blocks(Encoder *e, ByteIn *in, ByteOut *out)
{
    if (encoding->blocks == UTF8_TABLES)
        encodeBlocks<K, true>(e, in, out);
    else
        encodeBlocks<K, false>(e, in, out);
}

void filterWith(kernels::Kernel k, ByteIn *in, ByteOut *out)
{
    blockLoop<EncodeLoop>(k, in, out);
}

}  // namespace hzencode
