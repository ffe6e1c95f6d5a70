// The SGB mappings and the description of SGB: the lead and trail ranges,
// and the input step that drops the user-defined codes as pairs.
#include "sgb.h"

void mac2gb(int lead, int trail, int *row, int *cell)
{
    if (trail >= 0x9F) {
        *row = (lead - 0x81) * 2 + 0x22;
        *cell = trail - 0x9F + 0x21;
    } else {
        *row = (lead - 0x81) * 2 + 0x21;
        int t = trail > 0x7F ? trail - 1 : trail;  // odd rows skip the trail 0x7F
        *cell = t - 0x40 + 0x21;
    }
}

void gb2mac(int row, int cell, int *lead, int *trail)
{
    *lead = ((row - 0x21) >> 1) + 0x81;
    if (row % 2 != 0) {
        *trail = cell - 0x21 + 0x40;
        if (*trail >= 0x7F)
            *trail += 1;
    } else {
        *trail = cell - 0x21 + 0x9F;
    }
}

static constexpr PairEncoding SGB_PAIRS = {{0x81, 0xAF}, {0x40, 0x7E}, {0x80, 0xFC},
                                           mac2gb,       gb2mac,       ignoreByte};

// The lead bytes of the user-defined codes, which have no GB code.
static constexpr ByteRange SGB_USER_DEFINED = {0xF0, 0xFC};

static int readSgbChar(int c, ByteIn *in, int *row, int *cell)
{
    if (!inRange(c, SGB_USER_DEFINED))
        return readPair(SGB_PAIRS, c, in, row, cell);
    int trail = getByte(in);
    if (!isTrail(SGB_PAIRS, trail))
        return giveBack(trail, in) ? ignoreByte(c) : 0;
    putMessage(&stdErr, "ignored user defined SGB code: %2x%2x\n", c, trail);
    return 0;
}

const Encoding sgbEncoding = {readSgbChar, nullptr, writePair<gb2mac>, SGB_ARITHMETIC, SGB_PAIRS};
