// Process runner for the end-to-end tests.
#include "run.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ostream>
#include <sys/wait.h>
#include <unistd.h>

#ifndef HZ_BIN_DIR
#error "HZ_BIN_DIR must name the folder of the built programs"
#endif

std::string program(const std::string &name)
{
    return std::string(HZ_BIN_DIR) + "/" + name;
}

static std::string tempFile(const std::string &contents)
{
    char path[] = "/tmp/hztest-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        perror("mkstemp");
        abort();
    }
    size_t done = 0;
    while (done < contents.size()) {
        ssize_t k = write(fd, contents.data() + done, contents.size() - done);
        if (k <= 0) {
            perror("write");
            abort();
        }
        done += (size_t)k;
    }
    close(fd);
    return path;
}

static std::string slurp(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[65536];
    size_t k;
    while ((k = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, k);
    fclose(f);
    return s;
}

static Result runArgv(const std::vector<std::string> &argv, const std::string &input)
{
    std::string in = tempFile(input), out = tempFile(""), err = tempFile("");
    pid_t pid = fork();
    if (pid == 0) {
        int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_TRUNC),
            e = open(err.c_str(), O_WRONLY | O_TRUNC);
        if (i < 0 || o < 0 || e < 0)
            _exit(126);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    Result r{slurp(out), slurp(err), WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws)};
    unlink(in.c_str());
    unlink(out.c_str());
    unlink(err.c_str());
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

bool operator==(const Result &a, const Result &b)
{
    return a.out == b.out && a.err == b.err && a.status == b.status;
}

std::string shown(const std::string &bytes)
{
    std::string s;
    char hex[8];
    for (unsigned char c : bytes) {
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
