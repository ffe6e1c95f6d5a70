// The filters when their standard streams misbehave: output to a full
// disk, to a closed descriptor or to a pipe whose reader goes away; input
// that cannot be read, that fails part way, or that arrives one byte at a
// time; and output that must not wait for more input. The rules:
// - A failed write of standard output gives "write error: <strerror>\n" and
//   status 1; a message that cannot be written to standard error is dropped,
//   the conversion goes on to the end, and the status is then 1. A program
//   whose pipe reader is gone ends at once (by SIGPIPE, or with that message
//   when SIGPIPE is ignored), never with status 0.
// - A failed read gives the output converted so far, valid HZ to its end
//   (a run of characters is closed as at the end of the input), then "read
//   error: <strerror>\n", and status 1.
// - Before a program blocks to read, all it has converted is written.
// - A descriptor left in non-blocking mode is waited on, never given up.
// - The larger output pipe a program asks for never shrinks a pipe, and
//   leaves the user's other pipes their normal size.
// - On a fatal range error the output converted so far comes first, then the
//   message.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sys/socket.h>
#include <sys/wait.h>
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
    // What follows cutOut when the input fails there: an encoder closes the
    // run it is in, as at the end of the input.
    std::string cutClosed;
    // Input with escapes, warnings and a fatal end where the program has one.
    std::string mixed;
};

const Program programs[] = {
    {"hzenc-dos", {}, "A\xB0\xA1~\n", "A~{0!~}~~\n", "B\xB0\xA1\xB0", "B~{0!", "~}",
     "ab~~c\xB0\xA1\xB0\xA3\x80" "d\n\xB0\n\xB0\xA1"},
    {"hzenc-mac", {}, "A\x88\x9F~\n", "A~{0!~}~~\n", "B\x88\x9F\x88", "B~{0!", "~}",
     "ab~~c\x88\x9F\xB5\x88\xA1\xF0\x40" "d\n\x81\n\xF5"},
    {"hzenc-zw", {"-c"}, "zW0!#\n", "~{0!~}\n", "zW0!0", "~{0!", "~}",
     "hi ~\nzW0!#A# #\nzW0!\nrest\nz\nzW0"},
    {"hzdec-dos", {}, "A~{0!~}~~\n", "A\xB0\xA1~\n", "B~{0!~", "B\xB0\xA1", "",
     "a~~b~\nc~{0!0#~}~x\xB0~\n~{0!\n"},
    {"hzdec-mac", {}, "A~{0!~}~~\n", "A\x88\x9F~\n", "B~{0!~", "B\x88\x9F", "",
     "a~~b~\nc~{0!0#~}~x\xB0~\n~{0!\n"},
    // A UTF-8 sequence that the failed read cuts short is not judged.
    {"hzenc-utf8", {}, "A\xE5\x95\x8A~\n", "A~{0!~}~~\n", "B\xE5\x95\x8A\xE5\x95", "B~{0!", "~}",
     "ab~~c\xE5\x95\x8A\xE2\x82\xAC\x80" "d\n\xE5\n\xEF\xBB\xBF\xE5\x95"},
    {"hzdec-utf8", {}, "A~{0!~}~~\n", "A\xE5\x95\x8A~\n", "B~{0!~", "B\xE5\x95\x8A", "",
     "a~~b~\nc~{0!*!~}~x\xB0~\n~{0!\n"},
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

// Compares two runs without showing their bytes: the outputs of these tests
// are too large to print, or to diff.
void expectSameRun(const Result &got, const Result &want, const std::string &what)
{
    EXPECT_TRUE(got.out == want.out) << what << ": " << got.out.size() << " bytes out, expected " << want.out.size();
    EXPECT_TRUE(got.err == want.err) << what << ": stderr \"" << shown(got.err.substr(0, 300)) << "\", expected \""
                                     << shown(want.err.substr(0, 300)) << "\"";
    EXPECT_EQ(got.status, want.status) << what;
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
        EXPECT_EQ(finish(proc), (Result{repeated(p.lineOut, 100) + p.cutOut + p.cutClosed + "read error: Connection reset by peer\n", "", 1}))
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
    EXPECT_NE(run("hzenc-utf8", {}, programs[5].mixed).err, "");
    EXPECT_EQ(run("hzdec-utf8", {}, programs[6].mixed).status, 1);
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
        {programs[6], "A~{0!\n", "A\xE5\x95\x8A", "GB code out of range: \n\xFF (hex:  affffffff)\n"},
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

// Each program with an input that makes it write many warnings among much
// output, more of both than its stream buffers hold, so that both streams
// are written out in the middle of the conversion; hzenc-zw, which warns of
// nothing, with an input that ends in a fatal error.
struct Warner {
    const char *name;
    std::string in;
    int status;  // with standard error working
};

std::vector<Warner> warners()
{
    return {
        {"hzenc-dos", repeated("a\xB0\xA1~\x80\n", 50000), 0},
        {"hzenc-mac", repeated("a\x88\x9F~\xB5\n", 50000), 0},
        {"hzdec-dos", repeated("a~{0!~}~~\xB0\n", 50000), 0},
        {"hzdec-mac", repeated("a~{0!~}~~\xB0\n", 50000), 0},
        {"hzenc-zw", repeated("zW0!#\n", 60000) + "zW0\n", 1},
        {"hzenc-utf8", repeated("a\xE5\x95\x8A~\x80\n", 50000), 0},
        {"hzdec-utf8", repeated("a~{0!*!~}~~\xB0\n", 50000), 0},
    };
}

TEST(FaultsErrors, AnUnwritableStandardErrorCutsNoOutputShort)
{
    const char *const sinks[] = {"2>&-", "2>/dev/full"};
    for (const Warner &w : warners()) {
        Result normal = run(w.name, {}, w.in);
        ASSERT_EQ(normal.status, w.status) << w.name;
        // More of both than the 128 KiB stream buffers hold (hzenc-zw has
        // its one fatal message only).
        ASSERT_GT(normal.out.size(), 200000u) << w.name;
        ASSERT_GT(normal.err.size(), w.status == 0 ? 200000u : 0u) << w.name;
        const std::string prog = "\"$BIN/" + std::string(w.name) + "\"";
        std::vector<std::string> commands;
        for (const char *sink : sinks)
            commands.push_back(prog + " " + sink + "; echo \"status $?\" >&2");
        // A pipe whose reader has gone, with SIGPIPE ignored: EPIPE.
        commands.push_back("{ { " + prog + " 2>&1 >&3 3>&-; echo \"status $?\" >&4; } | true; } 3>&1 4>&2");
        for (const std::string &command : commands) {
            Result r = runShell("trap '' PIPE; " + command, w.in);
            // Compared piece by piece: the output is too large to show.
            EXPECT_TRUE(r.out == normal.out) << w.name << ": " << command << ": " << r.out.size() << " bytes out of "
                                             << normal.out.size();
            EXPECT_EQ(r.err, "status 1\n") << w.name << ": " << command;
        }
    }
}

TEST(FaultsErrors, AClosedStandardErrorWithNothingToSayChangesNothing)
{
    for (const Program &p : programs) {
        const std::string in = repeated(p.line, 50000);
        expectSameRun(runShell(command(p) + " 2>&-", in), Result{repeated(p.lineOut, 50000), "", 0}, p.name);
    }
}

std::string tempPath(const std::string &contents)
{
    char path[] = "/tmp/hztest-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

std::string readAll(int fd, int pauseMicros)
{
    std::string got;
    char buf[4096];
    for (ssize_t k; (k = read(fd, buf, sizeof buf)) != 0;) {
        if (k < 0)
            continue;  // EINTR
        got.append(buf, (size_t)k);
        if (pauseMicros > 0)
            usleep((useconds_t)pauseMicros);
    }
    return got;
}

// A parent may leave standard output in non-blocking mode; with a slow
// reader a write then finds the pipe full and gives EAGAIN.
TEST(FaultsNonBlocking, ASlowNonBlockingOutputPipeGetsAllTheOutput)
{
    for (const Program &p : programs) {
        const std::string in = repeated(p.line, 300000);
        Result blocking = run(p.name, p.args, in);
        std::string inPath = tempPath(in), errPath = tempPath("");
        int inFd = open(inPath.c_str(), O_RDONLY | O_CLOEXEC), errFd = open(errPath.c_str(), O_WRONLY | O_CLOEXEC);
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        ASSERT_EQ(fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
        pid_t pid = startOn(p.name, p.args, inFd, out[1], errFd);
        close(inFd);
        close(errFd);
        close(out[1]);
        std::string got = readAll(out[0], 200);
        close(out[0]);
        int status = waitFor(pid);
        std::ifstream errFile(errPath, std::ios::binary);
        std::string err((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
        expectSameRun(Result{got, err, status}, blocking, p.name);
        unlink(inPath.c_str());
        unlink(errPath.c_str());
    }
}

TEST(FaultsNonBlocking, ANonBlockingInputThatIsEmptyForAWhileIsWaitedOn)
{
    for (const Program &p : programs) {
        int in[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(fcntl(in[0], F_SETFL, O_NONBLOCK), 0);
        Proc proc = start(p.name, p.args, in[0]);
        close(in[0]);
        usleep(100000);  // the program finds the pipe empty
        const std::string first = p.line + p.line, second = p.line + p.cut;
        ASSERT_EQ(write(in[1], first.data(), first.size()), (ssize_t)first.size());
        usleep(100000);
        ASSERT_EQ(write(in[1], second.data(), second.size()), (ssize_t)second.size());
        close(in[1]);
        expectSameRun(finish(proc), run(p.name, p.args, first + second), p.name);
    }
}

int pipeSize(int fd)
{
    return fcntl(fd, F_GETPIPE_SZ);
}

// Runs p with standard output into a pipe of the given size, which nobody
// reads until the program has filled it; gives the pipe's size afterwards.
int pipeSizeAfterRun(const Program &p, int size)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0 || fcntl(out[1], F_SETPIPE_SZ, size) < 0)
        return -1;
    std::string inPath = tempPath(repeated(p.line, 1000));
    int inFd = open(inPath.c_str(), O_RDONLY | O_CLOEXEC), errFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = startOn(p.name, p.args, inFd, out[1], errFd);
    close(inFd);
    close(errFd);
    close(out[1]);
    readAll(out[0], 0);
    int after = pipeSize(out[0]);
    close(out[0]);
    waitFor(pid);
    unlink(inPath.c_str());
    return after;
}

TEST(FaultsPipes, APipeLargerThanTheOneAskedForIsNotShrunk)
{
    for (const Program &p : programs) {
        int asked = pipeSizeAfterRun(p, 4096);
        EXPECT_GT(asked, 65536) << p.name << " asks for a larger pipe";
        // A pipe already larger than what the programs ask for.
        EXPECT_EQ(pipeSizeAfterRun(p, 2 * asked), 2 * asked) << p.name;
    }
}

long readNumber(const char *path)
{
    long n = -1;
    std::ifstream(path) >> n;
    return n;
}

// Pages of large pipes count against a per-user soft limit; past it, every
// new pipe of that user, in any program, gets a few pages only. Runs as an
// unprivileged user as many programs at once as make 64 at the kernel's
// default limit (16384 pages), each holding its output pipe full, and then
// expects a new pipe of that user to have the normal size.
TEST(FaultsPipes, ManyRunsAtOnceLeaveTheUsersOtherPipesTheirNormalSize)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the programs as an unprivileged user";
    const long softPages = readNumber("/proc/sys/fs/pipe-user-pages-soft");
    if (softPages <= 0)
        GTEST_SKIP() << "no per-user limit of pipe pages here";
    const int runs = (int)(64 * softPages / 16384);
    const std::string inPath = tempPath(repeated("A\xB0\xA1~\n", 400000));
    chmod(inPath.c_str(), 0644);

    pid_t child = fork();
    if (child == 0) {
        // The unprivileged user: everything below is charged to it.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        std::vector<pid_t> pids;
        std::vector<int> reads;
        for (int i = 0; i < runs; i++) {
            int out[2];
            if (pipe2(out, O_CLOEXEC) != 0)
                _exit(3);
            int inFd = open(inPath.c_str(), O_RDONLY | O_CLOEXEC), errFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
            pids.push_back(startOn("hzenc-dos", {}, inFd, out[1], errFd));
            close(inFd);
            close(errFd);
            close(out[1]);
            reads.push_back(out[0]);
        }
        // Every program has asked for its pipe once its first write is done.
        for (int fd : reads)
            for (int tries = 0; pipeSize(fd) <= 65536 && tries < 2000; tries++)
                usleep(5000);
        int probe[2];
        int got = pipe2(probe, O_CLOEXEC) == 0 ? pipeSize(probe[0]) : -1;
        for (pid_t pid : pids)
            kill(pid, SIGKILL);
        for (pid_t pid : pids)
            waitpid(pid, nullptr, 0);
        _exit(got == 65536 ? 0 : 1);
    }
    int ws = 0;
    waitpid(child, &ws, 0);
    unlink(inPath.c_str());
    ASSERT_TRUE(WIFEXITED(ws));
    ASSERT_NE(WEXITSTATUS(ws), 2) << "could not become the unprivileged user";
    EXPECT_EQ(WEXITSTATUS(ws), 0) << runs << " runs at once left a new pipe of that user smaller than 64 KiB";
}

}  // namespace
