/*
 * Checks an id that splits a 64-bit value, from the top down, into a signed 16-bit part and two
 * unsigned 24-bit parts. fill takes an element of an array by index and falls back to a fixed
 * reset state when the index lies outside.
 */
#include "foundation/PackedElementId.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelvor {
namespace {

TEST(PackedElementIdTest, SplitsA64BitValueIntoItsThreeParts) {
    const struct {
        uint64_t value;
        int16_t high;
        int32_t middle;
        int32_t low;
    } cases[] = {
        {0x0123456789ABCDEFull, 0x0123, 0x456789, 0xABCDEF},
        {0xFFFFFFFFFFFFFFFFull, -1, 0xFFFFFF, 0xFFFFFF},
        {0x8000000000000001ull, INT16_MIN, 0, 1},
    };
    for (const auto& c : cases) {
        PackedElementId id;
        // The low word goes first. The middle part crosses both words: in the first row 0x4567
        // comes from the upper one and 0x89 from the lower.
        id.set(static_cast<uint32_t>(c.value), static_cast<uint32_t>(c.value >> 32));
        EXPECT_EQ(id.high(), c.high) << std::hex << c.value;
        EXPECT_EQ(id.middle(), c.middle) << std::hex << c.value;
        EXPECT_EQ(id.low(), c.low) << std::hex << c.value;
    }
}

TEST(PackedElementIdTest, FillsFromAnArrayByIndexAndResetsOutsideIt) {
    const int64_t elements[] = {0x0001000002000003, 0x0123456789ABCDEF};
    PackedElementId id;
    EXPECT_TRUE(id.isEmpty());
    EXPECT_EQ(id.firstField(), 0);
    EXPECT_EQ(id.secondField(), 0);
    EXPECT_EQ(id.fill(elements, 1), 0);
    EXPECT_EQ(id.high(), 0x0123);
    // 2 is one past the end. A refused index must not leave the earlier element in place, so high
    // goes from 0x0123 to -1.
    for (const int32_t outside : {2, -1}) {
        EXPECT_EQ(id.fill(elements, outside), -1);
        EXPECT_EQ(id.high(), -1);
        EXPECT_EQ(id.middle(), 0);
        EXPECT_EQ(id.low(), 0);
    }
    EXPECT_EQ(id.fill(elements, 0), 0);
    EXPECT_EQ(id.high(), 1);
    EXPECT_EQ(id.middle(), 2);
    EXPECT_EQ(id.low(), 3);
}

}  // namespace
}  // namespace kelvor
