// The output encoding of hzdec-dos: 8-bit GB, each byte of the GB code with
// its high bit set.
#include "gbcode.h"
#include "hzdecode.h"

namespace hzdecode {

const Decoding dosDecoding = {gb2dos, HIGH_BIT};

}  // namespace hzdecode
