// What the harnesses of hzenc-utf8 and hzdec-utf8 expect of UTF-8 text,
// worked out afresh from the rules of UTF-8 and the GB code of each
// character in the tables of utf8.h.
#ifndef FUZZ_UTF8KEPT_H
#define FUZZ_UTF8KEPT_H

#include <cstdio>

#include "harness.h"
#include "utf8.h"

// What hzenc-utf8 keeps of its input and the warnings it writes: a valid
// sequence is a lead 0xC2..0xF4 and as many continuation bytes as it
// needs, the second in a narrower range after 0xE0, 0xED, 0xF0 and 0xF4;
// otherwise the lead and the continuation bytes up to the first byte that
// does not fit are dropped one by one. A character without a GB code is
// dropped with its code point, a byte-order mark at the very start without
// a word.
struct Utf8Kept {
    std::string gb;        // ASCII and the characters as 8-bit GB
    std::string utf8;      // the same in UTF-8, as the decoder gives it back
    std::string warnings;  // exactly what hzenc-utf8 writes on standard error
};

static std::string utf8Message(const char *fmt, unsigned value)
{
    char s[64];
    snprintf(s, sizeof s, fmt, value);
    return s;
}

static Utf8Kept keptByUtf8Encoder(const std::string &input)
{
    Utf8Kept k;
    const size_t n = input.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = (unsigned char)input[i];
        if (c < 0x80) {
            k.gb += (char)c;
            k.utf8 += (char)c;
            i++;
            continue;
        }
        const size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                              : c >= 0xE0 && c <= 0xEF ? 3
                              : c >= 0xF0 && c <= 0xF4 ? 4
                                                       : 0;
        const unsigned lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
        unsigned long cp = c & (0x7Fu >> length);
        size_t taken = 1;
        for (; taken < length && i + taken < n; taken++) {
            const unsigned b = (unsigned char)input[i + taken];
            if (b < (taken == 1 ? lo : 0x80) || b > (taken == 1 ? hi : 0xBF))
                break;
            cp = cp << 6 | (b & 0x3F);
        }
        if (length == 0 || taken < length) {
            for (size_t j = 0; j < taken; j++)
                k.warnings += utf8Message("ignored invalid UTF-8 byte: %2x\n",
                                          (unsigned char)input[i + j]);
            i += taken;
            continue;
        }
        int row, cell;
        if (unicode2gb((long)cp, &row, &cell)) {
            k.gb += (char)(row | 0x80);
            k.gb += (char)(cell | 0x80);
            const Utf8Bytes &u = gb2utf8(row, cell);
            k.utf8.append(reinterpret_cast<const char *>(u.bytes), u.length);
        } else if (!(cp == 0xFEFF && i == 0)) {
            k.warnings += utf8Message("ignored character without a GB code: U+%04X\n",
                                      (unsigned)cp);
        }
        i += length;
    }
    return k;
}

#endif
