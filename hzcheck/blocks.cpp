// The block loop of hzcheck, once for each kernel: valid HZ, which needs no
// report and no repair and goes out unchanged, is taken 64 bytes at a time
// on bit masks (bit i for byte i), and every other byte goes to the
// one-byte step, checkByte.
#include "checker.h"
#include "hzsyntax.h"

namespace hzcheck {

namespace {

using kernels::BLOCK;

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
    const uint64_t cells = K::inRange(p, GB_FIRST, GB_LAST);
    uint64_t rows = 0;
    for (const RowRun &r : fullRowRuns)
        rows |= K::inRange(p, (unsigned char)r.first, (unsigned char)r.last);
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

Counts checkWith(kernels::Kernel kernel, const char *name, ByteIn *in, ByteOut *out)
{
    return kernels::withKernel<CheckLoop>(kernel, name, in, out);
}

}  // namespace hzcheck
