// Every encoding of the programs, and the block mapping of each, which the
// block loops reach through an encoding's BlockMapping. A new encoding adds
// its header here and its block mapping to blockMap; UTF-8, whose runs are
// not those of pairs, has block loops of its own (instantiations of the
// same loops), which call its mappings directly.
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

#endif
