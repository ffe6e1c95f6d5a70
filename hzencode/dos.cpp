// The input encoding of hzenc-dos: a character of 8-bit GB is a lead and a
// trail byte, each 0xA1..0xFE, the GB code with the high bit set.
#include "gbcode.h"
#include "hzencode.h"

namespace hzencode {

const Encoding dosEncoding = {{0xA1, 0xFE}, {0xA1, 0xFE}, {0xA1, 0xFE}, {1, 0},
                              dos2gb,       gb2dos,       HIGH_BIT};

}  // namespace hzencode
