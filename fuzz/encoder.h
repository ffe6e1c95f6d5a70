// The encoder that this harness runs, hzenc-dos or hzenc-mac (HZ_MAC).
#ifndef FUZZ_ENCODER_H
#define FUZZ_ENCODER_H

#include "harness.h"

static const Program &encoder = HZ_MAC ? HZENC_MAC : HZENC_DOS;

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
