// Process runner for the end-to-end tests.
#include "run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef HZ_BIN_DIR
#error "HZ_BIN_DIR must name the folder of the built programs"
#endif

std::string program(const std::string &name)
{
    return std::string(HZ_BIN_DIR) + "/" + name;
}

int tempFile(const std::string &contents)
{
    char path[] = "/tmp/hztest-XXXXXX";
    int fd = mkostemp(path, O_CLOEXEC);
    if (fd < 0) {
        perror("mkstemp");
        abort();
    }
    unlink(path);
    size_t done = 0;
    while (done < contents.size()) {
        ssize_t k = write(fd, contents.data() + done, contents.size() - done);
        if (k <= 0) {
            perror("write");
            abort();
        }
        done += (size_t)k;
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string fileContents(int fd)
{
    std::string s;
    char buf[65536];
    for (off_t at = 0;;) {
        ssize_t k = pread(fd, buf, sizeof buf, at);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return s;
        s.append(buf, (size_t)k);
        at += k;
    }
}

// Starts argv with the given descriptors as its standard streams, in a
// process group of its own so that the hang guard can end a whole pipeline.
// SIGPIPE has its default action in the child, and no signal is blocked
// there, whatever the test process or the one that runs the tests does with
// them. All other descriptors of the test are close-on-exec.
static pid_t spawn(const std::vector<std::string> &argv, int in, int out, int err)
{
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (pid > 0)
        setpgid(pid, pid);  // also from here, so that the group exists at once
    return pid;
}

using Clock = std::chrono::steady_clock;

static Clock::time_point guardDeadline()
{
    return Clock::now() + std::chrono::seconds(hangGuardSeconds);
}

static int msUntil(Clock::time_point t)
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return ms > 0 ? (int)ms : 0;
}

// Waits for pid until the deadline, then kills its process group.
static int waitGuarded(pid_t pid, Clock::time_point deadline)
{
    int ws = 0;
    while (waitpid(pid, &ws, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &ws, 0);
            break;
        }
        usleep(500);
    }
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

static Result runArgv(const std::vector<std::string> &argv, const std::string &input)
{
    int in = tempFile(input), out = tempFile(""), err = tempFile("");
    pid_t pid = spawn(argv, in, out, err);
    int status = waitGuarded(pid, guardDeadline());
    Result r{fileContents(out), fileContents(err), status};
    close(in);
    close(out);
    close(err);
    return r;
}

Result run(const std::string &name, const std::vector<std::string> &args, const std::string &input)
{
    std::vector<std::string> argv{program(name)};
    argv.insert(argv.end(), args.begin(), args.end());
    return runArgv(argv, input);
}

Result runShell(const std::string &command, const std::string &input)
{
    return runArgv({"/bin/sh", "-c", "BIN='" HZ_BIN_DIR "'; " + command}, input);
}

Proc start(const std::string &name, const std::vector<std::string> &args, int stdinFd, bool mergeErr)
{
    // A program that stops reading must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    int inPipe[2] = {-1, -1}, outPipe[2];
    if ((stdinFd < 0 && pipe2(inPipe, O_CLOEXEC) != 0) || pipe2(outPipe, O_CLOEXEC) != 0) {
        perror("pipe");
        abort();
    }
    Proc p{-1, inPipe[1], outPipe[0], mergeErr ? -1 : tempFile(""), ""};
    int e = mergeErr ? outPipe[1] : p.err;
    std::vector<std::string> argv{program(name)};
    argv.insert(argv.end(), args.begin(), args.end());
    p.pid = spawn(argv, stdinFd < 0 ? inPipe[0] : stdinFd, outPipe[1], e);
    if (stdinFd < 0)
        close(inPipe[0]);
    close(outPipe[1]);
    return p;
}

pid_t startOn(const std::string &name, const std::vector<std::string> &args, int in, int out, int err)
{
    return startPathOn(program(name), args, in, out, err);
}

pid_t startPathOn(const std::string &path, const std::vector<std::string> &args, int in, int out, int err)
{
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawn(argv, in, out, err);
}

int waitFor(pid_t pid)
{
    return waitGuarded(pid, guardDeadline());
}

bool send(Proc &p, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t k = write(p.in, bytes.data() + done, bytes.size() - done);
        if (k <= 0)
            return false;
        done += (size_t)k;
    }
    return true;
}

// Reads what its standard output holds within ms milliseconds; false at
// its end.
static bool readSome(Proc &p, int ms)
{
    pollfd pfd{p.out, POLLIN, 0};
    if (poll(&pfd, 1, ms) <= 0)
        return true;
    char buf[65536];
    ssize_t k = read(p.out, buf, sizeof buf);
    if (k <= 0)
        return false;
    p.got.append(buf, (size_t)k);
    return true;
}

bool sendByteByByte(Proc &p, const std::string &bytes)
{
    Clock::time_point deadline = guardDeadline();
    for (char c : bytes) {
        if (!send(p, std::string(1, c)))
            return false;
        // Wait until the pipe is empty again, that is until the program has
        // read the byte, unless it has ended. Its output is read meanwhile,
        // so that it never waits for the test.
        for (int queued = 1; queued > 0 && msUntil(deadline) > 0;) {
            siginfo_t info{};
            if (waitid(P_PID, (id_t)p.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == p.pid)
                return false;
            readSome(p, 0);
            if (ioctl(p.in, FIONREAD, &queued) != 0)
                return false;
            if (queued > 0)
                usleep(50);
        }
    }
    return true;
}

bool receive(Proc &p, size_t n, int ms)
{
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (p.got.size() < n && msUntil(deadline) > 0 && readSome(p, msUntil(deadline))) {
    }
    return p.got.size() >= n;
}

Result finish(Proc &p)
{
    if (p.in >= 0)
        close(p.in);
    p.in = -1;
    Clock::time_point deadline = guardDeadline();
    while (msUntil(deadline) > 0 && readSome(p, msUntil(deadline))) {
    }
    close(p.out);
    int status = waitGuarded(p.pid, deadline);
    Result r{p.got, p.err >= 0 ? fileContents(p.err) : "", status};
    if (p.err >= 0)
        close(p.err);
    return r;
}

bool operator==(const Result &a, const Result &b)
{
    return a.out == b.out && a.err == b.err && a.status == b.status;
}

std::string shown(const std::string &bytes)
{
    std::string s;
    char hex[8];
    for (char ch : bytes) {
        unsigned char c = (unsigned char)ch;
        if (c == '\n')
            s += "\\n";
        else if (c == '\\')
            s += "\\\\";
        else if (c >= 0x20 && c < 0x7F)
            s += (char)c;
        else {
            snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        }
    }
    return s;
}

std::ostream &operator<<(std::ostream &os, const Result &r)
{
    return os << "{out \"" << shown(r.out) << "\", err \"" << shown(r.err) << "\", status "
              << r.status << "}";
}
