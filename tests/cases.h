// A table of runs of one program, the shape of most tests here: each case
// its arguments, its standard input, and what the run must give.
#ifndef TESTS_CASES_H
#define TESTS_CASES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"

struct Case {
    std::vector<std::string> args;
    std::string in;
    Result want;
};

// Runs name on each case and expects its result; a failure shows the
// command line and the input.
inline void expectRuns(const std::string &name, const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        std::string args;
        for (const std::string &a : c.args)
            args += " '" + a + "'";
        EXPECT_EQ(run(name, c.args, c.in), c.want) << name << args << " < \"" << shown(c.in) << "\"";
    }
}

#endif
