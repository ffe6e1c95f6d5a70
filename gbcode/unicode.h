// The characters of GB 2312 in Unicode, as glibc's iconv GB2312 converter
// has them: the one list (unicode.inc, which gen-unicode.sh writes) from
// which the compiler builds the tables of utf8.h and hzcheck's table of the
// codes that have a character.
#ifndef GBCODE_UNICODE_H
#define GBCODE_UNICODE_H

#include <cstdint>

// By GB code, (row - 0x21) * 94 + cell - 0x21: its character, 0 for none.
inline constexpr uint16_t gbCharacters[94 * 94] = {
#include "unicode.inc"
};

#endif
