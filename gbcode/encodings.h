// Every encoding of the programs, and the block mapping of each, which the
// block loops reach through an encoding's BlockMapping. A new encoding adds
// its header here and its block mapping to blockMap, or where its runs are
// not those of pairs, as UTF-8's are not, to the places that name it.
#ifndef GBCODE_ENCODINGS_H
#define GBCODE_ENCODINGS_H

#include "dos.h"
#include "sgb.h"
#include "utf8.h"

// Maps the n bytes of a run of whole characters at p to their GB codes at
// o (TO_GB), or those of a run of whole GB codes to the encoding's
// characters (FROM_GB), with kernel K. Like the kernels' copy it may read
// and write up to a block past n.
template <MapDirection d, class K>
void blockMap(BlockMapping m, const unsigned char *p, size_t n, unsigned char *o)
{
    // An if rather than a switch: the block loops measure faster so.
    if (m == HIGH_BIT)
        dosBlockMap<K>(p, n, o);
    else
        sgbBlockMap<d, K>(p, n, o);
}

// The decoders' block mapping: writes the characters of the run of whole
// GB codes of n bytes at p to o, with kernel K, and returns the number of
// bytes of p it takes, all of them for a pair encoding, up to the first code
// without a character for UTF-8; *end is the end of what it wrote.
template <class K>
size_t blockFromGb(BlockMapping m, const unsigned char *p, size_t n, unsigned char *o,
                   unsigned char **end)
{
    if (m == UTF8_TABLES)
        return gbRunToUtf8(p, n, o, end);
    blockMap<FROM_GB, K>(m, p, n, o);
    *end = o + n;
    return n;
}

// Whether blockFromGb leaves the GB code at p (both bytes 0x21..0x7E) to
// the step.
inline bool blockLeaves(BlockMapping m, const unsigned char *p)
{
    return m == UTF8_TABLES && gb2utf8(p[0], p[1]).length == 0;
}

#endif
