/*
 * Pins how an id history answers lookups, reads by index and grows, from small sequences of added
 * ids whose results can be counted by hand.
 */
#include "guidance/IdHistory.h"

#include <gtest/gtest.h>

namespace kelvor {
namespace {

TEST(IdHistoryTest, ContainsRecentLooksAtTheLastEntriesOnly) {
    IdHistory history;
    for (int32_t id : {7, 1, 2, 3}) {
        history.add(id);
    }
    // With exact 0 an id matches whatever its sign, so -3 finds 3; with 1 the sign must agree. The
    // window n counts back from the newest entry.
    struct Case {
        int32_t id;
        int32_t exact;
        int32_t n;
        bool found;
    };
    // A window of 99 over four entries takes them all in, while zero or a negative window finds
    // nothing.
    const Case cases[] = {
        {7, 0, 3, false},  // 7 is not among the last three
        {7, 0, 4, true},  {-3, 0, 3, true}, {-3, 1, 3, false}, {3, 1, 1, true},
        {2, 1, 1, false}, {1, 0, 0, false}, {7, 0, 99, true},  {1, 0, -5, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(history.containsRecent(c.id, c.exact, c.n), c.found)
            << c.id << " " << c.exact << " " << c.n;
    }
    EXPECT_TRUE(history.contains(-7, 0));
    EXPECT_FALSE(history.contains(-7, 1));
    EXPECT_EQ(history.first(), 7);
    EXPECT_EQ(history.last(), 3);
    EXPECT_EQ(history.at(1), 1);
    // Four entries end at index 3; an index outside them reads as 0.
    EXPECT_EQ(history.at(4), 0);
    EXPECT_EQ(history.at(-1), 0);
}

TEST(IdHistoryTest, GrowsToOneAndAHalfAndKeepsItsCapacityWhenCleared) {
    IdHistory history;
    for (int32_t id = 1; id <= 100; ++id) {
        history.add(id);
    }
    EXPECT_EQ(history.capacity(), 100);
    history.add(101);
    // The 101st id no longer fits in 100, so the capacity becomes 100 * 3 / 2 = 150.
    EXPECT_EQ(history.capacity(), 150);
    EXPECT_EQ(history.size(), 101);
    EXPECT_EQ(history.last(), 101);
    history.clear();
    EXPECT_EQ(history.size(), 0);
    EXPECT_EQ(history.capacity(), 150);
    // An emptied history names no old id.
    EXPECT_EQ(history.first(), 0);
    EXPECT_EQ(history.last(), 0);
    EXPECT_FALSE(history.contains(1, 0));
}

}  // namespace
}  // namespace kelvor
