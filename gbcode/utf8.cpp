// Reading a UTF-8 sequence, the tables between GB codes and Unicode, which
// the compiler builds from the list of unicode.inc (nothing is computed when
// a program starts), and the steps of the encoders and the decoders.
#include "utf8.h"

#include "unicode.h"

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

size_t utf8RunToGb(const unsigned char *p, size_t n, size_t max, unsigned char *o, size_t *chars)
{
    const UnicodeTables &t = unicodeTables;
    size_t i = 0, k = 0;
    for (;;) {
        // Characters of three bytes, the Chinese ones among them, in a loop
        // of their own: the k-th of them starts at i + 3 * k.
        size_t most = (n - i + 2) / 3;
        if (most > max - k)
            most = max - k;
        const unsigned char *q = p + i;
        unsigned char *g = o + 2 * k;
        size_t j = 0;
        for (; j < most; j++) {
            const uint32_t w = littleEndian32(q + 3 * j);
            if ((w & 0xC0C0F0) != 0x8080E0)
                break;
            uint16_t gb;
            memcpy(&gb, t.gbOf3[t.groupOf3[w & 0x3F0F] + (w >> 16 & 0x3F)], sizeof gb);
            if (gb == 0)
                break;
            memcpy(g + 2 * j, &gb, sizeof gb);
        }
        i += 3 * j;
        k += j;
        if (j == most || i >= n)
            break;
        // A character of two bytes, or the end of the run.
        const unsigned b0 = p[i], b1 = p[i + 1];
        if (b0 < 0xC2 || b0 >= 0xE0 || (b1 & 0xC0) != 0x80)
            break;
        const unsigned char *gb = t.gbOf2[((b0 & 0x1F) << 6 | (b1 & 0x3F)) - 0x80];
        if (gb[0] == 0)
            break;
        memcpy(o + 2 * k, gb, 2);
        k++;
        i += 2;
        if (k == max)
            break;
    }
    *chars = k;
    return i;
}

namespace {

// What only the encoders map: a character and its GB code.
struct Extra {
    uint16_t cp;
    unsigned char row, cell;
};
constexpr Extra encoderOnly[] = {{0x00B7, 0x21, 0x24}, {0x2014, 0x21, 0x2A}};

// Where the GB code of cp (0x80..0xFFFF) goes in t. The first character of
// a group of 64 code points gives the group the next 64 places of gbOf3;
// *groups counts the groups given places so far.
constexpr unsigned char *place(UnicodeTables &t, unsigned cp, int *groups)
{
    if (cp < 0x800)
        return t.gbOf2[cp - 0x80];
    uint16_t &start = t.groupOf3[(cp >> 6 & 0x3F) << 8 | cp >> 12];
    if (start == 0)
        start = (uint16_t)(64 * (*groups)++);
    return t.gbOf3[start + (cp & 0x3F)];
}

// Fills t, all 0 before, and returns the number of groups of gbOf3 used.
constexpr int fill(UnicodeTables &t)
{
    int groups = 1;
    for (int k = 0; k < 94 * 94; k++) {
        unsigned cp = gbCharacters[k];
        if (cp == 0)
            continue;
        const int row = 0x21 + k / 94, cell = 0x21 + k % 94;
        Utf8Bytes &u = t.utf8[row << 7 | cell];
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
        unsigned char *gb = place(t, cp, &groups);
        gb[0] = (unsigned char)row;
        gb[1] = (unsigned char)cell;
    }
    for (const Extra &e : encoderOnly) {
        unsigned char *gb = place(t, e.cp, &groups);
        gb[0] = e.row;
        gb[1] = e.cell;
    }
    return groups;
}

constexpr UnicodeTables build()
{
    UnicodeTables t{};
    fill(t);
    return t;
}

constexpr int groupsUsed()
{
    UnicodeTables t{};
    return fill(t);
}

static_assert(groupsUsed() == UNICODE_GROUPS, "UNICODE_GROUPS must be the number of groups");

}  // namespace

constexpr UnicodeTables unicodeTables = build();

// The encoder's input step: the character that c begins and its GB code.
// A byte-order mark at the very start of the input only says that the text
// is UTF-8, and goes without a word.
static int readCharacter(int c, ByteIn *in, bool first, int *row, int *cell)
{
    long cp = readUtf8(c, in);
    if (cp < 0)
        return 0;  // reported
    if (unicode2gb(cp, row, cell))
        return 1;
    if (!(first && cp == 0xFEFF))
        putMessage(&stdErr, "ignored character without a GB code: U+%04X\n", (int)cp);
    return 0;
}

static int readUtf8Char(int c, ByteIn *in, int *row, int *cell)
{
    return readCharacter(c, in, false, row, cell);
}

static int readFirstUtf8Char(int c, ByteIn *in, int *row, int *cell)
{
    return readCharacter(c, in, true, row, cell);
}

// The decoder's output step.
static void writeUtf8Char(int row, int cell, ByteOut *out)
{
    const Utf8Bytes &u = gb2utf8(row, cell);
    if (u.length != 0) {
        putBytes(out, u.bytes, u.length);
        return;
    }
    putMessage(&stdErr, "GB code without a character: %2x%2x\n", row, cell);
    putString(out, "\xEF\xBF\xBD");  // U+FFFD, the replacement character
}

// No pairs: the empty range as their lead, and no mappings or report.
const Encoding utf8Encoding = {readUtf8Char,
                               readFirstUtf8Char,
                               writeUtf8Char,
                               UTF8_TABLES,
                               {{1, 0}, {1, 0}, {1, 0}, nullptr, nullptr, nullptr}};
