// The output encoding of hzdec-mac: SGB.
#include "gbcode.h"
#include "hzdecode.h"

namespace hzdecode {

const Decoding macDecoding = {gb2mac, SGB};

}  // namespace hzdecode
