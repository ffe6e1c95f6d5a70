// The whole-block loop of hzenc-utf8 without -t: a block of text and
// characters of three bytes in UTF-8 (the Chinese ones of GB 2312, and its
// punctuation) is turned into 8-bit GB at once, each character's code looked
// up without a branch of its own, and that block of 8-bit GB then goes
// through hzenc-dos's whole block (blocks.cpp), which writes the escapes,
// doubles the tildes and closes GB mode before text. A block that holds
// anything else (a character of two or four bytes, an invalid byte, one
// without a GB code) goes to the loop of runs, which writes the messages.
// Included by blocks.cpp after its whole blocks, in its namespace.
#ifndef HZENCODE_UTF8BLOCKS_H
#define HZENCODE_UTF8BLOCKS_H

namespace hzencode {

namespace {

// Blocks with fewer than UTF8_CHARS characters (text alone among them) go
// to the loop of runs, which is faster on them, and so do blocks with
// anything the loop of runs writes a message for. After any such block the
// whole blocks wait for UTF8_WAIT calls: in text with few characters, or
// a flood of bytes without a character, they would read most blocks twice.
const unsigned UTF8_CHARS = 8, UTF8_WAIT = 64;

// The room of a block: hzenc-dos's, as the 8-bit GB of a block of UTF-8 is
// at most as long as the block.
const size_t UTF8_WHOLE_ROOM = WHOLE_ROOM;

// A block is made into 8-bit GB one block ahead of hzenc-dos's whole block
// that writes it: read back at once, the many small stores that make it
// could not be forwarded to the loads, which would wait for them.
template <class K, bool CR_TO_LF>
struct Utf8WholeBlocks {
    WholeBlocks<K, HIGH_BIT, CR_TO_LF> gb;  // hzenc-dos's whole block
    typename K::Range leadRange, nextRange;
    bool state;    // GB mode
    bool refused;  // whether a block was refused

    // A block made ready: where it starts, the number of its bytes taken
    // (0 when it is refused) and of the bytes of its 8-bit GB.
    struct Ready {
        const unsigned char *from;
        size_t end, n;
        alignas(64) unsigned char dos[3 * BLOCK];
    };
    Ready ready[2];
    unsigned current;

    // Makes the block at p ready in r.
    void prepare(const unsigned char *p, Ready &r)
    {
        r.from = p;
        r.end = 0;
        const typename K::Block b = K::load(p);
        const uint64_t high = K::high(b);
        // Each lead E0..EF must be followed by two continuation bytes
        // 80..BF and every other high byte must be one of those; the lead of
        // a character cut by the block's end waits for the next block.
        const uint64_t leads = K::inRange(b, leadRange), nexts = K::inRange(b, nextRange);
        const uint64_t follows = leads << 1 | leads << 2;
        if ((high & ~(leads | nexts)) != 0 || nexts != follows)
            return;
        const uint64_t cut = leads >> 62;
        const size_t end = cut == 0 ? BLOCK : cut & 1 ? BLOCK - 2 : BLOCK - 1;
        const uint64_t whole = leads & kernels::lowBits(end);
        if (K::bitCount(whole) < UTF8_CHARS)
            return;

        // The block as 8-bit GB: the bytes but the third of each character,
        // then each character's code with the high bits set in place of
        // its first two bytes, and after them bytes of the mode of the last
        // one, which write one byte each and no escape, to fill the block
        // that hzenc-dos's whole block takes.
        const uint64_t keep = kernels::lowBits(end) & ~(whole << 2);
        size_t n = 0;
        kernels::forEachPlace<8>([&](auto at) {
            const unsigned group = (unsigned)(keep >> at & 0xFF);
            K::template compact<at>(r.dos + n, b, kernels::COMPACT.control[group]);
            n += K::bitCount(group);
        });
        const bool lastHigh = high >> kernels::highestBit(keep) & 1;
        memset(r.dos + n, lastHigh ? 0xA1 : 'a', 2 * BLOCK);
        // A code of 0 is a character without one (or an overlong form or a
        // surrogate): it gives bytes 0x80, which hzenc-dos's whole block
        // refuses, and the block goes to the loop of runs.
        const UnicodeTables &t = unicodeTables;
        size_t k = 0;
        for (uint64_t left = whole; left != 0; left &= left - 1, k++) {
            const size_t i = kernels::lowestBit(left);
            // Its three bytes alone: a character at the end of the block
            // that follows the one being written may end with the input.
            uint16_t first;
            memcpy(&first, p + i, sizeof first);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            first = (uint16_t)(first >> 8 | first << 8);
#endif
            const unsigned group = t.groupOf3[first & 0x3F0F];
            // The two bytes as one word, whose high bits are set by one OR
            // whatever the order of its bytes.
            uint16_t code;
            memcpy(&code, t.gbOf3[group + (p[i + 2] & 0x3F)], sizeof code);
            code |= 0x8080;
            memcpy(r.dos + i - k, &code, sizeof code);
        }
        r.end = end;
        r.n = n;
    }

    bool convert(const unsigned char *&p, unsigned char *&o)
    {
        Ready *r = &ready[current];
        if (r->from != p)
            prepare(p, *r);
        if (r->end == 0) {
            refused = true;
            return false;
        }
        current ^= 1;
        prepare(p + r->end, ready[current]);
        gb.state = state;
        const unsigned char *q = r->dos;
        unsigned char *w = o;
        if (!gb.convert(q, w)) {
            refused = true;
            return false;
        }
        o = w - ((size_t)(q - r->dos) - r->n);
        p += r->end;
        state = gb.state;
        return true;
    }

    // Whether it refused a block.
    static bool run(Encoder *e, ByteIn *in, ByteOut *out)
    {
        const PairEncoding &pairs = dosEncoding.pairs;
        auto range = [](int lo, int hi) { return K::range((unsigned char)lo, (unsigned char)hi); };
        Utf8WholeBlocks u = {{range(pairs.lead.lo, pairs.lead.hi),
                              range(pairs.trail.lo, pairs.trail.hi),
                              range(pairs.trail2.lo, pairs.trail2.hi), range(0xFE, 0xFE),
                              range(0xFD, 0xFD), 0xFE, 0xFD, e->gbMode},
                             range(0xE0, 0xEF),
                             range(0x80, 0xBF),
                             e->gbMode,
                             false,
                             {},
                             0};
        kernels::wholeBlocks<UTF8_WHOLE_ROOM>(in, out, u);
        e->gbMode = u.state;
        return u.refused;
    }
};

// The wait of hzenc-utf8's whole blocks.
kernels::Backoff<UTF8_WAIT> utf8Backoff;

template <class K>
void runUtf8WholeBlocks(Encoder *e, ByteIn *in, ByteOut *out, bool crToLf)
{
    utf8Backoff.run([&] {
        return crToLf ? kernels::Apart<K>::template run<Utf8WholeBlocks<K, true>>(e, in, out)
                      : kernels::Apart<K>::template run<Utf8WholeBlocks<K, false>>(e, in, out);
    });
}

}  // namespace

}  // namespace hzencode

#endif
