// The decoder that this harness runs, hzdec-dos or hzdec-mac (HZ_MAC).
#ifndef FUZZ_DECODER_H
#define FUZZ_DECODER_H

#include "dos.h"
#include "harness.h"
#include "hzdecode.h"
#include "sgb.h"

static void readDecoderOptions(int argc, char **argv)
{
    hzdecode::encoding = HZ_MAC ? &sgbEncoding : &dosEncoding;
    hzdecode::readOptions(argc, argv);
}

static const Program decoder = {HZ_MAC ? "hzdec-mac" : "hzdec-dos", readDecoderOptions,
                                hzdecode::filterWith, hzdecode::plainFilter};

#endif
