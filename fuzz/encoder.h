// The encoder that this harness runs, hzenc-dos or hzenc-mac (HZ_MAC).
#ifndef FUZZ_ENCODER_H
#define FUZZ_ENCODER_H

#include "dos.h"
#include "harness.h"
#include "hzencode.h"
#include "sgb.h"

static void readEncoderOptions(int argc, char **argv)
{
    hzencode::encoding = HZ_MAC ? &sgbEncoding : &dosEncoding;
    hzencode::readOptions(argc, argv);
}

static const Program encoder = {HZ_MAC ? "hzenc-mac" : "hzenc-dos", readEncoderOptions,
                                hzencode::filterWith, hzencode::plainFilter};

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
