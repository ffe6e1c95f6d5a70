// The HZ encoding loop. ASCII goes out as it is (a tilde doubled), each
// Chinese character as its GB code inside "~{" .. "~}". Under line-length
// control a soft line break ("~\n", a break an HZ reader drops) is written
// whenever the line would otherwise grow past MAXLEN bytes.
//
// plainFilter reads one byte at a time. filter gives the same bytes faster:
// a block loop (blocks.cpp) converts what it can in blocks of 64 bytes and
// hands every other byte to the same one-byte step.
#include "loops.h"
#include "step.h"

namespace hzencode {

void encodeEnd(const Encoder *e, ByteOut *out)
{
    if (e->gbMode)
        putString(out, "~}");
}

void plainFilter(ByteIn *in, ByteOut *out)
{
    plainLoop<EncodeLoop>(in, out);
}

void filter(ByteIn *in, ByteOut *out)
{
    runBest(filterWith, plainFilter, in, out);
}

}  // namespace hzencode
