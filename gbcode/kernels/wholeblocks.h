// The loop over whole blocks that the filters' block loops share: a
// filter's whole-block function turns one block into its output at once, or
// refuses it, and this loop runs it on block after block of the stream
// buffers, straight into the output buffer, until a block is refused or
// fewer than two blocks of input are left.
#ifndef GBCODE_KERNELS_WHOLEBLOCKS_H
#define GBCODE_KERNELS_WHOLEBLOCKS_H

#include <cstring>

#include "../bytestream.h"
#include "kernels.h"

namespace kernels {

// f.convert(p, o) converts the block at p (with at least one more block
// after it in the buffer) to o, which has room for ROOM bytes, and returns
// true with p and o moved past what it took and gave; or it returns false,
// and nothing it wrote counts. Its state is f.state. Near the end of the
// output buffer a block goes to a buffer of its own first, and is taken
// only when its output fits in what is left: output then goes to the
// descriptor at the very points where the byte-at-a-time loop sends it,
// which a block that needs a flush would move.
template <size_t ROOM, class F>
void wholeBlocks(ByteIn *in, ByteOut *out, F &f)
{
    for (;;) {
        const unsigned char *const start = inNext(in);
        const size_t left = inLeft(in), free = outRoom(out);
        if (left < 2 * BLOCK)
            return;
        const unsigned char *p = start;
        if (free >= ROOM) {
            unsigned char *const first = outNext(out), *o = first;
            const unsigned char *const pEnd = start + (left - 2 * BLOCK);
            unsigned char *const oEnd = first + (free - ROOM);
            bool valid = true;
            while (p <= pEnd && o <= oEnd && (valid = f.convert(p, o))) {
            }
            bulkDone(in, (size_t)(p - start), out, (size_t)(o - first));
            if (!valid || p > pEnd)
                return;  // a block refused, or the input buffer's end
        } else {
            unsigned char stage[ROOM], *o = stage;
            const auto before = f.state;
            if (!f.convert(p, o) || (size_t)(o - stage) > free) {
                f.state = before;
                return;
            }
            memcpy(outNext(out), stage, (size_t)(o - stage));
            bulkDone(in, (size_t)(p - start), out, (size_t)(o - stage));
        }
    }
}

// A whole-block path that pays only where most blocks are its own: after
// it refuses a block, the next WAIT calls leave the blocks to the loop of
// runs, which would otherwise read most blocks twice. run(f) calls f, which
// returns whether it refused a block, unless the wait is on. A filter keeps
// one as a global, as its block loop hands over to the step and starts
// afresh more often than the wait ends; it holds nothing that changes what
// is written.
template <unsigned WAIT>
struct Backoff {
    unsigned wait;

    template <class F>
    void run(F f)
    {
        if (wait > 0)
            wait--;
        else if (f())
            wait = WAIT;
    }
};

}  // namespace kernels

#endif
