// The decoder that this harness runs, hzdec-dos or hzdec-mac (HZ_MAC).
#ifndef FUZZ_DECODER_H
#define FUZZ_DECODER_H

#include "harness.h"

static const Program &decoder = HZ_MAC ? HZDEC_MAC : HZDEC_DOS;

#endif
