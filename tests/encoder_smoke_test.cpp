// A first end-to-end check of the encoders through real processes.
#include <gtest/gtest.h>

#include "run.h"

namespace {

TEST(EncoderSmoke, ConvertsAMixedLine)
{
    EXPECT_EQ(run("hzenc-dos", {}, "A\xB0\xA1\n"), (Result{"A~{0!~}\n", "", 0}));
    EXPECT_EQ(run("hzenc-mac", {}, "\x81\x40" "A"), (Result{"~{!!~}A", "", 0}));
}

}  // namespace
