// What an HZ reader accepts, byte by byte: the rules that hzdec-dos and
// hzdec-mac decode by and that hzcheck checks against, kept in one place.
// Outside GB mode a tilde starts an escape; inside, the input is read in
// two-byte units, each a GB code, until the unit "~}".
#ifndef HZDECODE_HZSYNTAX_H
#define HZDECODE_HZSYNTAX_H

#include "gbcode.h"

// A unit in GB mode that is a GB code; any other unit is out of range.
inline bool gbUnit(int c, int c2)
{
    return gbByte(c) && gbByte(c2);
}

// The unit that ends GB mode (every other GB code is a character).
inline bool gbModeEnd(int c, int c2)
{
    return c == '~' && c2 == '}';
}

// What the byte after a tilde outside GB mode makes of the escape.
enum Escape {
    ESCAPE_TILDE,       // "~~": a tilde
    ESCAPE_GB_MODE,     // "~{": GB mode on
    ESCAPE_SOFT_BREAK,  // "~\n": nothing, a line break that a reader drops
    ESCAPE_UNKNOWN      // anything else, the end of input included
};

inline Escape escapeAfterTilde(int c2)
{
    switch (c2) {
    case '~':
        return ESCAPE_TILDE;
    case '{':
        return ESCAPE_GB_MODE;
    case '\n':
        return ESCAPE_SOFT_BREAK;
    default:
        return ESCAPE_UNKNOWN;
    }
}

#endif
