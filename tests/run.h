// Runs one of the built programs as a user would: a real process, its
// standard input from a file or a pipe, its standard output and error
// captured byte for byte, and its exit status.
#ifndef TESTS_RUN_H
#define TESTS_RUN_H

#include <string>
#include <vector>

struct Result {
    std::string out;
    std::string err;
    int status;   // the exit status, or 128 + the signal that ended it
};

bool operator==(const Result &a, const Result &b);
std::ostream &operator<<(std::ostream &os, const Result &r);

// Full path of a built program ("hzenc-dos", ...).
std::string program(const std::string &name);

// Runs name with args (argv[0] is the full path), input on standard input
// read from a regular file.
Result run(const std::string &name, const std::vector<std::string> &args, const std::string &input);

// Runs a shell command line with input on its standard input; the command
// may name the programs through $BIN, the folder that holds them.
Result runShell(const std::string &command, const std::string &input);

// Shows bytes as C-like escapes, for readable failures.
std::string shown(const std::string &bytes);

#endif
