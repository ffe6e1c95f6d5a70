// The in-process runner of the fuzz harnesses.
#include "harness.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The end of a program run by the harness: back to runEnding, with the
// status. Outside a run (the fuzzer's own exit) the process really ends.
static jmp_buf backToHarness;
static bool running = false;
static int endStatus;

void exitProcess(int status)
{
    if (!running)
        _exit(status);
    running = false;
    endStatus = status;
    longjmp(backToHarness, 1);
}

// Calls body(ctx), which must end the program through exitProcess, and
// gives the status it ended with.
static int runEnding(void (*body)(void *), void *ctx)
{
    running = true;
    if (setjmp(backToHarness) == 0) {
        body(ctx);
        running = false;
        FUZZ_CHECK(false, "the program returned instead of ending through endProgram");
    }
    return endStatus;
}

static int memoryFile(const char *name)
{
    int fd = memfd_create(name, 0);
    if (fd < 0) {
        perror("memfd_create");
        abort();
    }
    return fd;
}

static int inFd, outFd, errFd;

// The streams of the program runs (the plainFilter run of the comparison
// has the defaults: whole buffers, no read limit).
struct Setup {
    size_t readLimit = 0;
    size_t inSize = STREAM_CAPACITY, outSize = STREAM_CAPACITY;
    kernels::Kernel kernel = kernels::best();
};
static Setup setup;

void useCase(const Case &c)
{
    setup.readLimit = c.readSize;
    setup.inSize = c.inSize;
    setup.outSize = c.outSize;
    setup.kernel = c.kernel;
}

static void openFiles()
{
    if (inFd == 0) {
        inFd = memoryFile("stdin");
        outFd = memoryFile("stdout");
        errFd = memoryFile("stderr");
    }
}

static void emptyFile(int fd)
{
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
        abort();
}

static std::string contents(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        abort();
    std::string s((size_t)st.st_size, '\0');
    if (!s.empty() && pread(fd, &s[0], s.size(), 0) != (ssize_t)s.size())
        abort();
    return s;
}

// The streams as a fresh process has them, on the memory files, with the
// buffers of s; the input is read again from its start.
static void freshStreams(const Setup &s)
{
    openIn(&stdIn, inFd, s.inSize);
    stdIn.readLimit = s.readLimit;
    openOut(&stdOut, outFd, s.outSize);
    openOut(&stdErr, errFd, s.outSize);
    if (lseek(inFd, 0, SEEK_SET) != 0)
        abort();
    emptyFile(outFd);
    emptyFile(errFd);
}

static void loadInput(const std::string &input)
{
    emptyFile(inFd);
    if (!input.empty() && pwrite(inFd, input.data(), input.size(), 0) != (ssize_t)input.size())
        abort();
}

struct MainCall {
    const Program *p;
    std::vector<char *> argv;
};

// What the program's main does: its command line, then its filter.
static void callMain(void *ctx)
{
    MainCall *m = static_cast<MainCall *>(ctx);
    setUp(*m->p, (int)m->argv.size() - 1, m->argv.data());
    m->p->library->filterWith(setup.kernel, &stdIn, &stdOut);
    endProgram(0);
}

// main's last steps with the reference loop in place of filter.
static void callPlain(void *ctx)
{
    static_cast<const Program *>(ctx)->library->plainFilter(&stdIn, &stdOut);
    endProgram(0);
}

Result runProgram(const Program &p, const std::vector<std::string> &args, const std::string &input)
{
    openFiles();
    loadInput(input);
    freshStreams(setup);

    std::vector<std::string> argCopy = args;
    MainCall call{&p, {}};
    call.argv.push_back(const_cast<char *>(p.name));
    for (std::string &a : argCopy)
        call.argv.push_back(&a[0]);
    call.argv.push_back(nullptr);

    Result r;
    r.status = runEnding(callMain, &call);
    r.out = contents(outFd);
    r.err = contents(errFd);
    // Options are checked before anything is read: input was read (or found
    // empty) only when main went on to its filter.
    r.filterRan = stdIn.atEnd || lseek(inFd, 0, SEEK_CUR) > 0;

    if (r.filterRan) {
        freshStreams(Setup{});  // the settings stay as the command line left them
        int status = runEnding(callPlain, const_cast<Program *>(&p));
        std::string out = contents(outFd), err = contents(errFd);
        FUZZ_CHECK(out == r.out && err == r.err && status == r.status,
                   "%s: the %s kernel's filter and plainFilter differ on input %s\n"
                   "filter:      status %d, stdout %s, stderr %s\n"
                   "plainFilter: status %d, stdout %s, stderr %s",
                   p.name, kernels::name(setup.kernel), shown(input).c_str(), r.status,
                   shown(r.out).c_str(), shown(r.err).c_str(), status, shown(out).c_str(),
                   shown(err).c_str());
    }
    return r;
}

Case parseCase(const uint8_t *bytes, size_t size)
{
    static const size_t readSizes[8] = {0, 1, 2, 3, 7, 16, 61, 200};
    Case c{false, 0, 0, 0, kernels::best(), 1021, 1021, {}, {}};
    size_t i = 0;
    if (size > 0) {
        unsigned first = bytes[i++];
        if (first >= 0xC0) {
            c.raw = true;
            for (unsigned n = first & 3; n > 0 && i < size; n--) {
                std::string arg;
                while (i < size && bytes[i] != 0)
                    arg += (char)bytes[i++];
                i++;  // the NUL
                c.args.push_back(arg);
            }
        } else {
            c.flags = first;
            c.readSize = readSizes[first >> 3 & 7];
            if (first >> 6 == 1) {
                c.kernel = kernels::PORTABLE;
            } else if (first >> 6 == 2) {
                c.inSize = 4099;
                c.outSize = 701;
            }
            if ((first & 4) && i < size)
                c.number = bytes[i++];
        }
    }
    if (i < size)
        c.data.assign(reinterpret_cast<const char *>(bytes) + i, size - i);
    return c;
}

static std::string hex2(int b)
{
    char s[4];
    snprintf(s, sizeof s, "%2x", b);
    return s;
}

Kept keptByEncoder(const std::string &input, bool mac, bool cr2lf)
{
    Kept k{{}, {}};
    size_t n = input.size();
    for (size_t i = 0; i < n; i++) {
        int c = (unsigned char)input[i];
        int next = i + 1 < n ? (unsigned char)input[i + 1] : -1;
        if (c < 0x80) {
            k.text += cr2lf && c == '\r' ? '\n' : (char)c;
            continue;
        }
        bool lead, trail;
        if (mac) {
            lead = c >= 0x81 && c <= 0xAF;
            trail = (next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC);
        } else {
            lead = c >= 0xA1 && c <= 0xFE;
            trail = next >= 0xA1 && next <= 0xFE;
        }
        if (lead && trail && (mac ? c == 0xAF && next == 0xFB : c == 0xFE && next == 0xFD)) {
            k.warnings += "ignored non-Ascii character: " + hex2(c) + "\n";
            k.warnings += "ignored non-Ascii character: " + hex2(next) + "\n";
            i++;
        } else if (lead && trail) {
            k.text += (char)c;
            k.text += (char)next;
            i++;
        } else if (mac && c >= 0xF0 && c <= 0xFC && trail) {
            k.warnings += "ignored user defined SGB code: " + hex2(c) + hex2(next) + "\n";
            i++;
        } else {
            k.warnings += "ignored non-Ascii character: " + hex2(c) + "\n";
        }
    }
    return k;
}

std::string usage(const char *name, const char *options)
{
    return std::string("usage: ") + name + " " + options + "\n";
}

std::string shown(const std::string &bytes)
{
    std::string s = "\"";
    for (unsigned char b : bytes) {
        if (b == '\\' || b == '"') {
            s += '\\';
            s += (char)b;
        } else if (b == '\n') {
            s += "\\n";
        } else if (b >= 0x20 && b < 0x7F) {
            s += (char)b;
        } else {
            char e[5];
            snprintf(e, sizeof e, "\\x%02x", b);
            s += e;
        }
    }
    return s + "\"";
}

void fuzzFailure(const char *file, int line, const char *cond, const char *fmt, ...)
{
    fprintf(stderr, "\n%s:%d: property failed: %s\n", file, line, cond);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fprintf(stderr, "\n");
    abort();
}
