/*
 * Checks a query over a map area that holds a rectangle, a kind, a level and a list of results,
 * each an id with a flags word. The lookups search that list by id, by kind or by both and answer
 * with an index, or -1 when nothing fits. The flags word carries the entry's kind next to marks
 * such as kUsedFlag. setKind and clearResults both empty the list.
 */
#include "foundation/MapAreaQuery.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace kelvor {
namespace {

// Ids 3, 7, 12, 40 of kinds 2, 2 (used), 5, 2.
MapAreaQuery sampleQuery() {
    MapAreaQuery q;
    // Has to come before the appends, because setKind empties the result list.
    q.setKind(2, 1);
    q.appendResult(3, 2);
    q.appendResult(7, 2 | MapAreaQuery::kUsedFlag);
    q.appendResult(12, 5 | 0x40);
    q.appendResult(40, 2);
    return q;
}

TEST(MapAreaQueryTest, FindIdSearchesTheMagnitude) {
    struct Case {
        int32_t id;
        int32_t index;
    };
    // The sign of the id is ignored, so -7 finds 7. INT32_MIN has no positive counterpart in 32
    // bits and must come out as not found.
    const Case cases[] = {
        {3, 0},  {7, 1},  {-7, 1}, {40, 3},  {-40, 3},        {12, 2},
        {0, -1}, {1, -1}, {8, -1}, {41, -1}, {INT32_MIN, -1}, {INT32_MAX, -1},
    };
    const MapAreaQuery q = sampleQuery();
    for (const Case& c : cases) {
        EXPECT_EQ(q.findId(c.id), c.index) << c.id;
    }
    EXPECT_EQ(MapAreaQuery().findId(3), -1);
}

TEST(MapAreaQueryTest, KindLookupsSkipUsedEntries) {
    const MapAreaQuery q = sampleQuery();
    struct Case {
        int32_t id;
        int32_t kind;
        int32_t index;
    };
    const Case byId[] = {{3, 2, 0}, {-3, 2, 0}, {7, 2, -1}, {12, 5, 2}, {12, 2, -1}, {9, 2, -1}};
    for (const Case& c : byId) {
        EXPECT_EQ(q.findIdOfKind(c.id, c.kind), c.index) << c.id << " kind " << c.kind;
    }
    struct Next {
        int32_t start;
        int32_t kind;
        int32_t index;
    };
    // The start index is included, and a negative one counts as 0. From 1, the search for kind 2
    // passes over 7, which is used, and 12, which has kind 5, and lands on index 3.
    const Next next[] = {{0, 2, 0}, {1, 2, 3}, {-5, 5, 2}, {3, 5, -1}, {4, 2, -1}, {0, 9, -1}};
    for (const Next& c : next) {
        EXPECT_EQ(q.nextOfKind(c.start, c.kind), c.index) << c.start << " kind " << c.kind;
    }
}

TEST(MapAreaQueryTest, FlagsWithinTheResultOnly) {
    MapAreaQuery q = sampleQuery();
    q.setFlags(0, MapAreaQuery::kUsedFlag);
    EXPECT_TRUE(q.testFlags(0, MapAreaQuery::kUsedFlag));
    EXPECT_EQ(q.findIdOfKind(3, 2), -1);
    // One matching bit is enough: 0x40 is set on this entry and 0x80 is not.
    EXPECT_TRUE(q.testFlags(2, 0x40 | 0x80));
    EXPECT_FALSE(q.testFlags(2, 0x80));

    q.setFlags(4, 1);  // past the result count
    q.setFlags(-1, 1);
    EXPECT_FALSE(q.testFlags(4, -1));
    EXPECT_FALSE(q.testFlags(-1, -1));
    EXPECT_EQ(q.flagsAt(3), 2);
}

TEST(MapAreaQueryTest, Validity) {
    struct Case {
        int32_t left, top, right, bottom, kind;
        bool valid;
    };
    // A rectangle may shrink to a point, but left must not exceed right, nor top exceed bottom,
    // and kind 0 makes the query invalid.
    const Case cases[] = {
        {0, 0, 10, 10, 2, true},   {5, 5, 5, 5, 11, true},    {0, 0, 10, 10, 0, false},
        {11, 0, 10, 10, 2, false}, {0, 11, 10, 10, 2, false}, {-20, -20, -10, -10, 1, true},
    };
    for (const Case& c : cases) {
        MapAreaQuery q;
        q.setRect(c.left, c.top, c.right, c.bottom);
        q.setKind(c.kind, 0);
        EXPECT_EQ(q.isValid(), c.valid)
            << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    }
}

TEST(MapAreaQueryTest, ClearingAfterALargeQueryShrinksTheStorage) {
    struct Case {
        int32_t results;
        int32_t capacityAfterClear;
    };
    // Storage for 100 results survives the clearing, while a 101st result makes it fall back to
    // 50.
    const Case cases[] = {{10, 50}, {100, 100}, {101, 50}, {400, 50}};
    for (const Case& c : cases) {
        MapAreaQuery q;
        q.setKind(2, 1);
        for (int32_t i = 1; i <= c.results; ++i) {
            q.appendResult(i, 2);
        }
        ASSERT_EQ(q.count(), c.results);
        ASSERT_EQ(q.findId(c.results), c.results - 1);
        q.clearResults();
        EXPECT_EQ(q.count(), 0) << c.results;
        EXPECT_EQ(q.resultCapacity(), c.capacityAfterClear) << c.results;
        EXPECT_EQ(q.findId(1), -1);
    }
}

TEST(MapAreaQueryTest, SetKindClearsTheResult) {
    MapAreaQuery q = sampleQuery();
    q.setKind(11, 0);
    EXPECT_EQ(q.kind(), 11);
    EXPECT_EQ(q.level(), 0);
    EXPECT_EQ(q.count(), 0);
    EXPECT_EQ(q.findId(3), -1);
}

}  // namespace
}  // namespace kelvor
