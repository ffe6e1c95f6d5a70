// Runs one of the built programs as a user would: a real process, its
// standard input from a file or a pipe, its standard output and error
// captured byte for byte, and its exit status.
#ifndef TESTS_RUN_H
#define TESTS_RUN_H

#include <string>
#include <sys/types.h>
#include <vector>

#include "result.h"


bool operator==(const Result &a, const Result &b);
std::ostream &operator<<(std::ostream &os, const Result &r);

// Full path of a built program ("hzenc-dos", ...).
std::string program(const std::string &name);

// Every run has a hang guard: a run still going after this many seconds is
// killed with its whole process group, and ends with status 128 + SIGKILL.
// It only keeps a broken program from blocking the suite.
const int hangGuardSeconds = 60;

// Runs name with args (argv[0] is the full path), input on standard input
// read from a regular file.
Result run(const std::string &name, const std::vector<std::string> &args, const std::string &input);

// Runs a shell command line with input on its standard input; the command
// may name the programs through $BIN, the folder that holds them.
Result runShell(const std::string &command, const std::string &input);

// A program started with pipes that the test drives while it runs, to see
// when its output appears.
struct Proc {
    pid_t pid;
    int in;           // the write end of its standard input (-1 once closed)
    int out;          // the read end of its standard output
    int err;          // the file its standard error goes to (-1 when merged)
    std::string got;  // standard output read so far
};

// Starts name with args. Its standard input is a pipe from the test, or the
// descriptor stdinFd when one is given (the test keeps its own copy);
// standard error goes to a file, or with mergeErr into the standard output
// pipe, so that the order of output and messages shows.
Proc start(const std::string &name, const std::vector<std::string> &args, int stdinFd = -1,
           bool mergeErr = false);

// Starts name with args on the given descriptors as its standard input,
// output and error (the test keeps its own copies), for tests that need
// descriptors of their own making; waitFor gives its exit status, with the
// hang guard.
pid_t startOn(const std::string &name, const std::vector<std::string> &args, int in, int out, int err);
int waitFor(pid_t pid);

// The same for the program at path, which need not be one of the built ones
// (a copy of one, say).
pid_t startPathOn(const std::string &path, const std::vector<std::string> &args, int in, int out, int err);

// A temporary file with these contents, already removed: the descriptor
// (close-on-exec, at the file's start) is all there is of it, so that a test
// that is killed leaves nothing behind. fileContents gives what the file of
// a descriptor holds, from its start.
int tempFile(const std::string &contents);
std::string fileContents(int fd);

// Writes bytes to its standard input; false if it no longer reads.
bool send(Proc &p, const std::string &bytes);

// Writes bytes to its standard input one at a time, each only once the
// program has read the one before, so that every read it makes gives one
// byte. False if it ended before all were written.
bool sendByteByByte(Proc &p, const std::string &bytes);

// Reads its standard output until p.got holds at least n bytes or ms
// milliseconds have passed; true if it does.
bool receive(Proc &p, size_t n, int ms);

// Closes its standard input, reads its standard output to the end and
// waits for it (with the hang guard).
Result finish(Proc &p);

// Shows bytes as C-like escapes, for readable failures.
std::string shown(const std::string &bytes);

#endif
