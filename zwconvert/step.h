// The state of the ZW reader and its one-byte step, which the block loops
// hand every byte they do not take.
#ifndef ZWCONVERT_STEP_H
#define ZWCONVERT_STEP_H

#include "zwconvert.h"

namespace zwconvert {

struct ZWReader {
    bool chineseLine;  // inside a line that began with "zW"
    bool atLineStart;  // the next byte is the first of a line
};

// One turn of the loop, for the byte c just read.
void convertByte(ZWReader *z, int c, ByteIn *in, ByteOut *out);

// At the end of the input nothing is added: a Chinese line that the input
// ends in stays in GB mode. When a read failed there, the input did not
// end: GB mode is closed, so that the output is valid HZ up to the report.
void convertEnd(const ZWReader *z, const ByteIn *in, ByteOut *out);

// The parts of the ZW reader's loop, for the loops of loops.h.
struct ConvertLoop {
    typedef ZWReader State;
    static ZWReader start()
    {
        return ZWReader{false, true};
    }
    static void step(ZWReader *z, int c, ByteIn *in, ByteOut *out)
    {
        convertByte(z, c, in, out);
    }
    // The block loop (blocks.cpp): converts as much as it can in blocks of
    // BLOCK bytes, as long as the input buffer holds two blocks and the
    // output buffer has room for what they may give.
    template <class K>
    static void blocks(ZWReader *z, ByteIn *in, ByteOut *out);
    static void end(ZWReader *z, ByteIn *in, ByteOut *out)
    {
        convertEnd(z, in, out);
    }
};

}  // namespace zwconvert

#endif
