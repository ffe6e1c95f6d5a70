// The reports of the two-byte encodings' input step.
#include "encoding.h"

int ignoreByte(int c)
{
    putMessage(&stdErr, "ignored non-Ascii character: %2x\n", c);
    return 0;
}

int dropByte(int c, int next, ByteIn *in)
{
    if (next < 0 && readFailed(in))
        return 0;
    ungetByte(in, next);
    return ignoreByte(c);
}
