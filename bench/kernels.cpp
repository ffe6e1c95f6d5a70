// Times each filter's block loops against its byte-at-a-time plainFilter in
// one process, on inputs of the shapes that are hardest for a block loop
// (every byte a tilde, a carriage return under -n, an invalid high byte, a
// line feed under -t7, ASCII and characters in turn) and on the benchmark
// corpora when they are given:
//
//   hz-kernels [--mib M] [--runs N] [CORPUS-PREFIX...]
//
// A corpus prefix names PREFIX.gb, PREFIX.sgb, PREFIX.zw, PREFIX.utf8 and
// PREFIX.hz (as bench/run writes them). Each time is the median of N runs (default 5) of
// the filter over M MiB (default 16) of input in a memory file, output and
// messages to /dev/null; it prints a Markdown table of the time of each
// kernel's filter over plainFilter's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "kernelchoice.h"
#include "programs.h"
#include "seams.h"

// The filters are called directly, and nothing here ends the process
// through endProgram.
void exitProcess(int status)
{
    _exit(status);
}

namespace {

struct Shape {
    const char *name;
    const Program *program;
    std::vector<std::string> args;
    std::string unit;  // repeated to fill the input, or "" for a corpus file
    std::string path;
};

void setUp(const Program &program, std::vector<std::string> args)
{
    std::vector<char *> argv{const_cast<char *>(program.name)};
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    setUp(program, (int)argv.size() - 1, argv.data());
}

// Seconds for one run: plainFilter when plain, else kernel k's filter.
double timeRun(const Program &program, int inFd, bool plain, kernels::Kernel k)
{
    static const int nullFd = open("/dev/null", O_WRONLY);
    if (lseek(inFd, 0, SEEK_SET) != 0)
        abort();
    openIn(&stdIn, inFd);
    openOut(&stdOut, nullFd);
    openOut(&stdErr, nullFd);
    auto start = std::chrono::steady_clock::now();
    if (plain)
        program.library->plainFilter(&stdIn, &stdOut);
    else
        program.library->filterWith(k, &stdIn, &stdOut);
    flushOut(&stdOut);
    flushOut(&stdErr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int inputFile(const Shape &s, size_t bytes)
{
    int fd = memfd_create("input", 0);
    std::string data;
    if (s.unit.empty()) {
        FILE *f = fopen(s.path.c_str(), "rb");
        if (f == nullptr) {
            perror(s.path.c_str());
            exit(2);
        }
        char buf[65536];
        for (size_t k; (k = fread(buf, 1, sizeof buf, f)) > 0 && data.size() < bytes;)
            data.append(buf, k);
        fclose(f);
        // Whole lines only: a ZW line cut in a unit would end in an error.
        if (data.size() >= bytes)
            data.resize(data.rfind('\n') + 1);
    } else {
        while (data.size() < bytes)
            data += s.unit;
    }
    if (write(fd, data.data(), data.size()) != (ssize_t)data.size())
        abort();
    return fd;
}

}  // namespace

int main(int argc, char **argv)
{
    size_t mib = 16;
    int runs = 5;
    std::vector<std::string> corpora;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--mib") == 0 && i + 1 < argc)
            mib = (size_t)atoi(argv[++i]);
        else if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = atoi(argv[++i]);
        else
            corpora.push_back(argv[i]);
    }

    const std::string dosChar = "\xB0\xA1", sgbChar = "\x88\x9F", utf8Char = "\xE5\x95\x8A";
    std::vector<Shape> shapes = {
        {"all tildes", &HZENC_DOS, {}, "~", ""},
        {"all tildes", &HZENC_DOS, {"-t60"}, "~", ""},
        {"all tildes", &HZENC_MAC, {}, "~", ""},
        {"all carriage returns", &HZENC_DOS, {"-n"}, "\r", ""},
        {"all carriage returns", &HZENC_MAC, {"-n", "-t60"}, "\r", ""},
        {"all invalid high bytes", &HZENC_DOS, {}, "\x80", ""},
        {"all invalid high bytes", &HZENC_MAC, {}, "\xB5", ""},
        {"ASCII and characters in turn", &HZENC_DOS, {}, "a" + dosChar, ""},
        {"ASCII and characters in turn", &HZENC_DOS, {"-t60"}, "a" + dosChar, ""},
        {"ASCII and characters in turn", &HZENC_MAC, {}, "a" + sgbChar, ""},
        {"ASCII and characters in turn", &HZENC_MAC, {"-t60"}, "a" + sgbChar, ""},
        {"a line feed every byte", &HZENC_DOS, {"-t7"}, "\n", ""},
        {"a line feed every byte", &HZENC_MAC, {"-t7"}, "\n", ""},
        {"text under -t7", &HZENC_DOS, {"-t7"}, "abcdefgh", ""},
        {"all invalid bytes", &HZENC_UTF8, {}, "\x80", ""},
        {"all characters without a GB code", &HZENC_UTF8, {}, "\xE2\x82\xAC", ""},
        {"ASCII and characters in turn", &HZENC_UTF8, {}, "a" + utf8Char, ""},
        {"ASCII and characters in turn", &HZENC_UTF8, {"-t60"}, "a" + utf8Char, ""},
        {"all tildes", &HZDEC_DOS, {}, "~~", ""},
        {"all tildes", &HZDEC_MAC, {}, "~~", ""},
        {"all line feeds", &HZDEC_DOS, {"-n"}, "\n", ""},
        {"all invalid high bytes", &HZDEC_DOS, {}, "\xB0", ""},
        {"ASCII and characters in turn", &HZDEC_DOS, {}, "a~{0!~}", ""},
        {"ASCII and characters in turn", &HZDEC_MAC, {}, "a~{0!~}", ""},
        {"unknown escapes", &HZDEC_DOS, {}, "~x", ""},
        {"ASCII and characters in turn", &HZDEC_UTF8, {}, "a~{0!~}", ""},
        {"all codes without a character", &HZDEC_UTF8, {}, "~{*!*!*!*!*!*!*!~}", ""},
        {"all tildes", &HZENC_ZW, {"-c"}, "~", ""},
        {"short Chinese lines", &HZENC_ZW, {}, "zW0!#\n", ""},
        {"ASCII units", &HZENC_ZW, {"-a"}, "zW0!#a#b#c0!#\n", ""},
    };
    for (const std::string &prefix : corpora) {
        std::string name = prefix.substr(prefix.rfind('/') + 1);
        shapes.push_back({strdup(name.c_str()), &HZENC_DOS, {}, "", prefix + ".gb"});
        shapes.push_back({strdup(name.c_str()), &HZENC_DOS, {"-t60"}, "", prefix + ".gb"});
        shapes.push_back({strdup(name.c_str()), &HZENC_MAC, {}, "", prefix + ".sgb"});
        shapes.push_back({strdup(name.c_str()), &HZENC_MAC, {"-t60"}, "", prefix + ".sgb"});
        shapes.push_back({strdup(name.c_str()), &HZENC_ZW, {}, "", prefix + ".zw"});
        shapes.push_back({strdup(name.c_str()), &HZENC_ZW, {"-c"}, "", prefix + ".zw"});
        shapes.push_back({strdup(name.c_str()), &HZENC_UTF8, {}, "", prefix + ".utf8"});
        shapes.push_back({strdup(name.c_str()), &HZENC_UTF8, {"-t60"}, "", prefix + ".utf8"});
        shapes.push_back({strdup(name.c_str()), &HZDEC_DOS, {}, "", prefix + ".hz"});
        shapes.push_back({strdup(name.c_str()), &HZDEC_MAC, {}, "", prefix + ".hz"});
        shapes.push_back({strdup(name.c_str()), &HZDEC_UTF8, {}, "", prefix + ".hz"});
    }

    const std::vector<kernels::Kernel> ks = kernelsToRun();
    printf("Kernel of the programs here: %s. Medians of %d runs over %zu MiB, in ms.\n\n",
           kernels::name(kernels::best()), runs, mib);
    printf("| program | input | plainFilter ms |");
    for (kernels::Kernel k : ks)
        printf(" %s ms | %s / plain |", kernels::name(k), kernels::name(k));
    printf("\n|---|---|---:|");
    for (size_t i = 0; i < ks.size(); i++)
        printf("---:|---:|");
    printf("\n");
    for (const Shape &s : shapes) {
        int fd = inputFile(s, mib << 20);
        setUp(*s.program, s.args);
        std::vector<double> plain;
        std::vector<std::vector<double>> byKernel(ks.size());
        for (int r = 0; r < runs; r++) {
            plain.push_back(timeRun(*s.program, fd, true, kernels::PORTABLE));
            for (size_t i = 0; i < ks.size(); i++)
                byKernel[i].push_back(timeRun(*s.program, fd, false, ks[i]));
        }
        close(fd);
        std::string label = s.program->name;
        for (const std::string &a : s.args)
            label += " " + a;
        double p = median(plain);
        printf("| %s | %s | %.1f |", label.c_str(), s.name, p * 1000);
        for (size_t i = 0; i < ks.size(); i++)
            printf(" %.1f | %.2f |", median(byKernel[i]) * 1000, median(byKernel[i]) / p);
        printf("\n");
        fflush(stdout);
    }
    return 0;
}
