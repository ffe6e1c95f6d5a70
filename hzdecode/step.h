// The one-byte step of the HZ reader, which the block loops hand every byte
// they do not take.
#ifndef HZDECODE_STEP_H
#define HZDECODE_STEP_H

#include "hzdecode.h"

namespace hzdecode {

// One turn of the loop, for the byte c just read.
void decodeByte(bool *gbMode, int c, ByteIn *in, ByteOut *out);

// The parts of the HZ reader's loop, for the loops of loops.h: its state is
// GB mode.
struct DecodeLoop {
    typedef bool State;
    static bool start()
    {
        return false;
    }
    static void step(bool *gbMode, int c, ByteIn *in, ByteOut *out)
    {
        decodeByte(gbMode, c, in, out);
    }
    // The block loop (blocks.cpp): converts as much as it can in blocks of
    // BLOCK bytes, as long as the input buffer holds two blocks and the
    // output buffer has room for what they may give.
    template <class K>
    static void blocks(bool *gbMode, ByteIn *in, ByteOut *out);
    static void end(bool *, ByteIn *, ByteOut *)
    {
    }
};

}  // namespace hzdecode

#endif
