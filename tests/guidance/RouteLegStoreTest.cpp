#include "guidance/RouteLegStore.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "guidance/RouteData.h"
#include "guidance/RouteLegEntry.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/support/FakeClock.h"

namespace kelvor {
namespace {

// Segment 1: five points (the shape's first arrays hold them); segment 2: six points, with
// four successors that all carry the second flag; segment 3: two points.
test::Graph legGraph() {
    test::Graph g;
    g.segments = {
        test::segment(1, {{100, 100}, {130, 100}, {160, 140}, {160, 200}, {200, 200}}),
        test::segment(2, {{200, 200}, {210, 200}, {220, 200}, {230, 200}, {240, 200}, {250, 200}}),
        test::segment(3, {{250, 200}, {250, 300}})};
    g.segments[1].forward.successors = {
        {3, true, true}, {-3, true, true}, {1, false, true}, {-1, true, true}};
    return g;
}

class RouteLegStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(test::load(route, legGraph()), RouteData::kTaken); }

    FakeClock clock;
    RouteData route{clock};
};

TEST_F(RouteLegStoreTest, LoadFillsTheLegFromTheGraph) {
    RouteLegStore store;
    store.graph = &route;
    const struct {
        int32_t id;
        int32_t points, length, slots;
    } cases[] = {{1, 5, 30 + 50 + 60 + 40, 3}, {-2, 6, 50, 3}, {2, 6, 50, 4}, {3, 2, 100, 3}};
    for (const auto& c : cases) {
        RouteLegEntry* leg = loadRouteLeg(store, c.id, 7);
        ASSERT_NE(leg, nullptr) << c.id;
        EXPECT_EQ(leg->segment.travelId, c.id);
        EXPECT_EQ(leg->isReversed(), c.id < 0);
        EXPECT_EQ(leg->shape.pointCount, c.points) << c.id;
        EXPECT_EQ(leg->length, c.length) << c.id;
        EXPECT_EQ(leg->children.size(), static_cast<size_t>(c.slots)) << c.id;
        EXPECT_EQ(leg->tag, 7);
    }
}

TEST_F(RouteLegStoreTest, ChildSlotsFollowTheFlaggedSuccessors) {
    RouteLegStore store;
    store.graph = &route;
    // Segment 2 forward has four flagged successors: two slots are too few.
    RouteLegEntry* leg = takeRouteLeg(store, 0);
    leg->children.assign(2, leg);
    leg->release();
    leg = loadRouteLeg(store, 2, 0);
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->children, std::vector<RouteLegEntry*>(4, nullptr));
    leg->children.assign(5, leg);
    leg->release();
    // Reused for a segment with fewer: the five slots stay, emptied.
    leg = loadRouteLeg(store, 3, 0);
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->children, std::vector<RouteLegEntry*>(5, nullptr));
}

TEST_F(RouteLegStoreTest, ASegmentTheGraphCannotFillGivesNoLeg) {
    RouteLegStore store;
    EXPECT_EQ(loadRouteLeg(store, 1, 0), nullptr);  // no graph yet
    store.graph = &route;
    for (int32_t id : {0, 40, -40, INT32_MIN}) {
        EXPECT_EQ(loadRouteLeg(store, id, 0), nullptr) << id;
    }
    // The one leg taken each time went back to the free list.
    EXPECT_EQ(store.legCount(), 1);
    EXPECT_EQ(store.freeTop(), 0);
}

TEST_F(RouteLegStoreTest, FillsAndEmptiesThroughTheFreeList) {
    RouteLegStore store(2, 20);
    store.graph = &route;
    RouteLegEntry* legs[3];
    for (int32_t i = 0; i < 3; ++i) {
        legs[i] = loadRouteLeg(store, i + 1, 10 + i);
        ASSERT_NE(legs[i], nullptr);
    }
    EXPECT_EQ(store.legCount(), 3);
    EXPECT_EQ(store.freeTop(), -1);

    ++legs[0]->refCount;
    legs[0]->release();  // still held: nothing happens
    EXPECT_EQ(store.freeTop(), -1);
    --legs[0]->refCount;

    legs[0]->release();
    legs[1]->release();
    EXPECT_EQ(store.freeTop(), 1);
    // The list is full: the leg on top (legs[1]) is destroyed to make room.
    legs[2]->release();
    EXPECT_EQ(store.legCount(), 2);
    EXPECT_EQ(store.freeTop(), 1);
    EXPECT_EQ(store.freeAt(0), legs[0]);
    EXPECT_EQ(store.freeAt(1), legs[2]);

    // Taken back last first, each keeping its tag; then a new one is made.
    EXPECT_EQ(takeRouteLeg(store, 99), legs[2]);
    EXPECT_EQ(legs[2]->tag, 12);
    EXPECT_EQ(takeRouteLeg(store, 99), legs[0]);
    EXPECT_EQ(store.freeTop(), -1);
    RouteLegEntry* made = takeRouteLeg(store, 99);
    EXPECT_EQ(made->tag, 99);
    EXPECT_EQ(store.legCount(), 3);
}

TEST_F(RouteLegStoreTest, ReleaseGivesUpLargePointArrays) {
    RouteLegStore store;
    store.graph = &route;
    RouteLegEntry* five = loadRouteLeg(store, 1, 0);
    RouteLegEntry* six = loadRouteLeg(store, 2, 0);
    ASSERT_TRUE(five && six);
    five->release();
    six->release();
    EXPECT_EQ(five->shape.pointCapacity(), 5);
    EXPECT_EQ(five->shape.pointCount, 5);
    EXPECT_EQ(six->shape.pointCapacity(), 0);
    EXPECT_EQ(six->shape.pointCount, 0);
    // A leg that gave its arrays up is filled again as usual.
    RouteLegEntry* again = loadRouteLeg(store, 2, 0);
    ASSERT_EQ(again, six);
    EXPECT_EQ(again->shape.pointCount, 6);
    EXPECT_EQ(again->length, 50);
}

TEST_F(RouteLegStoreTest, ActiveListIsBoundedAndRemovesByIdentity) {
    RouteLegStore store(4, 2);
    RouteLegEntry* a = takeRouteLeg(store, 0);
    RouteLegEntry* b = takeRouteLeg(store, 0);
    RouteLegEntry* c = takeRouteLeg(store, 0);
    EXPECT_TRUE(store.pushActive(a));
    EXPECT_TRUE(store.pushActive(b));
    EXPECT_FALSE(store.pushActive(c));
    EXPECT_FALSE(store.pushActive(nullptr));
    EXPECT_FALSE(store.removeActive(c));
    EXPECT_TRUE(store.removeActive(a));
    EXPECT_EQ(store.activeAt(0), b);  // the top took its place
    EXPECT_EQ(store.activeAt(1), nullptr);
    EXPECT_FALSE(store.removeActiveAt(1));
    EXPECT_TRUE(store.removeActiveAt(0));
    EXPECT_EQ(store.activeTop(), -1);
}

}  // namespace
}  // namespace kelvor
