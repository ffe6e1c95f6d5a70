// The decoder that this harness runs, hzdec-dos or hzdec-mac (HZ_MAC).
#ifndef FUZZ_DECODER_H
#define FUZZ_DECODER_H

#include "harness.h"
#include "hzdecode.h"

static void readDecoderOptions(int argc, char **argv)
{
    hzdecode::decoding = HZ_MAC ? &hzdecode::macDecoding : &hzdecode::dosDecoding;
    hzdecode::readOptions(argc, argv);
}

static const Program decoder = {HZ_MAC ? "hzdec-mac" : "hzdec-dos", readDecoderOptions,
                                hzdecode::filterWith, hzdecode::plainFilter};

#endif
