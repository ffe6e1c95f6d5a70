// Buffered byte streams over file descriptors 0, 1 and 2.
#include "bytestream.h"

#include "seams.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

ByteIn stdIn = {0, STREAM_CAPACITY, 0, 0, 0, false, 0, {}};
ByteOut stdOut = {1, STREAM_CAPACITY, 0, false, false, {}};
ByteOut stdErr = {2, STREAM_CAPACITY, 0, false, false, {}};

// Waits until fd is ready for events; a descriptor in non-blocking mode
// gives EAGAIN where a blocking one would wait.
static void waitReady(int fd, short events)
{
    pollfd p = {fd, events, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// Writes n bytes, retrying short and interrupted writes and waiting on a
// descriptor that is not ready.
static bool writeAll(int fd, const unsigned char *p, size_t n)
{
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitReady(fd, POLLOUT);
                continue;
            }
            return false;
        }
        p += k;
        n -= (size_t)k;
    }
    return true;
}

// Writes n bytes to standard error, which must not end the program: where
// its reader has gone, the write fails with EPIPE and raises SIGPIPE, whose
// default action would kill the conversion (and lose its output) for a
// message that cannot be said anyway. So SIGPIPE is blocked for the write,
// and one that the write raised is taken back before the mask is restored;
// one that was pending before stays pending. Standard output keeps the
// default, so that a filter before "head" ends at once and quietly. The cost
// is that of a few system calls per flush of the buffered messages.
static bool writeMessages(int fd, const unsigned char *p, size_t n)
{
    sigset_t pipe, before, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    // Unblocked, a SIGPIPE cannot be pending: it was delivered or dropped.
    const bool pendingBefore = sigismember(&before, SIGPIPE) == 1 && sigpending(&pending) == 0 &&
                               sigismember(&pending, SIGPIPE) == 1;
    bool ok = writeAll(fd, p, n);
    int err = errno;
    if (!ok && err == EPIPE && !pendingBefore && sigpending(&pending) == 0 &&
        sigismember(&pending, SIGPIPE) == 1) {
        int taken;
        sigwait(&pipe, &taken);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = err;
    return ok;
}

// The pipe size asked for on standard output. The reader of a pipe wakes
// once per pipe's worth of data, and with the default 64 KiB those wake-ups
// cost more than the conversion. Larger pipes count against the user's
// limit of pipe pages, so the size stays small enough that dozens of runs
// at once (GNU parallel) leave the user's other pipes their normal size.
static const int OUTPUT_PIPE_SIZE = 512 * 1024;

// Before the first write to standard output, asks for the larger pipe
// where the system allows it and the pipe is smaller (a pipe that is
// already larger is left as it is; a refusal changes nothing).
static void startWrite(ByteOut *out)
{
#if defined(F_SETPIPE_SZ) && defined(F_GETPIPE_SZ)
    if (!out->wrote && out == &stdOut) {
        int size = fcntl(out->fd, F_GETPIPE_SZ);
        if (size > 0 && size < OUTPUT_PIPE_SIZE)
            (void)fcntl(out->fd, F_SETPIPE_SZ, OUTPUT_PIPE_SIZE);
    }
#endif
    out->wrote = true;
}

// Puts the report of a failed read or write on standard error: what failed,
// then the system's text for err.
static void putFailure(const char *what, int err)
{
    putString(&stdErr, what);
    putString(&stdErr, strerror(err));
    putByte(&stdErr, '\n');
}

// Writes n bytes of out's to its descriptor. A failure on standard output
// is fatal; on standard error the bytes are dropped, and so is everything
// written there later, so that what does arrive is a clean start of the
// messages.
static void writeOut(ByteOut *out, const unsigned char *p, size_t n)
{
    if (out->lost)
        return;
    startWrite(out);
    if (out != &stdOut) {
        if (!writeMessages(out->fd, p, n))
            out->lost = true;
        return;
    }
    if (writeAll(out->fd, p, n))
        return;
    // Nothing more is tried on standard output.
    putFailure("write error: ", errno);
    flushOut(&stdErr);
    exitProcess(1);
}

void flushOut(ByteOut *out)
{
    if (out->len == 0)
        return;
    size_t n = out->len;
    out->len = 0;
    writeOut(out, out->buf, n);
}

int refill(ByteIn *in)
{
    if (in->atEnd)
        return -1;
    // About to block: let everything converted so far reach its reader.
    flushOut(&stdOut);
    flushOut(&stdErr);
    for (;;) {
        size_t n = in->readLimit > 0 && in->readLimit < in->size ? in->readLimit : in->size;
        ssize_t k = read(in->fd, in->buf, n);
        if (k > 0) {
            in->len = (size_t)k;
            in->pos = 1;
            return in->buf[0];
        }
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitReady(in->fd, POLLIN);
            continue;
        }
        // End of input, or a failed read, which ends it the same way and is
        // reported when the program ends.
        if (k < 0)
            in->error = errno;
        in->atEnd = true;
        in->pos = in->len = 0;
        return -1;
    }
}

bool openFile(ByteIn *in, const char *path)
{
    int fd;
    do
        fd = open(path, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return false;
    }
    in->fd = fd;
    in->pos = in->len = 0;
    in->atEnd = false;
    in->error = 0;
    return true;
}

void closeFile(ByteIn *in, int fd)
{
    close(in->fd);
    in->fd = fd;
    in->pos = in->len = 0;
    in->atEnd = false;
    in->error = 0;
}

void putBytes(ByteOut *out, const void *p, size_t n)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    if (n > out->size - out->len) {
        flushOut(out);
        if (n >= out->size) {  // a large block goes straight out
            writeOut(out, b, n);
            return;
        }
    }
    memcpy(out->buf + out->len, b, n);
    out->len += n;
}

void putString(ByteOut *out, const char *s)
{
    putBytes(out, s, strlen(s));
}

// Writes v in decimal.
static void putUnsigned(ByteOut *out, unsigned long long v)
{
    char digits[20];
    int n = 0;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        putByte(out, digits[--n]);
}

static void putSigned(ByteOut *out, long long v)
{
    if (v < 0) {
        putByte(out, '-');
        putUnsigned(out, 0 - (unsigned long long)v);  // also right for the most negative value
    } else {
        putUnsigned(out, (unsigned long long)v);
    }
}

void putMessage(ByteOut *out, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    for (const char *f = fmt; *f; f++) {
        if (*f != '%') {
            putByte(out, *f);
            continue;
        }
        f++;
        char pad = *f == '0' ? '0' : ' ';
        int width = 0;
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
        switch (*f) {
        case 's':
            putString(out, va_arg(ap, const char *));
            break;
        case 'c':
            putByte(out, va_arg(ap, int));
            break;
        case 'x':
        case 'X': {
            const char *hex = *f == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
            uint32_t v = (uint32_t)va_arg(ap, int);
            char digits[8];
            int n = 0;
            do {
                digits[n++] = hex[v & 0xF];
                v >>= 4;
            } while (v != 0);
            for (int k = width - n; k > 0; k--)
                putByte(out, pad);
            while (n > 0)
                putByte(out, digits[--n]);
            break;
        }
        case 'd':
            putSigned(out, va_arg(ap, int));
            break;
        case 'l':
            if (f[1] != 'l' || (f[2] != 'u' && f[2] != 'd')) {
                va_end(ap);
                return;
            }
            f += 2;
            if (*f == 'u')
                putUnsigned(out, va_arg(ap, unsigned long long));
            else
                putSigned(out, va_arg(ap, long long));
            break;
        case '%':
            putByte(out, '%');
            break;
        default:  // not a conversion this program uses: stop at a broken format
            va_end(ap);
            return;
        }
    }
    va_end(ap);
}

void endProgram(int status)
{
    flushOut(&stdOut);
    if (stdIn.error != 0) {
        putFailure("read error: ", stdIn.error);
        status = 1;
    }
    flushOut(&stdErr);
    exitProcess(status == 0 && stdErr.lost ? 1 : status);
}
