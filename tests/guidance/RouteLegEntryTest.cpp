/*
 * Checks how a leg scores a vehicle position, on its own pieces and at the junction with a child
 * leg, and how legs are linked, counted and handed back. The position, course and limits are set
 * on the store, flags and offset on the leg; a scoring call then leaves its outcome in the leg's
 * bestScore, bestPiece and bestHeading. Linking raises the child's refCount and may put it on the
 * store's active list. Removing the last link sends the child, and children held by it alone, to
 * the free list, from which later loads are served.
 */
#include "guidance/RouteLegEntry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "guidance/RouteData.h"
#include "guidance/RouteLegStore.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/support/FakeClock.h"

namespace kelvor {
namespace {

// Segment 1 runs east in two 50 m pieces and meets segment 2, which runs north: driven
// 1 -> 2 it is a left turn, driven -2 -> -1 a right turn.
test::Graph cornerGraph() {
    test::Graph g;
    g.segments = {test::segment(1, {{1000, 500}, {1050, 500}, {1100, 500}}),
                  test::segment(2, {{1100, 500}, {1100, 600}})};
    // A negative id is the segment driven from its last point to its first. Both links meet at
    // (1100, 500): the end of 1 leads into 2, and the end of -2 leads into -1.
    test::leadsTo(g.segments[0].forward, {2}, 0);
    test::leadsTo(g.segments[1].reverse, {-1}, 0);
    return g;
}

class RouteLegEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test works on a graph that
        // was not taken.
        ASSERT_EQ(test::load(route, cornerGraph()), RouteData::kTaken);
        store.graph = &route;
    }

    // Each call takes a leg of its own from the store, so load(2) called twice gives two legs with
    // the same travelId. The tests on twins rely on this.
    RouteLegEntry& load(int32_t id) {
        RouteLegEntry* leg = loadRouteLeg(store, id, 0);
        EXPECT_NE(leg, nullptr) << id;
        return *leg;
    }

    // Members are built in this order and destroyed in reverse: route is built from clock, and
    // store.graph points to route, so the store has to go first.
    FakeClock clock;
    RouteData route{clock};
    RouteLegStore store;
};

TEST_F(RouteLegEntryTest, HeadingAndDistanceScores) {
    // The expected values fit 10000 * (1 - (angle/60)^2)^2, cut to a whole number: 30 degrees
    // gives 0.75^2, so 5625, and 59 gives 10. INT32_MIN is included because its magnitude does not
    // fit an int32_t.
    const struct {
        int32_t angle, expected;
    } headings[] = {{0, 10000}, {30, 5625}, {-30, 5625}, {59, 10},
                    {60, 0},    {-60, 0},   {180, 0},    {INT32_MIN, 0}};
    for (const auto& c : headings) {
        EXPECT_EQ(RouteLegEntry::headingScore(c.angle), c.expected) << c.angle;
    }
    RouteLegEntry& leg = load(1);
    // The score falls linearly with the squared distance, and the quotient is cut before it is
    // subtracted: 4899 of 4900 gives 10000 - 9997 = 3, not 2. A limit of zero or less scores 0 and
    // must not be divided by.
    const struct {
        int32_t limit;
        int64_t d2;
        int32_t expected;
    } distances[] = {{4900, 0, 10000},   {4900, 2450, 5000}, {4900, 4899, 3}, {4900, 4900, 0},
                     {4900, 1000000, 0}, {400, 100, 7500},   {0, 0, 0},       {-5, 0, 0}};
    for (const auto& c : distances) {
        store.distanceLimit = c.limit;
        EXPECT_EQ(leg.distanceScore(c.d2), c.expected) << c.limit << " " << c.d2;
    }
}

TEST_F(RouteLegEntryTest, ScorePositionKeepsTheBestPiece) {
    const struct {
        const char* name;
        int32_t id;
        int32_t x, y, course;
        uint8_t routeFlag;
        int32_t offset, lengthLimit;
        uint8_t bonusFlag;
        int32_t bonus;
        // The scores are sums: a fifth of the distance score, 45% of the heading score, 1000 for a
        // leg on the route and 1000 more where the expected position fits, plus the bonus, which
        // may be negative. At (1075, 510) with course 90, d2 is 100: 9796 / 5 + 4500 = 6459. With
        // offset -30, the first piece spans -30 to 20 and so holds position 0; it gets 1745 + 4500
        // + 2000 = 8245 and beats the nearer second piece at 7500.
        int32_t score, piece, heading;
    } cases[] = {
        {"no course: distance only", 1, 1025, 500, -1, 0, RouteLegEntry::kNoOffset, 0, 0, 0, 2000,
         0, 90},
        {"course along, nearer the second piece", 1, 1075, 510, 90, 0, RouteLegEntry::kNoOffset, 0,
         0, 0, 6459, 1, 90},
        {"course 30 degrees off", 1, 1075, 500, 120, 0, RouteLegEntry::kNoOffset, 0, 0, 0, 4531, 1,
         90},
        {"driven against the course scores nothing", -1, 1075, 510, 90, 0, RouteLegEntry::kNoOffset,
         0, 0, 0, -1, -1, RouteLegEntry::kNoHeading},
        {"reversed with the course", -1, 1075, 510, 270, 0, RouteLegEntry::kNoOffset, 0, 0, 0, 6459,
         1, 270},
        {"beyond 70 m", 1, 1025, 571, -1, 0, RouteLegEntry::kNoOffset, 0, 0, 0, -1, -1,
         RouteLegEntry::kNoHeading},
        {"on the route at the expected position", 1, 1075, 500, 90, 1, 0, 500, 0, 0, 8500, 1, 90},
        {"on the route without a distance", 1, 1075, 500, 90, 1, RouteLegEntry::kNoOffset, 500, 0,
         0, 7500, 1, 90},
        {"expected position inside the first piece", 1, 1075, 500, 90, 1, -30, 10, 0, 0, 8245, 0,
         90},
        {"reversed: the walk starts at offset + length", -1, 1075, 500, 270, 1, 0, 10, 0, 0, 8500,
         1, 270},
        {"route-next bonus", 1, 1075, 500, 90, 0, RouteLegEntry::kNoOffset, 0, 1, -900, 5600, 1,
         90},
    };
    for (const auto& c : cases) {
        // The leg released at the end of one case is lent again for the next, so values left over
        // from an earlier case would show up in the -1 expectations.
        RouteLegEntry& leg = load(c.id);
        store.positionX = c.x;
        store.positionY = c.y;
        store.course = c.course;
        store.lengthLimit = c.lengthLimit;
        store.bonusValue = c.bonus;
        leg.routeFlag = c.routeFlag;
        leg.bonusFlag = c.bonusFlag;
        leg.offset = c.offset;
        leg.bestHeading = RouteLegEntry::kNoHeading;
        leg.scorePosition();
        EXPECT_EQ(leg.bestScore, c.score) << c.name;
        EXPECT_EQ(leg.bestPiece, c.piece) << c.name;
        EXPECT_EQ(leg.bestHeading, c.heading) << c.name;
        leg.release();
    }
}

TEST_F(RouteLegEntryTest, ScoreJunctionRewardsATurnAlreadyBegun) {
    // An accepted junction without a turn under way writes kNoCourse into bestHeading. A rejected
    // one leaves the kNoHeading set before the call, so the two outcomes can be told apart.
    constexpr int32_t kNone = RouteLegEntry::kNoCourse;
    const struct {
        const char* name;
        int32_t id, childId;
        int32_t x, y, course;
        uint8_t routeFlag;
        int32_t offset, lengthLimit, before;
        // Without a turn only the distance to the junction counts: 2000 at the junction, and 1632
        // at 30 m, from 8164 / 5. On the route, offset + length is compared with the limit: 0 +
        // 100 fits a limit of 100 and gives 4000, while 99 leaves 3000. A course between the two
        // legs' headings, such as 45 between 90 and 0, earns the turn's share.
        int32_t result, score, heading, piece;
    } cases[] = {
        {"turning left into the child", 1, 2, 1100, 500, 45, 0, 0, 0, -1, 1, 6432, 45, 1},
        {"still straight on", 1, 2, 1100, 500, 90, 0, 0, 0, -1, 1, 2000, kNone, 1},
        {"turning the other way", 1, 2, 1100, 500, 135, 0, 0, 0, -1, 1, 2000, kNone, 1},
        {"no course", 1, 2, 1100, 500, -1, 0, 0, 0, -1, 1, 2000, kNone, 1},
        {"30 m past the end", 1, 2, 1130, 500, 90, 0, 0, 0, -1, 1, 1632, kNone, 1},
        {"80 m from the end", 1, 2, 1100, 420, 45, 0, 0, 0, -1, 0, -1, RouteLegEntry::kNoHeading,
         -1},
        {"not better than before", 1, 2, 1100, 500, 45, 0, 0, 0, 7000, 0, 7000,
         RouteLegEntry::kNoHeading, -1},
        {"on the route within the limit", 1, 2, 1100, 500, 90, 1, 0, 100, -1, 1, 4000, kNone, 1},
        {"on the route past the limit", 1, 2, 1100, 500, 90, 1, 0, 99, -1, 1, 3000, kNone, 1},
        {"on the route without a distance", 1, 2, 1100, 500, 90, 1, RouteLegEntry::kNoOffset, 100,
         -1, 1, 3000, kNone, 1},
        {"reversed legs turning right", -2, -1, 1100, 500, 225, 0, 0, 0, -1, 1, 6432, 225, 0},
    };
    for (const auto& c : cases) {
        RouteLegEntry& leg = load(c.id);
        RouteLegEntry& child = load(c.childId);
        store.positionX = c.x;
        store.positionY = c.y;
        store.course = c.course;
        store.lengthLimit = c.lengthLimit;
        leg.routeFlag = c.routeFlag;
        leg.offset = c.offset;
        leg.bestScore = c.before;
        leg.bestHeading = RouteLegEntry::kNoHeading;
        leg.bestPiece = -1;
        EXPECT_EQ(leg.scoreJunction(child), c.result) << c.name;
        EXPECT_EQ(leg.bestScore, c.score) << c.name;
        EXPECT_EQ(leg.bestHeading, c.heading) << c.name;
        EXPECT_EQ(leg.bestPiece, c.piece) << c.name;

        // The same through the child list, with an empty slot first.
        leg.bestScore = c.before;
        ASSERT_EQ(leg.addChild(&child, false), 1);
        leg.children[1] = leg.children[0];
        leg.children[0] = nullptr;
        EXPECT_EQ(leg.anyChildAccepted(), c.result) << c.name;
        (void)leg.removeChild(1);
        // removeChild dropped the last hold and so released the child already; a second release of
        // a free leg changes nothing.
        child.release();
        leg.release();
    }
}

TEST_F(RouteLegEntryTest, AShapeOfOnePointScoresNothing) {
    RouteLegEntry& leg = load(1);
    RouteLegEntry& child = load(2);
    // One point makes no piece. The position lies exactly on that point, so distance cannot be
    // what rejects it.
    leg.shape.pointCount = 1;
    store.positionX = 1000;
    store.positionY = 500;
    leg.scorePosition();
    EXPECT_EQ(leg.bestScore, -1);
    EXPECT_EQ(leg.scoreJunction(child), 0);
    child.shape.pointCount = 1;
    // The leg gets its pieces back and the position moves to the junction, which leaves the
    // child's missing piece as the only reason for the 0.
    leg.shape.pointCount = 3;
    store.positionX = 1100;
    EXPECT_EQ(leg.scoreJunction(child), 0);
}

TEST_F(RouteLegEntryTest, ChildrenAreLinkedOncePerDirectionAndCounted) {
    RouteLegEntry& parent = load(1);
    RouteLegEntry& child = load(2);
    RouteLegEntry& twin = load(2);
    // Three slots are there although segment 1 has a single successor; the test fills all of them
    // below.
    ASSERT_EQ(parent.children.size(), 3u);

    EXPECT_EQ(parent.addChild(&child, true), 1);
    EXPECT_EQ(child.refCount, 1);
    EXPECT_EQ(store.activeTop(), 0);
    EXPECT_EQ(store.activeAt(0), &child);
    // Another leg of the same segment and direction is not added again.
    EXPECT_EQ(parent.addChild(&twin, true), 1);
    EXPECT_EQ(twin.refCount, 0);
    EXPECT_EQ(store.activeTop(), 0);
    EXPECT_EQ(parent.findChild(2), &child);
    // The lookup compares the signed id, so the opposite direction of a linked segment is not
    // found.
    EXPECT_EQ(parent.findChild(-2), nullptr);
    EXPECT_EQ(parent.addChild(nullptr, false), 0);

    RouteLegEntry& reverse = load(-2);
    RouteLegEntry& other = load(-1);
    EXPECT_EQ(parent.addChild(&reverse, false), 1);
    EXPECT_EQ(parent.addChild(&other, false), 1);
    RouteLegEntry& extra = load(1);
    EXPECT_EQ(parent.addChild(&extra, false), 0);  // every slot taken
    EXPECT_EQ(extra.refCount, 0);

    EXPECT_EQ(parent.removeChild(-1), nullptr);
    EXPECT_EQ(parent.removeChild(3), nullptr);
    // The slot is emptied in place and later children do not move up; otherwise the next call
    // would return other instead of nullptr.
    EXPECT_EQ(parent.removeChild(1), &reverse);
    EXPECT_EQ(parent.removeChild(1), nullptr);  // now empty
    EXPECT_TRUE(reverse.isOnFreeList());
}

TEST_F(RouteLegEntryTest, RemoveChildTakesThatVeryLegOffTheActiveList) {
    RouteLegEntry& first = load(1);
    RouteLegEntry& second = load(-2);
    RouteLegEntry& child = load(2);
    RouteLegEntry& twin = load(2);
    ASSERT_EQ(second.addChild(&twin, true), 1);  // active entry 0
    ASSERT_EQ(first.addChild(&child, true), 1);  // active entry 1, same travelId
    // Both active entries have travelId 2. A match by id could take entry 0, which is twin, and
    // leave the freed child on the active list.
    EXPECT_EQ(first.removeChild(0), &child);
    EXPECT_EQ(store.activeTop(), 0);
    EXPECT_EQ(store.activeAt(0), &twin);
    EXPECT_FALSE(twin.isOnFreeList());
    EXPECT_TRUE(child.isOnFreeList());
}

TEST_F(RouteLegEntryTest, AChildHeldElsewhereStaysAndAnUnheldTreeIsReleased) {
    RouteLegEntry& a = load(1);
    RouteLegEntry& b = load(-2);
    RouteLegEntry& shared = load(2);
    RouteLegEntry& grandchild = load(-1);
    ASSERT_EQ(a.addChild(&shared, true), 1);
    ASSERT_EQ(b.addChild(&shared, false), 1);
    ASSERT_EQ(shared.addChild(&grandchild, true), 1);
    EXPECT_EQ(a.removeChild(0), &shared);
    // One of two holds is gone, so shared keeps its active entry and its own child; activeTop
    // stays at 1 for shared and grandchild.
    EXPECT_EQ(shared.refCount, 1);
    EXPECT_FALSE(shared.isOnFreeList());
    EXPECT_EQ(store.activeTop(), 1);

    // The last hold goes, and the release runs down the tree: grandchild loses its only holder,
    // and both leave the active list.
    EXPECT_EQ(b.removeChild(0), &shared);
    EXPECT_TRUE(shared.isOnFreeList());
    EXPECT_TRUE(grandchild.isOnFreeList());
    EXPECT_EQ(grandchild.refCount, 0);
    EXPECT_EQ(store.activeTop(), -1);
    // The child went first, so it lies below its parent on the free list.
    EXPECT_EQ(store.freeAt(store.freeTop()), &shared);
    EXPECT_EQ(store.freeAt(store.freeTop() - 1), &grandchild);
}

TEST_F(RouteLegEntryTest, LegsThatHoldEachOtherAreReleasedOnce) {
    RouteLegEntry& a = load(1);
    RouteLegEntry& b = load(2);
    ASSERT_EQ(a.addChild(&b, false), 1);
    ASSERT_EQ(b.addChild(&a, false), 1);
    // Each leg has a count of 1, held by the other. Dropping b brings it to 0, its release drops a
    // to 0 as well, and a must not lead back into b.
    EXPECT_EQ(a.removeChild(0), &b);
    EXPECT_TRUE(a.isOnFreeList());
    EXPECT_TRUE(b.isOnFreeList());
    a.release();  // already free: a second place on the free list would lend it twice
    // freeTop is an index, so 1 means two entries, one for each leg. Taking two legs must then
    // give different ones and empty the list.
    EXPECT_EQ(store.freeTop(), 1);
    RouteLegEntry* first = takeRouteLeg(store, 0);
    RouteLegEntry* second = takeRouteLeg(store, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(store.freeTop(), -1);
}

TEST_F(RouteLegEntryTest, AFullActiveListRefusesTheChild) {
    // Room for four free legs but only one active leg, so the second active child meets a full
    // list while the parent still has empty slots.
    RouteLegStore small(4, 1);
    small.graph = &route;
    RouteLegEntry* parent = loadRouteLeg(small, 1, 0);
    RouteLegEntry* first = loadRouteLeg(small, 2, 0);
    RouteLegEntry* second = loadRouteLeg(small, -2, 0);
    ASSERT_TRUE(parent && first && second);
    EXPECT_EQ(parent->addChild(first, true), 1);
    EXPECT_EQ(parent->addChild(second, true), 0);
    // A refusal leaves no trace: no count and no slot taken. The same leg can therefore still be
    // linked without an active entry, as the last call shows.
    EXPECT_EQ(second->refCount, 0);
    EXPECT_EQ(parent->findChild(-2), nullptr);
    EXPECT_EQ(parent->addChild(second, false), 1);
}

}  // namespace
}  // namespace kelvor
