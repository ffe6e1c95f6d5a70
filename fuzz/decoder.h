// The decoder that this harness links, hzdec-dos or hzdec-mac (HZ_MAC).
#ifndef FUZZ_DECODER_H
#define FUZZ_DECODER_H

#include "harness.h"

namespace hzdec {
using namespace noPlainFilter;
#include "hzdecode/hzdecode.h"
int main(int argc, char **argv);
}

static void resetDecoder()
{
    hzdec::LF2CR = 0;
}

static const Program decoder = {HZ_MAC ? "hzdec-mac" : "hzdec-dos", hzdec::main, hzdec::plainFilter,
                                resetDecoder};

#endif
