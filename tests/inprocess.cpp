// The in-process runner: memory files for the streams, and an exitProcess
// that jumps back to the runner instead of ending the process.
#include "inprocess.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "seams.h"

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

// Outside a run (the end of the test binary or of the fuzzer) the process
// really ends.
void exitProcess(int status)
{
    if (!running)
        _exit(status);
    running = false;
    endStatus = status;
    longjmp(backToRunner, 1);
}

Result runInProcess(const std::function<void()> &body, const std::string &input, const Streams &streams,
                    bool *readInput)
{
    static const int inFd = memoryFile("stdin"), outFd = memoryFile("stdout"), errFd = memoryFile("stderr");
    reset(inFd);
    if (!input.empty() && pwrite(inFd, input.data(), input.size(), 0) != (ssize_t)input.size())
        abort();
    reset(outFd);
    reset(errFd);
    openIn(&stdIn, inFd, streams.inSize, streams.readLimit);
    openOut(&stdOut, outFd, streams.outSize);
    openOut(&stdErr, streams.merged ? outFd : errFd, streams.outSize);

    running = true;
    if (setjmp(backToRunner) == 0) {
        body();
        endProgram(0);
    }
    if (readInput != nullptr)
        *readInput = stdIn.atEnd || lseek(inFd, 0, SEEK_CUR) > 0;
    return Result{contents(outFd), contents(errFd), endStatus};
}

Result runProgramInProcess(const Program &program, const std::vector<std::string> &args, Loop loop,
                           const std::string &input, const Streams &streams, bool *readInput)
{
    // The command line lives out here: the end of the program jumps out of
    // the body.
    std::vector<std::string> argCopy = args;
    std::vector<char *> argv{const_cast<char *>(program.name)};
    for (std::string &a : argCopy)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    auto body = [&] {
        setUp(program, (int)argv.size() - 1, argv.data());
        if (loop.plain)
            program.library->plainFilter(&stdIn, &stdOut);
        else
            program.library->filterWith(loop.kernel, &stdIn, &stdOut);
    };
    return runInProcess(body, input, streams, readInput);
}

std::vector<kernels::Kernel> builtKernels()
{
    std::vector<kernels::Kernel> ks;
    for (kernels::Kernel k : kernels::KERNELS)
        if (kernels::built(k))
            ks.push_back(k);
    return ks;
}
