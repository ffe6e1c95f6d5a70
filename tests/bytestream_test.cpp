// The byte streams' helpers for programs that read named files and report
// positions: a named file as the input stream, and the decimal, zero-padded
// and upper-case conversions of putMessage.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "bytestream.h"
#include "seams.h"

namespace {

// What putMessage writes for one format and its arguments.
template <class... Args>
std::string message(const char *fmt, Args... args)
{
    static ByteOut out;
    int fd = memfd_create("message", 0);
    openOut(&out, fd);
    putMessage(&out, fmt, args...);
    flushOut(&out);
    std::string s(4096, '\0');
    s.resize((size_t)pread(fd, &s[0], s.size(), 0));
    close(fd);
    return s;
}

TEST(PutMessage, WritesDecimalAndZeroPaddedNumbers)
{
    EXPECT_EQ(message("%d|%d|%d", 0, -7, INT_MIN), "0|-7|-2147483648");
    EXPECT_EQ(message("%llu:%llu", 0ULL, ULLONG_MAX), "0:18446744073709551615");
    EXPECT_EQ(message("%lld %lld", LLONG_MIN, 12345678901234LL), "-9223372036854775808 12345678901234");
    EXPECT_EQ(message("0x%02x 0x%02x %2x %04x", 7, 0xab, 7, 0x1f), "0x07 0xab  7 001f");
    EXPECT_EQ(message("%s:%llu:%llu: x", "-", 3ULL, 14ULL), "-:3:14: x");
    // Upper-case hex, as code points are written.
    EXPECT_EQ(message("U+%04X U+%04X U+%04X %X", 0xFEFF, 0xb7, 0x10FFFF, 0xabcdef), "U+FEFF U+00B7 U+10FFFF ABCDEF");
    // A conversion it does not know ends the message there.
    EXPECT_EQ(message("a%lx b", 1L), "a");
}

std::string readAll(ByteIn *in)
{
    std::string s;
    for (int c; (c = getByte(in)) >= 0;)
        s += (char)c;
    return s;
}

TEST(OpenIn, ReadsANamedFileAndGoesBackToTheDescriptorBefore)
{
    static ByteIn in;
    char path[] = "/tmp/hzopen-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "abc", 3), 3);
    close(fd);

    int before = memfd_create("before", 0);
    ASSERT_EQ(write(before, "xy", 2), 2);
    ASSERT_EQ(lseek(before, 0, SEEK_SET), 0);
    openIn(&in, before);
    EXPECT_EQ(getByte(&in), 'x');

    ASSERT_TRUE(openFile(&in, path));
    EXPECT_EQ(readAll(&in), "abc");
    EXPECT_EQ(getByte(&in), -1);
    // Back to the descriptor, afresh: nothing of what was buffered before.
    closeFile(&in, before);
    EXPECT_EQ(in.fd, before);
    ASSERT_EQ(lseek(before, 0, SEEK_SET), 0);
    EXPECT_EQ(readAll(&in), "xy");
    EXPECT_TRUE(in.atEnd);

    // A file that cannot be opened, and a folder: the stream stays as it was.
    errno = 0;
    EXPECT_FALSE(openFile(&in, "/nonexistent/file"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(openFile(&in, "/tmp"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(in.fd, before);
    EXPECT_TRUE(in.atEnd);
    close(before);
    unlink(path);
}

}  // namespace
