// The five programs when their standard streams misbehave: output to a full
// disk, to a closed descriptor or to a pipe whose reader goes away; input
// that cannot be read, that fails part way, or that arrives one byte at a
// time; and output that must not wait for more input. The rules:
// - A failed write gives "write error: <strerror>\n" and status 1; a program
//   whose pipe reader is gone ends at once (by SIGPIPE, or with that message
//   when SIGPIPE is ignored), never with status 0.
// - A failed read gives the output converted so far, then "read error:
//   <strerror>\n", and status 1.
// - Before a program blocks to read, all it has converted is written.
// - On a fatal range error the output converted so far comes first, then the
//   message.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "run.h"

using namespace std::string_literals;

namespace {

// A program, a valid line of its input and what it converts that line to,
// and an input that stops part way through a line with what is converted of
// it before the program needs more input.
struct Program {
    const char *name;
    std::vector<std::string> args;
    std::string line, lineOut;
    std::string cut, cutOut;
    // Input with escapes, warnings and a fatal end where the program has one.
    std::string mixed;
};

const Program programs[] = {
    {"hzenc-dos", {}, "A\xB0\xA1~\n", "A~{0!~}~~\n", "B\xB0\xA1\xB0", "B~{0!",
     "ab~~c\xB0\xA1\xB0\xA3\x80" "d\n\xB0\n\xB0\xA1"},
    {"hzenc-mac", {}, "A\x88\x9F~\n", "A~{0!~}~~\n", "B\x88\x9F\x88", "B~{0!",
     "ab~~c\x88\x9F\xB5\x88\xA1\xF0\x40" "d\n\x81\n\xF5"},
    {"hzenc-zw", {"-c"}, "zW0!#\n", "~{0!~}\n", "zW0!0", "~{0!",
     "hi ~\nzW0!#A# #\nzW0!\nrest\nz\nzW0"},
    {"hzdec-dos", {}, "A~{0!~}~~\n", "A\xB0\xA1~\n", "B~{0!~", "B\xB0\xA1",
     "a~~b~\nc~{0!0#~}~x\xB0~\n~{0!\n"},
    {"hzdec-mac", {}, "A~{0!~}~~\n", "A\x88\x9F~\n", "B~{0!~", "B\x88\x9F",
     "a~~b~\nc~{0!0#~}~x\xB0~\n~{0!\n"},
};

// The command line of p for /bin/sh, with $BIN the folder of the programs.
std::string command(const Program &p)
{
    std::string s = "\"$BIN/" + std::string(p.name) + "\"";
    for (const std::string &a : p.args)
        s += " '" + a + "'";
    return s;
}

std::string repeated(const std::string &s, size_t times)
{
    std::string r;
    r.reserve(s.size() * times);
    for (size_t i = 0; i < times; i++)
        r += s;
    return r;
}

// Enough lines to pass several MiB of input, far more than any buffer of
// the programs or of a pipe holds.
const size_t bigLines = 1000000;

TEST(FaultsOutput, AFullDiskOrAClosedStandardOutputIsAWriteError)
{
    struct Sink {
        const char *redirect, *error;
    } sinks[] = {{"> /dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
    for (const Sink &s : sinks) {
        for (const Program &p : programs) {
            // The small output is written only at the end, the large one on the way.
            for (size_t lines : {(size_t)1, bigLines}) {
                EXPECT_EQ(runShell(command(p) + " " + s.redirect, repeated(p.line, lines)),
                          (Result{"", "write error: "s + s.error + "\n", 1}))
                    << p.name << " " << s.redirect << ", " << lines << " lines";
            }
        }
    }
}

TEST(FaultsOutput, APipeWhoseReaderLeavesEndsTheProgram)
{
    for (const Program &p : programs) {
        const std::string in = repeated(p.line, bigLines);
        // "head -c1" reads one byte and leaves; the shell reports how the
        // program ended. With SIGPIPE at its default the program dies of it
        // (128 + 13); with SIGPIPE ignored, its write fails with EPIPE.
        // A program that hangs instead is killed by the hang guard, which
        // shows as another status.
        EXPECT_EQ(runShell("{ " + command(p) + "; echo \"status $?\" >&2; } | head -c1 > /dev/null", in),
                  (Result{"", "status 141\n", 0}))
            << p.name;
        EXPECT_EQ(runShell("trap '' PIPE; { " + command(p) + "; echo \"status $?\" >&2; } | head -c1 > /dev/null", in),
                  (Result{"", "write error: Broken pipe\nstatus 1\n", 0}))
            << p.name << " with SIGPIPE ignored";
    }
}

TEST(FaultsInput, ADirectoryOnStandardInputIsAReadError)
{
    for (const Program &p : programs)
        EXPECT_EQ(runShell(command(p) + " < /", ""), (Result{"", "read error: Is a directory\n", 1})) << p.name;
}

// A read that fails after some input: standard input is a stream socket
// whose other end is closed while data the program never reads is still
// queued there. The system then hands the program all that was sent to it,
// and fails the next read with ECONNRESET. Standard error shares the output
// pipe, so the order shows: all converted output, then the message.
TEST(FaultsInput, AReadErrorAfterSomeInputComesAfterTheOutputSoFar)
{
    for (const Program &p : programs) {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        const std::string in = repeated(p.line, 100) + p.cut;
        // Both fit in the socket buffers, so these writes do not block.
        ASSERT_EQ(write(sv[0], "unread", 6), 6);
        ASSERT_EQ(write(sv[1], in.data(), in.size()), (ssize_t)in.size());
        close(sv[1]);
        Proc proc = start(p.name, p.args, sv[0], true);
        close(sv[0]);
        EXPECT_EQ(finish(proc), (Result{repeated(p.lineOut, 100) + p.cutOut + "read error: Connection reset by peer\n", "", 1}))
            << p.name;
    }
}

Result runByteByByte(const Program &p, const std::string &in)
{
    Proc proc = start(p.name, p.args);
    sendByteByByte(proc, in);  // false after a fatal error: the rest is not read
    return finish(proc);
}

TEST(FaultsInput, InputByteByByteGivesWhatTheWholeFileGives)
{
    for (const Program &p : programs) {
        for (const std::string &in : {p.line + p.line + p.cut, p.mixed}) {
            Result whole = run(p.name, p.args, in);
            EXPECT_EQ(runByteByByte(p, in), whole) << p.name << " < \"" << shown(in) << "\"";
        }
    }
    // The mixed inputs do reach warnings and fatal ends: the comparison
    // above covers those paths.
    EXPECT_NE(run("hzenc-dos", {}, programs[0].mixed).err, "");
    EXPECT_NE(run("hzenc-mac", {}, programs[1].mixed).err, "");
    EXPECT_EQ(run("hzenc-zw", {"-c"}, programs[2].mixed).status, 1);
    EXPECT_EQ(run("hzdec-dos", {}, programs[3].mixed).status, 1);
}

TEST(FaultsInput, OutputNeverWaitsForMoreInput)
{
    for (const Program &p : programs) {
        Proc proc = start(p.name, p.args);
        // Each line must come out while standard input stays open; ten
        // seconds is only there so that a failure does not block.
        ASSERT_TRUE(send(proc, p.line));
        EXPECT_TRUE(receive(proc, p.lineOut.size(), 10000)) << p.name << ": got \"" << shown(proc.got) << "\"";
        EXPECT_EQ(proc.got, p.lineOut) << p.name;
        ASSERT_TRUE(send(proc, p.line + p.cut));
        EXPECT_TRUE(receive(proc, 2 * p.lineOut.size() + p.cutOut.size(), 10000))
            << p.name << ": got \"" << shown(proc.got) << "\"";
        EXPECT_EQ(proc.got, p.lineOut + p.lineOut + p.cutOut) << p.name;
        EXPECT_EQ(finish(proc), run(p.name, p.args, p.line + p.line + p.cut)) << p.name;
    }
}

// The fatal range error: the output converted before the faulty unit
// reaches standard output first, whether that is a file or a pipe, and
// after many buffers of output as after none.
TEST(FaultsFatal, TheOutputSoFarComesBeforeTheRangeMessage)
{
    struct Fatal {
        const Program &p;
        std::string in, out, message;
    } fatals[] = {
        {programs[3], "A~{0!\n", "A\xB0\xA1", "GB code out of range: \n\xFF (hex:  affffffff)\n"},
        {programs[4], "A~{0!\n", "A\x88\x9F", "GB code out of range: \n\xFF (hex:  affffffff)\n"},
        {programs[2], "zW0\n", "~{", "GB code out of range: 0\n (hex: 30 a)\n"},
    };
    for (const Fatal &f : fatals) {
        for (size_t lines : {(size_t)0, (size_t)50000}) {
            const std::string in = repeated(f.p.line, lines) + f.in;
            const std::string out = repeated(f.p.lineOut, lines) + f.out;
            EXPECT_EQ(run(f.p.name, f.p.args, in), (Result{out, f.message, 1})) << f.p.name;
            EXPECT_EQ(runShell("{ " + command(f.p) + " 2>&1; echo \"status $?\"; } | cat", in),
                      (Result{out + f.message + "status 1\n", "", 0}))
                << f.p.name << " into a pipe";
        }
    }
}

}  // namespace
