// The in-process runner: memory files for the streams, and an exitProcess
// that jumps back to the runner instead of ending the process.
#include "inprocess.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bytestream.h"

namespace {

jmp_buf backToRunner;
bool running = false;
int endStatus;

int memoryFile(const char *name)
{
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) {
        perror("memfd_create");
        abort();
    }
    return fd;
}

std::string contents(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        abort();
    std::string s((size_t)st.st_size, '\0');
    if (!s.empty() && pread(fd, &s[0], s.size(), 0) != (ssize_t)s.size())
        abort();
    return s;
}

void reset(int fd)
{
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
        abort();
}

}  // namespace

// Outside a run (the test binary's own end) the process really ends.
void exitProcess(int status)
{
    if (!running)
        _exit(status);
    running = false;
    endStatus = status;
    longjmp(backToRunner, 1);
}

Result runInProcess(const std::function<void()> &body, const std::string &input, const Streams &streams)
{
    static const int inFd = memoryFile("stdin"), outFd = memoryFile("stdout"), errFd = memoryFile("stderr");
    reset(inFd);
    if (!input.empty() && pwrite(inFd, input.data(), input.size(), 0) != (ssize_t)input.size())
        abort();
    reset(outFd);
    reset(errFd);
    openIn(&stdIn, inFd, streams.inSize);
    stdIn.readLimit = streams.readLimit;
    openOut(&stdOut, outFd, streams.outSize);
    openOut(&stdErr, streams.merged ? outFd : errFd, streams.outSize);

    running = true;
    if (setjmp(backToRunner) == 0) {
        body();
        endProgram(0);
    }
    return Result{contents(outFd), contents(errFd), endStatus};
}
