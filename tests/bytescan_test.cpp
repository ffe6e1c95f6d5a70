// The vector forms of the SGB mappings in bytescan.h, held to gb2mac and
// mac2gb over every GB code and, for validity, over every pair of bytes.
#include <gtest/gtest.h>

#include <vector>

#include "bytescan.h"
#include "gbcode.h"

namespace {

// Every GB code (row, cell), row by row, with room for what a block
// mapping reads and writes past the end.
std::vector<unsigned char> allCodes()
{
    std::vector<unsigned char> codes;
    for (int row = 0x21; row <= 0x7E; row++) {
        for (int cell = 0x21; cell <= 0x7E; cell++) {
            codes.push_back((unsigned char)row);
            codes.push_back((unsigned char)cell);
        }
    }
    return codes;
}

const size_t SLACK = 32;

TEST(MapSgbBlock, AgreesWithGb2macAndMac2gbOnEveryCode)
{
    std::vector<unsigned char> gb = allCodes();
    const size_t n = gb.size();
    std::vector<unsigned char> sgb(n + SLACK), back(n + SLACK);
    gb.resize(n + SLACK);
    mapSgbBlock(gb.data(), n, sgb.data(), true);
    mapSgbBlock(sgb.data(), n, back.data(), false);
    for (size_t i = 0; i < n; i += 2) {
        int lead, trail, row, cell;
        gb2mac(gb[i], gb[i + 1], &lead, &trail);
        ASSERT_EQ(sgb[i], lead) << std::hex << +gb[i] << " " << +gb[i + 1];
        ASSERT_EQ(sgb[i + 1], trail) << std::hex << +gb[i] << " " << +gb[i + 1];
        mac2gb(lead, trail, &row, &cell);
        ASSERT_EQ(back[i], row) << std::hex << lead << " " << trail;
        ASSERT_EQ(back[i + 1], cell) << std::hex << lead << " " << trail;
    }
}

// The group mappings take the same codes in groups of 8, and stop short of
// a group that would pass the end.
TEST(MapGroups, MapEveryCodeInGroupsOfEight)
{
    std::vector<unsigned char> gb = allCodes();
    const size_t n = gb.size();
    std::vector<unsigned char> sgb(n, 0), back(n, 0);
    // A row of 0x7E is left to the caller, so those codes stop the mapping.
    const size_t untilde = (0x7E - 0x21) * 94 * 2;
    EXPECT_EQ(mapGroups(gb.data(), untilde, sgb.data(), true), untilde - untilde % 16);
    mapSgbBlock(gb.data(), untilde, sgb.data(), true);
    EXPECT_EQ(mapGroups(sgb.data(), untilde, back.data(), false), untilde - untilde % 16);
    for (size_t i = 0; i < untilde - untilde % 16; i++)
        ASSERT_EQ(back[i], gb[i]) << i;
    EXPECT_EQ(mapGroups(gb.data() + untilde, 16, sgb.data(), true), 0u);
    EXPECT_EQ(mapGroups(gb.data(), 15, sgb.data(), true), 0u);
}

TEST(MapGroups, SgbToGbTakesExactlyTheValidSgbPairsButTheOneThatReadsAsClose)
{
    for (unsigned lead = 0; lead <= 0xFF; lead++) {
        for (unsigned trail = 0; trail <= 0xFF; trail++) {
            // 0xAF 0xFB maps to 0x7E 0x7D, which the encoder drops.
            bool valid = lead >= 0x81 && lead <= 0xAF &&
                         ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC)) &&
                         !(lead == 0xAF && trail == 0xFB);
            // The pair in each of the eight places of a group of valid ones.
            for (size_t at = 0; at < 16; at += 2) {
                unsigned char group[16], out[16];
                for (size_t k = 0; k < 16; k += 2) {
                    group[k] = 0x81;
                    group[k + 1] = 0x40;
                }
                group[at] = (unsigned char)lead;
                group[at + 1] = (unsigned char)trail;
                ASSERT_EQ(mapGroups(group, 16, out, false), valid ? 16u : 0u)
                    << std::hex << lead << " " << trail << " at " << at;
            }
        }
    }
}

TEST(MapGroups, GbToSgbTakesUnitsOfRow21To7DAndCell21To7E)
{
    for (unsigned row = 0; row <= 0xFF; row++) {
        for (unsigned cell = 0; cell <= 0xFF; cell++) {
            bool valid = row >= 0x21 && row <= 0x7D && cell >= 0x21 && cell <= 0x7E;
            unsigned char group[16], out[16];
            for (size_t k = 0; k < 16; k += 2) {
                group[k] = 0x30;
                group[k + 1] = 0x30;
            }
            group[6] = (unsigned char)row;
            group[7] = (unsigned char)cell;
            ASSERT_EQ(mapGroups(group, 16, out, true), valid ? 16u : 0u) << std::hex << row << " " << cell;
        }
    }
}

}  // namespace
