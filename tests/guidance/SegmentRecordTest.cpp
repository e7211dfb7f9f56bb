/*
 * Checks the two ways a segment record hands on or gives up its state: a reset that empties it for
 * reuse, and a copy into another record. Both work on parallel per-successor arrays whose capacity
 * is separate from the successor count, and both leave certain flags of the record alone.
 */
#include "guidance/SegmentRecord.h"

#include <gtest/gtest.h>

namespace kelvor {
namespace {

TEST(SegmentRecordTest, ResetGivesLargeArraysBack) {
    struct Case {
        int32_t capacity;
        int32_t afterReset;
    };
    // A capacity of 8 survives the reset while 9 is cut to 4, so the two bracket the limit; 4
    // shows that a small array is left as it is.
    for (const Case& c : {Case{8, 8}, Case{9, 4}, Case{4, 4}}) {
        SegmentRecord record;
        record.ensureSuccessorCapacity(c.capacity);
        record.successorCount = 3;
        record.remainingDistance = 5;
        record.flagB = 1;
        record.reset();
        EXPECT_EQ(record.successorCapacity(), c.afterReset) << c.capacity;
        EXPECT_EQ(record.successorFlag1.size(), static_cast<size_t>(c.afterReset));
        EXPECT_EQ(record.successorCount, 0);
        EXPECT_EQ(record.remainingDistance, -1);
        EXPECT_EQ(record.flagB, 1);  // not part of the reset
    }
}

TEST(SegmentRecordTest, CopyToGrowsTheTargetAndKeepsItsOwnKindFlags) {
    SegmentRecord source;
    source.ensureSuccessorCapacity(6);
    source.resolvedId = 4;
    source.travelId = -4;
    source.isPrimary = 1;
    source.successorCount = 6;
    for (int32_t i = 0; i < 6; ++i) {
        source.successors[static_cast<size_t>(i)] = i + 10;
        source.successorFlag2[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 2);
    }
    source.nextSegment = 12;
    source.remainingTime = 60;
    source.flagC = 1;
    source.flagA = 1;
    SegmentRecord target;
    // Differs from the source's 1, so a copy that carried this flag over would show.
    target.flagA = 0;
    target.flagB = 1;
    source.copyTo(target);
    EXPECT_EQ(target.successorCapacity(), 6);
    EXPECT_EQ(std::vector<int32_t>(target.successors.begin(), target.successors.end()),
              (std::vector<int32_t>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(target.countSecondFlags(), 3);
    EXPECT_EQ(target.travelId, -4);
    EXPECT_EQ(target.nextSegment, 12);
    EXPECT_EQ(target.remainingTime, 60);
    EXPECT_EQ(target.flagC, 1);
    EXPECT_EQ(target.isPrimary, 0);
    EXPECT_EQ(target.flagA, 0);
    EXPECT_EQ(target.flagB, 1);
}

}  // namespace
}  // namespace kelvor
