// The two loops that every filter runs over its one-byte step, written once.
// A filter gives its parts as the static members of a struct F:
//
//   F::State                        the state of the loop, F::start() its start
//   F::step(State *, c, in, out)    the one-byte step, for the byte c just read
//   F::blocks<K>(State *, in, out)  the block loop of kernel K: takes what it
//                                   can and leaves the rest to the step
//   F::end(State *, in, out)        what the loop writes at the end of input
//
// plainLoop runs the step alone and is the reference; blockLoop gives the
// same bytes with the block loop of a kernel.
#ifndef GBCODE_LOOPS_H
#define GBCODE_LOOPS_H

#include "bytestream.h"
#include "kernels/kernels.h"

template <class F>
void plainLoop(ByteIn *in, ByteOut *out)
{
    typename F::State s = F::start();
    for (int c; (c = getByte(in)) >= 0;)
        F::step(&s, c, in, out);
    F::end(&s, in, out);
}

// The block loop and the step in turn: the step takes each byte that the
// block loop leaves, and the block loop goes on after it.
template <class F>
struct BlocksAndSteps {
    template <class K>
    static void run(ByteIn *in, ByteOut *out)
    {
        typename F::State s = F::start();
        for (;;) {
            F::template blocks<K>(&s, in, out);
            int c = getByte(in);
            if (c < 0)
                break;
            F::step(&s, c, in, out);
        }
        F::end(&s, in, out);
    }
};

// The block loop of kernel k, one that this build holds.
template <class F>
void blockLoop(kernels::Kernel k, ByteIn *in, ByteOut *out)
{
    kernels::withKernel<BlocksAndSteps<F>>(k, in, out);
}

// What a filter runs: the block loop of the best kernel of this processor,
// or the plain loop where the block loops do not pay.
inline void runBest(void (*filterWith)(kernels::Kernel k, ByteIn *in, ByteOut *out),
                    void (*plainFilter)(ByteIn *in, ByteOut *out), ByteIn *in, ByteOut *out)
{
    if (kernels::blockLoopsPay())
        filterWith(kernels::best(), in, out);
    else
        plainFilter(in, out);
}

#endif
