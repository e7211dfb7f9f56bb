/*
 * Checks growth, lookup, replacement and iteration order of an integer hash map through its public
 * calls. Each test builds its own maps, so no state passes between tests. The second constructor
 * argument is the value that get returns for an absent key and put for a new one; tests that store
 * entries choose it so that no stored value can be mistaken for it.
 */
#include "foundation/IntMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

namespace kelvor {
namespace {

TEST(IntMapTest, GrowsTo2nPlus1WhenTwoThirdsFull) {
    IntMap map(-1, -1);
    EXPECT_EQ(map.bucketCount(), 11);
    std::vector<int32_t> bucketsAfterPut;
    // The limit is two thirds of the buckets: 11 hold 7 entries, so the 8th put grows the table to
    // 2 * 11 + 1 = 23, and 23 hold 15, so the 16th grows it to 47.
    for (int32_t i = 1; i <= 16; ++i) {
        EXPECT_EQ(map.put(i * 100, i), -1);
        bucketsAfterPut.push_back(map.bucketCount());
    }
    const std::vector<int32_t> expected{11, 11, 11, 11, 11, 11, 11, 23,
                                        23, 23, 23, 23, 23, 23, 23, 47};
    EXPECT_EQ(bucketsAfterPut, expected);
    EXPECT_EQ(map.size(), 16);
    for (int32_t i = 1; i <= 16; ++i) {
        EXPECT_EQ(map.get(i * 100), i) << "every entry survives the rehashes";
    }
}

TEST(IntMapTest, BucketCountAtConstruction) {
    struct Case {
        int32_t requested;
        int32_t buckets;
    };
    const Case cases[] = {{-1, 11}, {-40, 11}, {5, 5}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(IntMap(c.requested, 0).bucketCount(), c.buckets) << c.requested;
    }
}

TEST(IntMapTest, MapWithoutBucketsGrowsOneOnFirstPut) {
    IntMap map(0, -9);
    EXPECT_EQ(map.get(4), -9);
    EXPECT_FALSE(map.contains(4));
    EXPECT_EQ(map.find(4), nullptr);
    EXPECT_EQ(map.bucketOf(4), -1);
    // put has to grow before it can place the key, and 2 * 0 + 1 gives one bucket.
    EXPECT_EQ(map.put(4, 40), -9);
    EXPECT_EQ(map.bucketCount(), 1);
    EXPECT_EQ(map.get(4), 40);
}

TEST(IntMapTest, PutOfAPresentKeyReplacesAndAnswersTheOldValue) {
    IntMap map(11, -1);
    EXPECT_EQ(map.put(7, 70), -1);
    EXPECT_EQ(map.put(7, 71), 70);
    EXPECT_EQ(map.size(), 1);
    EXPECT_EQ(map.get(7), 71);
}

TEST(IntMapTest, MissWritesNothingShared) {
    IntMap map(11, -1);
    EXPECT_EQ(map.find(3), nullptr);
    map.put(3, 30);
    int32_t* slot = map.find(3);
    ASSERT_NE(slot, nullptr);
    *slot = 31;  // callers may write through a present key's slot
    EXPECT_EQ(map.get(3), 31);
    EXPECT_EQ(map.get(99), -1);
    EXPECT_EQ(map.missingValue(), -1);
}

TEST(IntMapTest, NegativeKeysLandInRange) {
    // ((3n + 1) XOR key) mod n in unsigned arithmetic.
    struct Case {
        int32_t buckets;
        int32_t key;
        int32_t bucket;
    };
    // For 11 buckets 3n + 1 is 34, so key 0 gives 34 mod 11 = 1. Key -1 counts as 4294967295, the
    // XOR is 4294967261 and the remainder 2; a signed remainder could come out negative and index
    // outside the table.
    const Case cases[] = {
        {11, -1, 2}, {23, -1, 10}, {11, INT32_MIN, 3}, {11, 0, 1}, {11, 34, 0},
    };
    for (const Case& c : cases) {
        IntMap map(c.buckets, 0);
        EXPECT_EQ(map.bucketOf(c.key), c.bucket) << c.key;
        map.put(c.key, 5);
        EXPECT_EQ(map.get(c.key), 5) << c.key;
        EXPECT_TRUE(map.contains(c.key)) << c.key;
    }
}

TEST(IntMapTest, NewestEntryFirstWithinABucket) {
    IntMap map(1, 0);
    map.rehash(-3);  // not positive: 11 buckets
    ASSERT_EQ(map.bucketCount(), 11);
    // 34 and 41 share bucket 0 of 11; 1 goes to bucket 2.
    map.put(34, 1);
    map.put(1, 2);
    map.put(41, 3);
    std::vector<std::pair<int32_t, int32_t>> order;
    // Bucket 0 is walked before bucket 2, and 41 precedes 34 because the newer entry comes first.
    // 34 XOR 41 is 11, hence the shared bucket 0.
    map.forEach([&](int32_t key, int32_t value) { order.emplace_back(key, value); });
    const std::vector<std::pair<int32_t, int32_t>> expected{{41, 3}, {34, 1}, {1, 2}};
    EXPECT_EQ(order, expected);
}

TEST(IntMapTest, ClearKeepsTheBuckets) {
    IntMap map(-1, -1);
    for (int32_t i = 0; i < 10; ++i) {
        map.put(i, i);
    }
    ASSERT_EQ(map.bucketCount(), 23);
    map.clear();
    EXPECT_EQ(map.size(), 0);
    EXPECT_EQ(map.bucketCount(), 23);
    EXPECT_FALSE(map.contains(3));
    EXPECT_EQ(map.put(3, 4), -1);
    EXPECT_EQ(map.get(3), 4);
}

}  // namespace
}  // namespace kelvor
