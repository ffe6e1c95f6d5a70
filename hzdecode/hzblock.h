// A block of HZ read at once, on bit masks (bit i for byte i), for the
// whole-block loop of the decoders: where GB mode is, where the escapes are,
// and whether the block is HZ that a decoder reads without a message.
//
// Outside GB mode an escape starts at a tilde at an even place of its run
// of tildes. Inside, the input goes in units from the "~{", and "~}" ends
// it; so where every "~{" is an escape outside GB mode and every tilde
// followed by "}" ends GB mode, GB mode is the prefix XOR of those tildes,
// and the block reads without a message when that holds, each run of
// units is whole (it ends GB mode at the parity it began at), every byte in
// GB mode is a GB byte and none outside it is 0x80 or above, and every
// other escape is "~~" or a soft break. A GB code whose cell is a tilde is a
// unit like any other; one whose row is "{" or "}" after such a cell
// (neither row has a character) is not read here.
#ifndef HZDECODE_HZBLOCK_H
#define HZDECODE_HZBLOCK_H

#include "hzsyntax.h"
#include "kernels/kernels.h"

struct HzBlock {
    uint64_t tildes;
    uint64_t opens, closes;  // the tildes of "~{" and of "~}"
    uint64_t gb;             // from the tilde of "~{" to the byte before the tilde of "~}"
    uint64_t inGb;           // GB mode before each byte
    uint64_t gbOdd;          // the part of gb whose "~{" is at an odd place
    uint64_t escapes;        // the tildes that begin escapes outside GB mode
    uint64_t last;           // 1 where an escape or unit begins at the last byte
};

// The first bytes of the units, the rows, and the tildes of "~{": the
// bytes of GB mode at the parity of their run's "~{".
inline uint64_t rowPlaces(const HzBlock &h)
{
    return ((h.gb ^ h.gbOdd) & kernels::EVEN_BITS) | (h.gbOdd & ~kernels::EVEN_BITS);
}

// Reads the block b at p (with a byte after it), whose first byte begins
// an escape, a unit or text, in GB mode or not. Returns false for a block
// that does not read without a message. gbBytes is the range of GB bytes.
template <class K>
bool readHz(const unsigned char *p, const typename K::Block &b, bool gbMode,
            const typename K::Range &gbBytes, HzBlock *h)
{
    const uint64_t modeIn = gbMode ? ~(uint64_t)0 : 0;
    if (K::hasHigh(b))
        return false;
    // The block one byte on: bit i of a mask of it tells of byte i + 1.
    const typename K::Block next = K::load(p + 1);
    const uint64_t tildes = K::equal(b, TILDE);
    // Runs of tildes are rarely longer than two.
    const uint64_t starts = (tildes & tildes << 1 & tildes << 2) != 0 ? kernels::pairStarts(tildes)
                                                                      : tildes & ~(tildes << 1);
    const uint64_t opens = starts & K::equal(next, GB_MODE_ON),
                   closes = tildes & K::equal(next, GB_MODE_OFF);
    const uint64_t gb = K::prefixXor(opens | closes) ^ modeIn;
    const uint64_t inGb = gb << 1 | gbMode;
    if (((opens & inGb) | (closes & ~inGb) | (gb & ~K::inRange(b, gbBytes))) != 0)
        return false;
    // The runs whose "~{" is at an even place, the one the block begins in
    // among them (at its first unit).
    const uint64_t gbEven = K::prefixXor((opens | closes) & kernels::EVEN_BITS) ^ modeIn;
    const uint64_t gbOdd = gb ^ gbEven;
    if ((gbEven & gbOdd) != 0)
        return false;
    const uint64_t text = ~gb & ~(closes | closes << 1);
    const uint64_t escapes = starts & text;
    if ((escapes & ~K::equalEither(next, TILDE, SOFT_BREAK)) != 0)
        return false;
    // A unit at the last byte is a row where its run began at an odd place.
    *h = HzBlock{tildes, opens, closes,  gb,
                 inGb,   gbOdd, escapes, (escapes | opens | closes | gbOdd) >> 63};
    return true;
}

#endif
