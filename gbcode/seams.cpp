// Streams over other descriptors with smaller buffers and short reads, for
// the tests (seams.h).
#include "seams.h"

void openIn(ByteIn *in, int fd, size_t size, size_t readLimit)
{
    in->fd = fd;
    in->size = size;
    in->readLimit = readLimit;
    in->pos = in->len = 0;
    in->atEnd = false;
    in->error = 0;
}

void openOut(ByteOut *out, int fd, size_t size)
{
    out->fd = fd;
    out->size = size;
    out->len = 0;
    out->wrote = out->lost = false;
}
