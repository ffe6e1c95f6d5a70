// The GB code helpers: the SGB and 8-bit GB mappings and the range check.
#include <gtest/gtest.h>

#include "dos.h"
#include "gbcode.h"
#include "sgb.h"

namespace {

// Two code bytes, first byte in a and second in b, held as int because the helpers take and give
// int.
struct Pair {
    int a, b;
};

// Two GB rows share one SGB lead: under 0x81, trails up to 0x9E give row 0x21 and those from 0x9F
// row 0x22. So 0x7E less 0x1F is cell 0x5F, 0x80 less 0x20 is 0x60, and 0x9F less 0x7E is 0x21.
TEST(Mac2gb, MapsTheCornersOfEachTrailRange)
{
    struct Case {
        Pair sgb, gb;
    } cases[] = {
        {{0x81, 0x40}, {0x21, 0x21}}, {{0x81, 0x7E}, {0x21, 0x5F}}, {{0x81, 0x80}, {0x21, 0x60}},
        {{0x81, 0x9E}, {0x21, 0x7E}}, {{0x81, 0x9F}, {0x22, 0x21}}, {{0xAF, 0xFC}, {0x7E, 0x7E}},
        // Trail 0x7F is not adjusted, so it lands on the code of 0x80.
        {{0x81, 0x7F}, {0x21, 0x60}},
        // The lead 0x80 is computed, not rejected.
        {{0x80, 0x40}, {0x1F, 0x21}}, {{0x80, 0x9F}, {0x20, 0x21}},
    };
    for (const Case &c : cases) {
        int row, cell;
        mac2gb(c.sgb.a, c.sgb.b, &row, &cell);
        EXPECT_EQ(row, c.gb.a) << std::hex << c.sgb.a << " " << c.sgb.b;
        EXPECT_EQ(cell, c.gb.b) << std::hex << c.sgb.a << " " << c.sgb.b;
    }
}

// Odd rows start at trail 0x40 and even rows at 0x9F. Only odd rows have to step over 0x7F,
// between cells 0x5F and 0x60.
TEST(Gb2mac, SkipsTrail7FAndSplitsRowsByParity)
{
    struct Case {
        Pair gb, sgb;
    } cases[] = {
        {{0x21, 0x21}, {0x81, 0x40}}, {{0x21, 0x5F}, {0x81, 0x7E}}, {{0x21, 0x60}, {0x81, 0x80}},
        {{0x22, 0x21}, {0x81, 0x9F}}, {{0x7E, 0x7E}, {0xAF, 0xFC}}, {{0x7E, 0x7B}, {0xAF, 0xF9}},
    };
    for (const Case &c : cases) {
        int lead, trail;
        gb2mac(c.gb.a, c.gb.b, &lead, &trail);
        EXPECT_EQ(lead, c.sgb.a) << std::hex << c.gb.a << " " << c.gb.b;
        EXPECT_EQ(trail, c.sgb.b) << std::hex << c.gb.a << " " << c.gb.b;
    }
}

TEST(Gb2mac, EveryGBCodeComesBackThroughMac2gbAndStaysInSGBRange)
{
    int codes = 0;
    for (int row = 0x21; row <= 0x7E; row++) {
        for (int cell = 0x21; cell <= 0x7E; cell++) {
            int lead, trail, r, c;
            gb2mac(row, cell, &lead, &trail);
            // These bounds leave 47 leads with 188 trails each, 8836 codes, so a mapping that can
            // be undone must use every one.
            ASSERT_GE(lead, 0x81);
            ASSERT_LE(lead, 0xAF);
            ASSERT_TRUE((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC))
                << std::hex << row << " " << cell << " -> " << trail;
            mac2gb(lead, trail, &r, &c);
            ASSERT_EQ(r, row);
            ASSERT_EQ(c, cell);
            codes++;
        }
    }
    // 94 rows of 94 cells, which shows that the loops covered the whole plane.
    EXPECT_EQ(codes, 8836);
}

TEST(Dos2gb, IsTheHighBitOnBothBytes)
{
    int a, b;
    gb2dos(0x30, 0x21, &a, &b);
    EXPECT_EQ(a, 0xB0);
    EXPECT_EQ(b, 0xA1);
    dos2gb(0xB0, 0xA1, &a, &b);
    EXPECT_EQ(a, 0x30);
    EXPECT_EQ(b, 0x21);
    dos2gb(0xFF, -1, &a, &b);  // unchecked arithmetic
    EXPECT_EQ(a, 0x7F);
    // -1 less 0x80 is -0x81; masking to seven bits would give 0x7F instead.
    EXPECT_EQ(b, -0x81);
}

// Returning at all is the pass, since GBrange ends the process on a bad code.
TEST(GBrange, PassesValidCodesIncludingTildeBrace)
{
    GBrange(0x21, 0x21);
    GBrange(0x7E, 0x7E);
    GBrange(0x7E, 0x7D);
}

TEST(GBrangeDeathTest, EndsWithStatus1AndTheExactMessage)
{
    struct Case {
        int row, cell;
        // A regular expression matched against standard error, hence the escaped parentheses. A
        // second byte below 0x10 is padded with a space: 0x0A prints as " a".
        const char *message;
    } cases[] = {
        {0x30, 0x0A, "GB code out of range: 0\n \\(hex: 30 a\\)\n"},
        {0x20, 0x21, "GB code out of range:  ! \\(hex: 2021\\)\n"},
        {0x41, 0x7F, "GB code out of range: A\x7f \\(hex: 417f\\)\n"},
    };
    for (const Case &c : cases)
        EXPECT_EXIT(GBrange(c.row, c.cell), testing::ExitedWithCode(1), c.message);
}

}  // namespace
