/*
 * Compares the divisor's remainder with the built-in % operator, first on values around each
 * boundary, then on pseudo-random ones.
 */
#include "foundation/BucketDivisor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace kelvor {
namespace {

// The remainder is exact for every 32-bit value and count, the extremes included.
TEST(BucketDivisorTest, RemainderIsExactForAnyValueAndCount) {
    const uint32_t counts[] = {1,  2,       3,           11,          23,          47,
                               95, 1000003, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const uint32_t count : counts) {
        const BucketDivisor divisor(count);
        EXPECT_EQ(divisor.count(), count);
        // Unsigned arithmetic wraps here: for count 0xFFFFFFFF, count + 1 is 0 and 2 * count - 1
        // is 0xFFFFFFFD, both still valid inputs.
        const uint32_t edges[] = {
            0,           1,           count - 1,   count,      count + 1, 2 * count - 1,
            0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
        for (const uint32_t value : edges) {
            EXPECT_EQ(divisor.remainder(value), value % count) << value << " % " << count;
        }
        for (int32_t i = 0; i < 10000; ++i) {
            const uint32_t value = random();
            ASSERT_EQ(divisor.remainder(value), value % count) << value << " % " << count;
        }
    }
}

}  // namespace
}  // namespace kelvor
