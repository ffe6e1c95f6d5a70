// Reading a UTF-8 sequence, and the tables between GB codes and Unicode,
// which the compiler builds from the list of unicode.inc: nothing is
// computed when a program starts.
#include "utf8.h"

long readUtf8(int c, ByteIn *in)
{
    const int length = utf8Length(c);
    long cp = c & (0x7F >> length);
    int bytes[4] = {c};
    int k = 1;
    for (; k < length; k++) {
        int b = getByte(in);
        if (!utf8Follows(c, k, b)) {
            if (b < 0 && readFailed(in))
                return -1;
            ungetByte(in, b);
            break;
        }
        bytes[k] = b;
        cp = cp << 6 | (b & 0x3F);
    }
    if (length != 0 && k == length)
        return cp;
    // c, then continuation bytes, which read afresh would begin no sequence
    // either: each is reported in turn.
    for (int j = 0; j < k; j++)
        putMessage(&stdErr, "ignored invalid UTF-8 byte: %2x\n", bytes[j]);
    return -1;
}

namespace {

// The Unicode character of each GB code, 0 for none.
constexpr uint16_t characters[94 * 94] = {
#include "unicode.inc"
};

// What only the encoders map: a character and its GB code.
struct Extra {
    uint16_t cp;
    unsigned char row, cell;
};
constexpr Extra encoderOnly[] = {{0x00B7, 0x21, 0x24}, {0x2014, 0x21, 0x2A}};

// Where the GB code of cp (0x80..0xFFFF) goes in t. The first character of
// a group of 64 gives the group the next block of gbOf3; *blocks counts
// the blocks given so far.
constexpr unsigned char *place(UnicodeTables &t, unsigned cp, int *blocks)
{
    if (cp < 0x800)
        return t.gbOf2[cp - 0x80];
    uint16_t &block = t.blockOf3[(cp >> 6 & 0x3F) << 8 | cp >> 12];
    if (block == 0)
        block = (uint16_t)(*blocks)++;
    return t.gbOf3[block][cp & 0x3F];
}

// Fills t, all 0 before, and returns the number of blocks of gbOf3 used.
constexpr int fill(UnicodeTables &t)
{
    int blocks = 1;
    for (int k = 0; k < 94 * 94; k++) {
        unsigned cp = characters[k];
        if (cp == 0)
            continue;
        Utf8Bytes &u = t.utf8[k];
        if (cp < 0x800) {
            u.bytes[0] = (unsigned char)(0xC0 | cp >> 6);
            u.bytes[1] = (unsigned char)(0x80 | (cp & 0x3F));
            u.length = 2;
        } else {
            u.bytes[0] = (unsigned char)(0xE0 | cp >> 12);
            u.bytes[1] = (unsigned char)(0x80 | (cp >> 6 & 0x3F));
            u.bytes[2] = (unsigned char)(0x80 | (cp & 0x3F));
            u.length = 3;
        }
        unsigned char *gb = place(t, cp, &blocks);
        gb[0] = (unsigned char)(0x21 + k / 94);
        gb[1] = (unsigned char)(0x21 + k % 94);
    }
    for (const Extra &e : encoderOnly) {
        unsigned char *gb = place(t, e.cp, &blocks);
        gb[0] = e.row;
        gb[1] = e.cell;
    }
    return blocks;
}

constexpr UnicodeTables build()
{
    UnicodeTables t{};
    fill(t);
    return t;
}

constexpr int blocksUsed()
{
    UnicodeTables t{};
    return fill(t);
}

static_assert(blocksUsed() == UNICODE_BLOCKS, "UNICODE_BLOCKS must be the number of blocks");

}  // namespace

constexpr UnicodeTables unicodeTables = build();
