// The block loop of the decoders, once for each kernel: 64 input bytes at a
// time are classified into bit masks (bit i for byte i), and the loop walks
// the block run by run. Runs of ASCII and of GB codes, "~~", "~{", "~}",
// soft breaks and line feeds under -n are taken here; any other byte goes
// to the one-byte step, and the loop goes on in the same block after it.
#include "encodings.h"
#include "hzsyntax.h"
#include "loops.h"
#include "step.h"

#include <cstring>

#include "hzblock.h"
#include "kernels/wholeblocks.h"
#include "utf8blocks.h"

namespace hzdecode {

using kernels::BLOCK;
using kernels::pairRun;
using kernels::runLength;

// No two input bytes give more than three output bytes (a GB code in
// UTF-8); a copy may write up to a block past its end.
const size_t OUT_ROOM = 3 * BLOCK;

namespace {

// The whole-block loop of kernel K for the layout of the output encoding,
// with -n (LF_TO_CR) or without. convert takes the block at p when it is
// HZ that reads without a message (hzblock.h; an escape or unit whose
// second byte is the next block's first waits for that block) and writes it
// at o at once, without a branch per run: the bytes to keep, compacted a
// lane at a time by shuffles from a table.
template <class K, BlockMapping MAPPING, bool LF_TO_CR>
struct WholeBlocks {
    typename K::Range gbBytes;
    bool state;  // GB mode

    bool convert(const unsigned char *&p, unsigned char *&o)
    {
        const typename K::Block b = K::load(p);
        HzBlock h;
        if (!readHz<K>(p, b, state, gbBytes, &h))
            return false;
        typename K::Block v = b;
        // A block without an escape takes the same path as any other: a
        // shorter one for it would cost a mispredicted branch wherever
        // blocks with escapes and blocks without them come in turn, as in
        // most text, which measures slower than the instructions it saves.
        //
        // An escape or unit that begins at the last byte goes whole into
        // the next block. Every other byte is kept but those of the escapes
        // ("~~" keeps its second tilde, "~\n" nothing): the units and the
        // text. The bytes of "~{" are mapped with the units (whose rows are
        // at the places of the parity of their "~{") and dropped.
        const uint64_t softBreaks = h.escapes & ~(h.tildes >> 1);
        const uint64_t keep = ~(h.opens | h.opens << 1 | h.closes | h.closes << 1 | h.escapes |
                                softBreaks << 1 | h.last << 63);
        if constexpr (MAPPING == HIGH_BIT)
            v = K::setHighAt(b, h.gb);
        else
            v = K::template mapAt<GbToSgb>(b, K::load(p + 1), rowPlaces(h));
        if constexpr (LF_TO_CR)
            v = K::putAt(v, K::equal(b, '\n') & keep, '\r');
        size_t n = 0;
        kernels::forEachPlace<16>([&](auto at) {
            const unsigned k = (unsigned)(keep >> at & 0xFF),
                           l = (unsigned)(keep >> (at + 8) & 0xFF);
            const size_t m = K::bitCount(k);
            K::template compactPair<at>(o + n, v, kernels::COMPACT.control[k],
                                        kernels::COMPACT.second[l], m);
            n += m + K::bitCount(l);
        });
        p += BLOCK - h.last;
        o += n;
        state = (h.last ? h.inGb : h.gb) >> 63;
        return true;
    }

    static void run(bool *gbMode, ByteIn *in, ByteOut *out)
    {
        WholeBlocks w = {K::range(GB_FIRST, GB_LAST), *gbMode};
        kernels::wholeBlocks<OUT_ROOM>(in, out, w);
        *gbMode = w.state;
    }
};

// Runs the whole blocks with the layout and -n as constants, as a function
// of their own (Apart), which measures faster than inlined into the loop of
// runs.
template <class K>
void runWholeBlocks(bool *gbMode, ByteIn *in, ByteOut *out, bool highBit, bool lfToCr)
{
    if (highBit)
        lfToCr ? kernels::Apart<K>::template run<WholeBlocks<K, HIGH_BIT, true>>(gbMode, in, out)
               : kernels::Apart<K>::template run<WholeBlocks<K, HIGH_BIT, false>>(gbMode, in, out);
    else
        lfToCr
            ? kernels::Apart<K>::template run<WholeBlocks<K, SGB_ARITHMETIC, true>>(gbMode, in, out)
            : kernels::Apart<K>::template run<WholeBlocks<K, SGB_ARITHMETIC, false>>(gbMode, in,
                                                                                     out);
}

}  // namespace

// The block loop of kernel K, for UTF-8 or for a pair encoding: two
// instantiations, so that neither pays for the branches of the other. (Of
// external linkage, so that it is not inlined into the loop of blocks and
// steps, where it measures slower.)
template <class K, bool utf8>
void decodeBlocks(bool *gbModeFlag, ByteIn *in, ByteOut *out)
{
    const bool lfToCr = LF2CR != 0;
    const BlockMapping mapping = encoding->blocks;
    bool gbMode = *gbModeFlag;
    while (inLeft(in) >= 2 * BLOCK) {
        if constexpr (K::WHOLE_BLOCKS && !utf8)
            runWholeBlocks<K>(&gbMode, in, out, mapping == HIGH_BIT, lfToCr);
        if constexpr (K::WHOLE_BLOCKS && utf8)
            if (!lfToCr)
                runUtf8WholeBlocks<K>(&gbMode, in, out);
        if (inLeft(in) < 2 * BLOCK || outRoom(out) < OUT_ROOM)
            break;
        const size_t base = in->pos;
        const unsigned char *const p = inNext(in);
        unsigned char *o = outNext(out);
        const uint64_t tilde = K::equal(p, TILDE), lineFeeds = lfToCr ? K::equal(p, '\n') : 0;
        const uint64_t text = ~K::high(p) & ~tilde & ~lineFeeds;
        // Bit i: a unit of two GB bytes starts at i, both 0x21..0x7E and its
        // row not a tilde (that may be "~}" or out of range). A cell that is
        // a tilde is a code like any other.
        // The cell of a unit at the block's last byte is the next block's
        // first byte.
        const uint64_t cells = K::inRange(p, GB_FIRST, GB_LAST);
        const uint64_t nextCell = (uint64_t)gbByte(p[BLOCK]) << 63;
        const uint64_t units = cells & ~tilde & (cells >> 1 | nextCell);

        size_t pos = 0;
        // Hands the byte at pos to the step and takes up the block after it
        // (a step may take a byte past the block's end).
        auto step = [&]() {
            bulkDone(in, base + pos - in->pos, out, (size_t)(o - outNext(out)));
            decodeByte(&gbMode, getByte(in), in, out);
            pos = in->pos - base;
            o = outNext(out);
        };
        while (pos < BLOCK) {
            if (!gbMode) {
                size_t n = runLength(text >> pos);
                if (n > BLOCK - pos)
                    n = BLOCK - pos;
                K::copy(p + pos, n, o, 0);
                o += n;
                pos += n;
                if (pos >= BLOCK)
                    break;
                // The byte after a tilde lies within the buffer, if past the
                // block.
                const int c = p[pos], c2 = p[pos + 1];
                const Escape escape = c == TILDE ? escapeAfterTilde(c2) : ESCAPE_UNKNOWN;
                if (c == '\n') {
                    // Under -n: each line feed in a row a carriage return.
                    size_t m = runLength(lineFeeds >> pos);
                    memset(o, '\r', m);
                    o += m;
                    pos += m;
                } else if (escape == ESCAPE_TILDE) {
                    // Each "~~" in a row a tilde (the last pair may reach
                    // into the next block).
                    size_t pairs = runLength(tilde >> pos) / 2;
                    if (pairs == 0)
                        pairs = 1;
                    memset(o, '~', pairs);
                    o += pairs;
                    pos += 2 * pairs;
                } else if (escape == ESCAPE_SOFT_BREAK) {
                    pos += 2;
                } else if (escape == ESCAPE_GB_MODE) {
                    pos += 2;
                    gbMode = true;
                } else {
                    // High bytes or rare escapes, straight to the step, and
                    // the bytes among them that would make runs of one byte,
                    // into the blocks after this one while they last.
                    bulkDone(in, base + pos - in->pos, out, (size_t)(o - outNext(out)));
                    do {
                        decodeByte(&gbMode, getByte(in), in, out);
                        pos = in->pos - base;
                    } while (inLeft(in) >= 2 * BLOCK && !gbMode &&
                             (p[pos] >= 0x80 || p[pos] == TILDE || p[pos + 1] >= 0x80 ||
                              p[pos + 1] == TILDE));
                    o = outNext(out);
                }
                continue;
            }

            // Units follow one another at even distances from pos.
            const size_t n = pairRun(units >> pos);
            size_t taken = n;
            if constexpr (utf8) {
                // Up to a code without a character, which the step writes.
                unsigned char *end;
                taken = gbRunToUtf8(p + pos, n, o, &end);
                o = end;
            } else {
                blockMap<FROM_GB, K>(mapping, p + pos, n, o);
                o += n;
            }
            pos += taken;
            if (pos >= BLOCK)
                break;
            if (taken < n) {
                // Codes without a character, one after another.
                do
                    step();
                while (pos < BLOCK && gbMode && (units >> pos & 1) &&
                       gb2utf8(p[pos], p[pos + 1]).length == 0);
            } else if (gbModeEnd(p[pos], p[pos + 1])) {
                pos += 2;
                gbMode = false;
            } else {
                step();
            }
        }
        bulkDone(in, base + pos - in->pos, out, (size_t)(o - outNext(out)));
    }
    *gbModeFlag = gbMode;
}

template <class K>
void DecodeLoop::blocks(bool *gbMode, ByteIn *in, ByteOut *out)
{
    if (encoding->blocks == UTF8_TABLES)
        decodeBlocks<K, true>(gbMode, in, out);
    else
        decodeBlocks<K, false>(gbMode, in, out);
}

void filterWith(kernels::Kernel k, ByteIn *in, ByteOut *out)
{
    blockLoop<DecodeLoop>(k, in, out);
}

}  // namespace hzdecode
