// Buffered byte streams over file descriptors 0, 1 and 2.
#include "bytestream.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ByteIn stdIn = {0, 0, 0, false, {}};
ByteOut stdOut = {1, 0, false, {}};
ByteOut stdErr = {2, 0, false, {}};

// Reports a failed read or write and ends the program with status 1. The
// output that could still be written is written first (for a read error,
// all that was converted; for a write error on standard output, nothing
// more is tried there).
[[noreturn]] static void ioFailure(const char *what, int err)
{
    if (what[0] == 'w')
        stdOut.len = 0;
    else
        flushOut(&stdOut);
    putString(&stdErr, what);
    putString(&stdErr, strerror(err));
    putByte(&stdErr, '\n');
    flushOut(&stdErr);
    exitProcess(1);
}

// Writes n bytes, retrying short and interrupted writes.
static bool writeAll(int fd, const unsigned char *p, size_t n)
{
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += k;
        n -= (size_t)k;
    }
    return true;
}

// The pipe size asked for on standard output. The reader of a pipe wakes
// once per pipe's worth of data, and with the default 64 KiB those wake-ups
// cost more than the conversion; where the system allows a larger pipe
// (Linux), the output goes out in far fewer of them.
static const int OUTPUT_PIPE_SIZE = 1024 * 1024;

// Marks that output reaches the descriptor; before the first write to
// standard output, asks for the larger pipe (failure leaves it as it is).
static void startWrite(ByteOut *out)
{
#ifdef F_SETPIPE_SZ
    if (!out->wrote && out == &stdOut)
        (void)fcntl(out->fd, F_SETPIPE_SZ, OUTPUT_PIPE_SIZE);
#endif
    out->wrote = true;
}

void flushOut(ByteOut *out)
{
    if (out->len == 0)
        return;
    size_t n = out->len;
    out->len = 0;
    startWrite(out);
    if (!writeAll(out->fd, out->buf, n)) {
        if (out == &stdErr)
            exitProcess(1);  // nowhere left to say so
        ioFailure("write error: ", errno);
    }
}

int refill(ByteIn *in)
{
    if (in->atEnd)
        return -1;
    // About to block: let everything converted so far reach its reader.
    flushOut(&stdOut);
    flushOut(&stdErr);
    for (;;) {
        ssize_t k = read(in->fd, in->buf, sizeof in->buf);
        if (k > 0) {
            in->len = (size_t)k;
            in->pos = 1;
            return in->buf[0];
        }
        if (k == 0) {
            in->atEnd = true;
            in->pos = in->len = 0;
            return -1;
        }
        if (errno != EINTR)
            ioFailure("read error: ", errno);
    }
}

bool openIn(ByteIn *in, const char *path)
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
    return true;
}

void closeIn(ByteIn *in, int fd)
{
    close(in->fd);
    in->fd = fd;
    in->pos = in->len = 0;
    in->atEnd = false;
}

void putBytes(ByteOut *out, const void *p, size_t n)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    if (n > sizeof out->buf - out->len) {
        flushOut(out);
        if (n >= sizeof out->buf) {  // a large block goes straight out
            startWrite(out);
            if (!writeAll(out->fd, b, n))
                ioFailure("write error: ", errno);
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
        case 'x': {
            uint32_t v = (uint32_t)va_arg(ap, int);
            char digits[8];
            int n = 0;
            do {
                digits[n++] = "0123456789abcdef"[v & 0xF];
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
    flushOut(&stdErr);
    exitProcess(status);
}
