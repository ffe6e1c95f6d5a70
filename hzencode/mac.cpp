// The input encoding of hzenc-mac: a character of SGB is a lead byte
// 0x81..0xAF and a trail byte 0x40..0x7E or 0x80..0xFC. Lead bytes
// 0xF0..0xFC begin user-defined codes, which have no GB code; the other
// high bytes are single-byte characters without one.
#include "gbcode.h"
#include "hzencode.h"

namespace hzencode {

const Encoding macEncoding = {{0x81, 0xAF}, {0x40, 0x7E}, {0x80, 0xFC}, {0xF0, 0xFC},
                              mac2gb,       gb2mac,       SGB};

}  // namespace hzencode
