// The encoder that this harness links, hzenc-dos or hzenc-mac (HZ_MAC).
#ifndef FUZZ_ENCODER_H
#define FUZZ_ENCODER_H

#include "harness.h"

namespace hzenc {
using namespace noPlainFilter;
#include "hzencode/hzencode.h"
int main(int argc, char **argv);
}

static void resetEncoder()
{
    static const int initialMaxlen = hzenc::MAXLEN;
    hzenc::CR2LF = 0;
    hzenc::termStyle = 0;
    hzenc::MAXLEN = initialMaxlen;
}

static const Program encoder = {HZ_MAC ? "hzenc-mac" : "hzenc-dos", hzenc::main, hzenc::plainFilter,
                                resetEncoder};

// Valid options for the encoder from a case's flags: 1 "-n", 2 "-t", and
// with 4 as well "-t" followed by the case's number.
static std::vector<std::string> encoderOptions(const Case &c)
{
    std::vector<std::string> args;
    if (c.flags & 1)
        args.push_back("-n");
    if (c.flags & 2)
        args.push_back(c.flags & 4 ? "-t" + std::to_string(c.number) : "-t");
    return args;
}

#endif
