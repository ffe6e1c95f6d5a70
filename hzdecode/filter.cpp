// The HZ reader. Outside GB mode ASCII passes, "~~" is a tilde, "~{" enters
// GB mode and "~\n" is a soft line break that disappears. Inside GB mode the
// input is read strictly in two-byte units, each a GB code, until the unit
// "~}"; a unit out of range ends the program.
//
// plainFilter reads one byte at a time. filter gives the same bytes faster:
// a block loop (blocks.cpp) converts what it can in blocks of 64 bytes and
// hands every other byte to the same one-byte step.
#include "loops.h"
#include "step.h"

namespace hzdecode {

void plainFilter(ByteIn *in, ByteOut *out)
{
    plainLoop<DecodeLoop>(in, out);
}

void filter(ByteIn *in, ByteOut *out)
{
    runBest(filterWith, plainFilter, in, out);
}

}  // namespace hzdecode
