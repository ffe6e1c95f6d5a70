// The encoder that this harness runs, hzenc-dos or hzenc-mac (HZ_MAC).
#ifndef FUZZ_ENCODER_H
#define FUZZ_ENCODER_H

#include "harness.h"

static const Program &encoder = HZ_MAC ? HZENC_MAC : HZENC_DOS;

#endif
