/*
 * Exercises a walk over signed segment ids that remembers the ids it has met and stops at a step
 * cap. Most tests drive that bookkeeping directly; the last loads a small circular route and lets
 * the walk follow its links, handing segments to a callback. Expectations build on earlier calls
 * to the same walk, so their order matters.
 */
#include "guidance/RouteWalk.h"

#include <gtest/gtest.h>

#include <vector>

#include "guidance/RouteData.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/support/FakeClock.h"

namespace kelvor {
namespace {

TEST(RouteWalkTest, VisitReportsRevisitsAndTheCap) {
    RouteWalk walk(3);
    EXPECT_EQ(walk.visit(5), RouteWalk::Step::kNew);
    EXPECT_EQ(walk.visit(-5), RouteWalk::Step::kNew);  // the other direction is another step
    EXPECT_EQ(walk.visit(5), RouteWalk::Step::kRevisit);
    // Negating INT32_MIN overflows int32_t, so this id checks that the walk copes with a value
    // that has no positive counterpart.
    EXPECT_EQ(walk.visit(INT32_MIN), RouteWalk::Step::kNew);
    EXPECT_EQ(walk.visit(INT32_MIN), RouteWalk::Step::kRevisit);
    // 5, -5 and INT32_MIN fill the cap of 3; the revisits took no room, and the refused 6 leaves
    // the count at 3.
    EXPECT_EQ(walk.visit(6), RouteWalk::Step::kCapReached);
    EXPECT_EQ(walk.steps(), 3);
    walk.restart();
    EXPECT_FALSE(walk.hasVisited(5));
    EXPECT_EQ(walk.visit(6), RouteWalk::Step::kNew);
}

// Steps counted without their ids take the cap's room, but no id is remembered for them.
TEST(RouteWalkTest, StepsAddedWithoutIdsCountTowardsTheCap) {
    RouteWalk walk(5);
    EXPECT_EQ(walk.visit(1), RouteWalk::Step::kNew);
    EXPECT_FALSE(walk.addSteps(5));  // past the cap: none counted
    EXPECT_FALSE(walk.addSteps(-1));
    // 1 + 3 = 4 fits because both refused calls left the count at 1; visit(2) below then takes the
    // fifth and last step.
    EXPECT_TRUE(walk.addSteps(3));
    EXPECT_EQ(walk.steps(), 4);
    EXPECT_EQ(walk.visit(2), RouteWalk::Step::kNew);
    EXPECT_EQ(walk.visit(3), RouteWalk::Step::kCapReached);
    EXPECT_FALSE(walk.addSteps(1));
    EXPECT_TRUE(walk.addSteps(0));
    EXPECT_TRUE(walk.hasVisited(2));
    EXPECT_FALSE(walk.hasVisited(3));
}

TEST(RouteWalkTest, RemembersManyIds) {
    RouteWalk walk;
    for (int32_t id = -3000; id <= 3000; ++id) {
        ASSERT_EQ(walk.visit(id * 7), RouteWalk::Step::kNew) << id;
    }
    for (int32_t id = -3000; id <= 3000; ++id) {
        ASSERT_TRUE(walk.hasVisited(id * 7)) << id;
        // id * 7 + 1 is never a multiple of 7, so it cannot match a visited id.
        ASSERT_FALSE(walk.hasVisited(id * 7 + 1)) << id;
    }
}

// Next-segment links that run in a circle (1 -> 2 -> 3 -> 1) end the walk instead of hanging it.
TEST(RouteWalkTest, FollowNextEndsOnACycleAndAtTheCap) {
    test::Graph g;
    for (int32_t id = 1; id <= 3; ++id) {
        RouteRecordWriter::Segment s = test::segment(id, {{id * 100, 0}, {id * 100 + 50, 0}});
        // id % 3 + 1 links 1 to 2, 2 to 3 and 3 back to 1.
        test::leadsTo(s.forward, {id % 3 + 1}, 0);
        g.segments.push_back(s);
    }
    FakeClock clock;
    RouteData route(clock);
    ASSERT_EQ(test::load(route, g), RouteData::kTaken);
    SegmentRecord record;
    std::vector<int32_t> seen;
    auto collect = [&](const SegmentRecord& r) {
        seen.push_back(r.travelId);
        return true;
    };
    RouteWalk walk;
    EXPECT_EQ(walk.followNext(route, 2, record, collect), RouteWalk::End::kRevisit);
    // The link from 1 back to 2 ends the walk before the callback sees 2 again.
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 1}));

    RouteWalk capped(2);
    seen.clear();
    EXPECT_EQ(capped.followNext(route, 1, record, collect), RouteWalk::End::kCapReached);
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));

    RouteWalk stopped;
    EXPECT_EQ(stopped.followNext(route, 1, record, [](const SegmentRecord&) { return false; }),
              RouteWalk::End::kStopped);
    RouteWalk missing;
    EXPECT_EQ(missing.followNext(route, 7, record, collect), RouteWalk::End::kLookupFailed);
}

}  // namespace
}  // namespace kelvor
