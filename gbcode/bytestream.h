// The byte streams every program reads and writes: standard input, output and
// error as plain bytes, with large buffers over the file descriptors so that
// no byte costs a system call.
//
// - Reading gives 0..255, or -1 at end of input (and -1 ever after).
// - Before the program blocks to read more input, everything written so far
//   goes out, so output never waits on input.
// - A failed read ends the input there, as its end would, and is reported
//   ("read error: ...") with status 1 when the program ends, after the
//   output converted so far; a failed write of standard output is reported
//   at once ("write error: ...") and ends the program with status 1. Neither
//   is ever taken for success.
// - A message that cannot be written to standard error is dropped and the
//   conversion goes on; the program then ends with status 1, since the
//   failure cannot be said. A pipe there whose reader has gone raises no
//   SIGPIPE; on standard output it keeps the default action.
// - A descriptor in non-blocking mode is waited on until it is ready.
// - endProgram() is the one way out: it writes standard output, then
//   standard error, and ends the process.
#ifndef GBCODE_BYTESTREAM_H
#define GBCODE_BYTESTREAM_H

#include <cstddef>

// The room of every stream buffer.
const size_t STREAM_CAPACITY = 128 * 1024;

struct ByteIn {
    int fd;
    // Test seams (seams.h); a program's streams have STREAM_CAPACITY and 0.
    size_t size;       // bytes of buf a read may fill: 1..STREAM_CAPACITY
    size_t readLimit;  // the most one read asks for, 0 for size (as a slow pipe gives less)
    // The state of the stream.
    size_t pos;  // next byte to hand out
    size_t len;  // bytes held in buf
    bool atEnd;  // a read gave end of input, or failed
    int error;   // the errno of a failed read, 0 if none failed
    unsigned char buf[STREAM_CAPACITY];
};

struct ByteOut {
    int fd;
    // A test seam (seams.h); a program's streams have STREAM_CAPACITY.
    size_t size;  // bytes of buf used before it is written out: 1..STREAM_CAPACITY
    // The state of the stream.
    size_t len;  // bytes waiting in buf
    bool wrote;  // anything ever reached the descriptor
    bool lost;   // a write failed; what is written from then on is dropped
    unsigned char buf[STREAM_CAPACITY];
};

// The standard streams, over descriptors 0, 1 and 2.
extern ByteIn stdIn;
extern ByteOut stdOut;
extern ByteOut stdErr;

// Refills the buffer; the slow path of getByte.
int refill(ByteIn *in);

inline int getByte(ByteIn *in)
{
    return in->pos < in->len ? in->buf[in->pos++] : refill(in);
}

// Whether the input ended because a read failed rather than at its end.
// A filter that meets end of input in the middle of a character or unit
// leaves it unjudged when this is so: the rest of it was never read.
inline bool readFailed(const ByteIn *in)
{
    return in->error != 0;
}

// The errno of the read that failed (0 if none did), which the caller then
// reports itself: the stream forgets it, and endProgram does not report it.
inline int takeReadError(ByteIn *in)
{
    int err = in->error;
    in->error = 0;
    return err;
}

// Makes in read the file named path, from its start, in place of what it
// read before (which is not closed). False, with errno set and in left as it
// was, when the file cannot be opened for reading or is a directory.
bool openFile(ByteIn *in, const char *path);

// Closes the file that openFile opened and makes in read the descriptor fd
// (such as standard input's, from before openFile) afresh: nothing buffered,
// not at its end, no failed read.
void closeFile(ByteIn *in, int fd);

// Gives back c, the value the last getByte returned, so that the next read
// gives it again. Giving back -1 does nothing: the next read is -1 again.
inline void ungetByte(ByteIn *in, int c)
{
    if (c >= 0)
        in->buf[--in->pos] = (unsigned char)c;
}

// Writes what is buffered to the descriptor, retrying short writes.
void flushOut(ByteOut *out);

// Writes the low eight bits of c.
inline void putByte(ByteOut *out, int c)
{
    if (out->len == out->size)
        flushOut(out);
    out->buf[out->len++] = (unsigned char)c;
}

void putBytes(ByteOut *out, const void *p, size_t n);

// Bulk access for the fast paths of the filters. They read the bytes left in
// the input buffer and write straight into the free end of the output
// buffer, then account for what they took and gave; anything that needs a
// refill or a push-back goes through getByte and ungetByte as usual.
inline const unsigned char *inNext(const ByteIn *in)
{
    return in->buf + in->pos;
}

inline size_t inLeft(const ByteIn *in)
{
    return in->len - in->pos;
}

inline unsigned char *outNext(ByteOut *out)
{
    return out->buf + out->len;
}

// The free room in the output buffer. A fast path never flushes: when the
// buffer is full it leaves the next byte to putByte, so that output goes to
// the descriptor at the very points where the byte-at-a-time loop sends it.
inline size_t outRoom(const ByteOut *out)
{
    return out->size - out->len;
}

// Accounts for a run read and written in bulk: taken bytes read from the
// input buffer, given bytes written into the output buffer.
inline void bulkDone(ByteIn *in, size_t taken, ByteOut *out, size_t given)
{
    in->pos += taken;
    out->len += given;
}

// Writes a NUL-terminated literal such as "~}".
void putString(ByteOut *out, const char *s);

// A printf-like message. Conversions: "%s" (a string), "%c" (the low eight
// bits of an int), "%x" with an optional width such as "%2x" (an int taken
// as a 32-bit unsigned number, in lower-case hex, padded on the left with
// spaces, or with zeros for a width such as "%02x"), "%X" (the same in
// upper-case hex, as in "U+%04X"), "%d" (an int in
// decimal), "%llu" and "%lld" (an unsigned long long and a long long in
// decimal), and "%%".
void putMessage(ByteOut *out, const char *fmt, ...);

// Flushes standard output, reports a failed read, flushes standard error,
// and ends the process with status: 1 instead of 0 if a read failed or a
// message was lost (through exitProcess, seams.h).
[[noreturn]] void endProgram(int status);

#endif
