#include "guidance/ManeuverAnalyzer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "guidance/ObjectSlotPool.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentLength.h"
#include "tests/guidance/ManeuverRoute.h"
#include "tests/guidance/allocations/AllocationCount.h"
#include "tools/replay/ReplayServices.h"

namespace kelvor {
namespace {

// A walk keeps up to this many segments read, each in a record and a shape of its own.
constexpr int64_t kKeptReads = 32;

// An analyzer made for a few walks (the plain-segment table makes one at every start of its
// build) makes the record and shape of a segment when a walk first reads it, not all of them
// when it is made; one whose walks must make nothing (guidance walks on every fix) makes them
// all at once when told to.
TEST(ManeuverAnalyzerAllocationTest, AnAnalyzerMakesWhatItsWalksReadWhenTheyFirstReadIt) {
    std::vector<test::Leg> legs(2);
    legs[1].turn = 90;
    const test::ManeuverRoute r = test::maneuverRoute(legs);
    ReplayServices clock;
    RouteData route(clock);
    ASSERT_EQ(test::load(route, r.graph, 64), RouteData::kTaken);
    ObjectSlotPool pool(0x40000000);
    SegmentLength lengths;

    int64_t before = test::allocationCount();
    ManeuverAnalyzer walking(pool, route, 0, lengths);
    EXPECT_LT(test::allocationCount() - before, kKeptReads);
    int32_t end = 0;
    ASSERT_EQ(walking.analyze(r.routeIds[0], 0, 0x7fffffff, end), ManeuverAnalyzer::kFound);
    // The same walk again reads into what the first made.
    before = test::allocationCount();
    ASSERT_EQ(walking.analyze(r.routeIds[0], 0, 0x7fffffff, end), ManeuverAnalyzer::kFound);
    EXPECT_EQ(test::allocationCount() - before, 0);
    walking.releaseChain();

    ManeuverAnalyzer ready(pool, route, 0, lengths);
    before = test::allocationCount();
    ready.makeReadsAhead();
    EXPECT_GE(test::allocationCount() - before, 2 * kKeptReads);
    before = test::allocationCount();
    ASSERT_EQ(ready.analyze(r.routeIds[0], 0, 0x7fffffff, end), ManeuverAnalyzer::kFound);
    EXPECT_EQ(test::allocationCount() - before, 0);
}

}  // namespace
}  // namespace kelvor
