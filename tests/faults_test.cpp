// The filters when their standard streams misbehave: output to a full
// disk, to a closed descriptor or to a pipe whose reader goes away; input
// that cannot be read, that fails part way, or that arrives one byte at a
// time; and output that must not wait for more input. The rules:
// - A failed write of standard output gives "write error: <strerror>\n" and
//   status 1; a message that cannot be written to standard error is dropped,
//   the conversion goes on to the end, and the status is then 1, even where
//   standard error is a pipe whose reader has gone and SIGPIPE has its
//   default action. A program whose output pipe reader is gone ends at once
//   (by SIGPIPE, or with that message when SIGPIPE is ignored), never with
//   status 0.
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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
// nothing, with an input that ends in a fatal error; hzcheck repairing, with
// a warning on every line.
struct Warner {
    const char *name;
    std::vector<std::string> args;
    std::string in;
    int status;  // with standard error working
};

std::vector<Warner> warners()
{
    return {
        {"hzenc-dos", {}, repeated("a\xB0\xA1~\x80\n", 50000), 0},
        {"hzenc-mac", {}, repeated("a\x88\x9F~\xB5\n", 50000), 0},
        {"hzdec-dos", {}, repeated("a~{0!~}~~\xB0\n", 50000), 0},
        {"hzdec-mac", {}, repeated("a~{0!~}~~\xB0\n", 50000), 0},
        {"hzenc-zw", {}, repeated("zW0!#\n", 60000) + "zW0\n", 1},
        {"hzenc-utf8", {}, repeated("a\xE5\x95\x8A~\x80\n", 50000), 0},
        {"hzdec-utf8", {}, repeated("a~{0!*!~}~~\xB0\n", 50000), 0},
        {"hzcheck", {"-rm999999"}, repeated("a~{0!*!~}~~\n", 50000), 0},
    };
}

TEST(FaultsErrors, AnUnwritableStandardErrorCutsNoOutputShort)
{
    const char *const sinks[] = {"2>&-", "2>/dev/full"};
    for (const Warner &w : warners()) {
        Result normal = run(w.name, w.args, w.in);
        ASSERT_EQ(normal.status, w.status) << w.name;
        // More of both than the 128 KiB stream buffers hold (hzenc-zw has
        // its one fatal message only).
        ASSERT_GT(normal.out.size(), 200000u) << w.name;
        ASSERT_GT(normal.err.size(), w.status == 0 ? 200000u : 0u) << w.name;
        std::string prog = "\"$BIN/" + std::string(w.name) + "\"";
        for (const std::string &a : w.args)
            prog += " " + a;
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

// The same with SIGPIPE at its default action, which the shell cannot give
// a program when it was ignored at the shell's start: the programs run here
// on descriptors of the test's making (spawn gives them the default action
// and no blocked signal). A message write to a pipe whose reader has gone
// raises no SIGPIPE, so the output is complete and the status 1; standard
// output keeps the default, so such a pipe there ends the program by
// SIGPIPE at once, as a filter before "head" should end.
TEST(FaultsErrors, AStandardErrorPipeWhoseReaderLeftEndsNothingWithSigpipeAtItsDefault)
{
    for (const Warner &w : warners()) {
        Result normal = run(w.name, w.args, w.in);
        ASSERT_EQ(normal.status, w.status) << w.name;
        ASSERT_GT(normal.out.size(), 200000u) << w.name;
        ASSERT_NE(normal.err, "") << w.name;
        for (bool onError : {true, false}) {
            int gone[2];
            ASSERT_EQ(pipe2(gone, O_CLOEXEC), 0);
            close(gone[0]);
            // The other stream goes to a file.
            int inFd = tempFile(w.in), file = tempFile("");
            pid_t pid = onError ? startOn(w.name, w.args, inFd, file, gone[1])
                                : startOn(w.name, w.args, inFd, gone[1], file);
            close(inFd);
            close(gone[1]);
            int status = waitFor(pid);
            if (onError) {
                std::string out = fileContents(file);
                EXPECT_TRUE(out == normal.out) << w.name << ": " << out.size() << " bytes out of " << normal.out.size();
                EXPECT_EQ(status, 1) << w.name << " with standard error gone";
            } else {
                EXPECT_EQ(status, 128 + SIGPIPE) << w.name << " with standard output gone";
            }
            close(file);
        }
    }
}

// A parent may leave standard output in non-blocking mode; with a slow
// reader a write then finds the pipe full and gives EAGAIN.
TEST(FaultsNonBlocking, ASlowNonBlockingOutputPipeGetsAllTheOutput)
{
    for (const Program &p : programs) {
        const std::string in = repeated(p.line, 300000);
        Result blocking = run(p.name, p.args, in);
        int inFd = tempFile(in), errFd = tempFile("");
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        ASSERT_EQ(fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
        pid_t pid = startOn(p.name, p.args, inFd, out[1], errFd);
        close(inFd);
        close(out[1]);
        std::string got = readAll(out[0], 200);
        close(out[0]);
        int status = waitFor(pid);
        expectSameRun(Result{got, fileContents(errFd), status}, blocking, p.name);
        close(errFd);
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
    int inFd = tempFile(repeated(p.line, 1000)), errFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = startOn(p.name, p.args, inFd, out[1], errFd);
    close(inFd);
    close(errFd);
    close(out[1]);
    readAll(out[0], 0);
    int after = pipeSize(out[0]);
    close(out[0]);
    waitFor(pid);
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

// A copy of the program name in a folder of its own that every user can
// reach (mode 755, the copy too), for a test that runs it as another user:
// the tree may stand where only its owner can go, as a clone in /root does.
// A cross build's program is the target's binary, which the emulator runs:
// the binary is copied, and a script beside it starts the emulator on the
// copy. The folder is removed with the copy; as its name holds the process
// id of the test, one that a killed test left behind is removed by the next.
struct ReachableCopy {
    std::string folder;
    std::string path;   // what to start; empty if the copy could not be made
    std::string error;  // why not

    explicit ReachableCopy(const std::string &name)
    {
        namespace fs = std::filesystem;
        const std::string prefix = "hzfaults-copy-";
        std::error_code ec;
        for (const fs::directory_entry &e : fs::directory_iterator("/tmp", ec)) {
            std::string n = e.path().filename();
            long pid = n.rfind(prefix, 0) == 0 ? strtol(n.c_str() + prefix.size(), nullptr, 10) : 0;
            if (pid > 0 && kill((pid_t)pid, 0) != 0 && errno == ESRCH)
                fs::remove_all(e.path(), ec);
        }
        std::string dir = "/tmp/" + prefix + std::to_string(getpid()) + "-XXXXXX";
        if (mkdtemp(&dir[0]) == nullptr) {
            error = "mkdtemp: "s + strerror(errno);
            return;
        }
        folder = dir;
        const std::string copy = folder + "/" + name;
        fs::copy_file(std::string(HZ_TARGET_DIR) + "/" + name, copy, ec);
        if (ec) {
            error = "copying " + name + ": " + ec.message();
            return;
        }
        std::string run = copy;
        if (std::string(HZ_EMULATOR) != "") {
            run = folder + "/run-" + name;
            std::ofstream(run) << "#!/bin/sh\nexec " HZ_EMULATOR " '" << copy << "' \"$@\"\n";
        }
        for (const std::string &f : {folder, copy, run}) {
            if (chmod(f.c_str(), 0755) != 0) {
                error = "chmod " + f + ": " + strerror(errno);
                return;
            }
        }
        path = run;
    }
    ~ReachableCopy()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
};

// A user id that no account has, picked by the process id: the pipes of
// other programs of some user (other runs of this suite on a shared machine
// among them) then count neither for nor against the runs of this test.
uid_t freshUser()
{
    uid_t uid = 60000 + (uid_t)getpid() % 5000;
    while (getpwuid(uid) != nullptr)
        uid++;
    return uid;
}

// What the user runs as in the test below: the runs, each with an endless
// input and its output pipe unread, which they fill and then hold; returns
// "" when they leave a new pipe of the user its normal size, else what went
// wrong.
std::string pipesAfterManyRuns(const std::string &path, uid_t user, int runs)
{
    const std::string as = path + " as uid " + std::to_string(user);
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)
        return "could not become uid " + std::to_string(user) + ": " + strerror(errno);
    if (access(path.c_str(), X_OK) != 0)
        return "cannot start " + as + ": " + strerror(errno);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC), zero = open("/dev/zero", O_RDONLY | O_CLOEXEC);
    if (null < 0 || zero < 0)
        return "cannot open /dev/null and /dev/zero: "s + strerror(errno);
    int trial = waitFor(startPathOn(path, {}, null, null, null));
    if (trial != 0)
        return "cannot start " + as + ": on empty input it ended with status " + std::to_string(trial);

    std::vector<pid_t> pids;
    std::vector<pollfd> reads;
    for (int i = 0; i < runs; i++) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return "pipe: "s + strerror(errno);
        pids.push_back(startPathOn(path, {}, zero, out[1], null));
        close(out[1]);
        reads.push_back({out[0], POLLIN, 0});
    }
    // A program asks for its larger pipe before its first write: once every
    // pipe holds output, all have asked. One wait for all of them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<int> fds;
    for (const pollfd &r : reads)
        fds.push_back(r.fd);
    std::string wrong;
    for (size_t written = 0; written < reads.size() && wrong.empty();) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            wrong = std::to_string(reads.size() - written) + " of " + std::to_string(runs) + " runs of " + as +
                    " wrote nothing in 60 seconds";
        } else if (poll(reads.data(), reads.size(), (int)left.count()) > 0) {
            for (pollfd &r : reads) {
                if (r.fd >= 0 && (r.revents & POLLIN)) {
                    r.fd = -1;
                    written++;
                } else if (r.fd >= 0 && r.revents != 0) {
                    wrong = "a run of " + as + " ended without output";
                }
            }
        }
    }
    if (wrong.empty()) {
        long larger = std::count_if(fds.begin(), fds.end(), [](int fd) { return pipeSize(fd) > 65536; });
        int probe[2];
        int got = pipe2(probe, O_CLOEXEC) == 0 ? pipeSize(probe[0]) : -1;
        if (larger < runs)
            wrong = std::to_string(runs - larger) + " of " + std::to_string(runs) + " runs got no larger pipe";
        else if (got != 65536)
            wrong = std::to_string(runs) + " runs at once left a new pipe of that user " + std::to_string(got) +
                    " bytes, less than 64 KiB";
    }
    for (pid_t pid : pids)
        kill(pid, SIGKILL);
    for (pid_t pid : pids)
        waitpid(pid, nullptr, 0);
    return wrong;
}

// Pages of large pipes count against a per-user soft limit; past it, every
// new pipe of that user, in any program, gets a few pages only. Runs as an
// unprivileged user of its own as many programs at once as make 64 at the
// kernel's default limit (16384 pages), each holding its output pipe full,
// and then expects a new pipe of that user to have the normal size.
TEST(FaultsPipes, ManyRunsAtOnceLeaveTheUsersOtherPipesTheirNormalSize)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the programs as an unprivileged user";
    const long softPages = readNumber("/proc/sys/fs/pipe-user-pages-soft");
    if (softPages <= 0)
        GTEST_SKIP() << "no per-user limit of pipe pages here";
    const int runs = (int)(64 * softPages / 16384);
    ReachableCopy copy("hzenc-dos");
    ASSERT_NE(copy.path, "") << "no copy of hzenc-dos that another user can run: " << copy.error;
    const uid_t user = freshUser();

    // The user's part runs in a child, which says what went wrong, if anything.
    int said[2];
    ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
    pid_t child = fork();
    if (child == 0) {
        close(said[0]);
        std::string wrong = pipesAfterManyRuns(copy.path, user, runs);
        ssize_t k = write(said[1], wrong.data(), wrong.size());
        _exit(wrong.empty() && k == 0 ? 0 : 1);
    }
    close(said[1]);
    std::string wrong = readAll(said[0], 0);
    close(said[0]);
    int ws = 0;
    waitpid(child, &ws, 0);
    EXPECT_EQ(wrong, "");
    if (wrong.empty()) {
        EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << "the runs as uid " << user << " ended with " << ws;
    }
}

}  // namespace
