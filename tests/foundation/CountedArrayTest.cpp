/*
 * Pins down the arrays that carry their own element count: zero filling, resizing, range-checked
 * reads, and construction and destruction of record elements. The numeric tests write non-zero
 * values and then resize, so leftovers would show. The record test counts live objects through a
 * static counter in its element type, which has to be back at 0 when each array is cleared or
 * leaves scope.
 */
#include "foundation/CountedArray.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelvor {
namespace {

struct Tracked {
    static inline int alive = 0;
    int32_t value = 7;
    // Each construction and destruction moves the shared counter by one, so it equals the number
    // of live elements. The default of 7 shows that an element was really constructed and not just
    // zeroed.
    Tracked() { ++alive; }
    ~Tracked() { --alive; }
};

TEST(CountedArrayTest, NewArraysAreZeroFilled) {
    struct Case {
        int32_t requested;
        int32_t count;
    };
    const Case cases[] = {{5, 5}, {1, 1}, {0, 0}, {-4, 0}};
    for (const Case& c : cases) {
        const ByteArray bytes = newByteArray(c.requested);
        const ShortArray shorts = newShortArray(c.requested);
        const LongArray longs = newLongArray(c.requested);
        EXPECT_EQ(bytes.count(), c.count) << c.requested;
        EXPECT_EQ(shorts.count(), c.count) << c.requested;
        EXPECT_EQ(longs.count(), c.count) << c.requested;
        // Even a count below 1 has one element of storage.
        ASSERT_NE(shorts.data(), nullptr);
        // A count of 0 still checks index 0, through data(), because that one element exists in
        // storage although the count does not include it.
        for (int32_t i = 0; i < (c.count < 1 ? 1 : c.count); ++i) {
            EXPECT_EQ(bytes.data()[i], 0);
            EXPECT_EQ(shorts.data()[i], 0);
            EXPECT_EQ(longs.data()[i], 0);
        }
    }
}

TEST(CountedArrayTest, ResizeToTheSameCountZeroesInPlace) {
    ShortArray shorts = newShortArray(3);
    shorts[0] = 11;
    shorts[2] = -5;
    // An unchanged pointer proves that the storage was reused and not replaced by a new block of
    // equal size.
    const int16_t* before = shorts.data();
    resizeShortArray(shorts, 3);
    EXPECT_EQ(shorts.data(), before);
    EXPECT_EQ(shorts.count(), 3);
    EXPECT_EQ(shorts[0], 0);
    EXPECT_EQ(shorts[2], 0);

    LongArray longs = newLongArray(0);
    // The count is 0, but the spare element is there to be dirtied; a resize from 0 to 0 has to
    // zero it as well.
    longs.data()[0] = 99;
    resizeLongArray(longs, 0);
    EXPECT_EQ(longs.data()[0], 0);
}

TEST(CountedArrayTest, ResizeToAnotherCountGivesFreshZeroes) {
    struct Case {
        int32_t from;
        int32_t to;
        int32_t count;
    };
    const Case cases[] = {{3, 6, 6}, {6, 2, 2}, {2, 0, 0}, {2, -1, 0}};
    for (const Case& c : cases) {
        IntArray ints(c.from);
        for (int32_t i = 0; i < c.from; ++i) {
            // Values start at 1, so an old element carried over by the resize cannot pass for a
            // fresh zero.
            ints[i] = i + 1;
        }
        resizeIntArray(ints, c.to);
        EXPECT_EQ(ints.count(), c.count);
        for (int32_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(ints[i], 0);
        }
    }
}

TEST(CountedArrayTest, OutOfRangeGetIsNeutral) {
    IntArray ints(2);
    ints[1] = 8;
    EXPECT_EQ(ints.get(1), 8);
    EXPECT_EQ(ints.get(2), 0);
    EXPECT_EQ(ints.get(-1), 0);
}

TEST(CountedArrayTest, RecordArraysConstructAndDestroyEveryElement) {
    {
        CountedArray<Tracked> records(3);
        EXPECT_EQ(Tracked::alive, 3);
        EXPECT_EQ(records[2].value, 7);
        // Clearing destroys the elements at once, while the array object is still in scope. Its
        // own destructor must not destroy them again, or the counter would go below 0.
        clearOwnedArray(records);
        EXPECT_EQ(Tracked::alive, 0);
        EXPECT_EQ(records.count(), 0);
        EXPECT_EQ(records.data(), nullptr);
    }
    {
        const CountedArray<Tracked> records(2);
        EXPECT_EQ(Tracked::alive, 2);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

}  // namespace
}  // namespace kelvor
