// The description of 8-bit GB: lead and trail bytes 0xA1..0xFE. Any other
// byte 0x80..0xFF is dropped alone.
#include "dos.h"

static constexpr PairEncoding DOS_PAIRS = {DOS_BYTES, DOS_BYTES, DOS_BYTES,
                                           dos2gb,    gb2dos,    ignoreByte};

static int readDosChar(int c, ByteIn *in, int *row, int *cell)
{
    return readPair(DOS_PAIRS, c, in, row, cell);
}

const Encoding dosEncoding = {readDosChar, nullptr, writePair<gb2dos>, HIGH_BIT, DOS_PAIRS};
