// The reports of the two-byte encodings' input step.
#include "encoding.h"

int ignoreByte(int c)
{
    putMessage(&stdErr, "ignored non-Ascii character: %2x\n", c);
    return 0;
}
