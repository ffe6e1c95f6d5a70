// The one-byte step of the HZ reader, which the block loops hand every byte
// they do not take.
#ifndef HZDECODE_STEP_H
#define HZDECODE_STEP_H

#include "hzdecode.h"

namespace hzdecode {

// One turn of the loop, for the byte c just read.
void decodeByte(bool *gbMode, int c, ByteIn *in, ByteOut *out);

// The block loop of kernel k: converts as much as it can in blocks of
// BLOCK bytes, as long as the input buffer holds two blocks and the output
// buffer has room for what they may give, and leaves the rest to the step.
void decodeBlocks(kernels::Kernel k, bool *gbMode, ByteIn *in, ByteOut *out);

}  // namespace hzdecode

#endif
