#include "guidance/SegmentLength.h"

#include <gtest/gtest.h>

#include "guidance/RouteData.h"
#include "guidance/SegmentRecord.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/support/FakeClock.h"

namespace kelvor {
namespace {

// Segments 1 -> 2 -> 3 along x, each 100 m of polyline; the remaining distances say otherwise
// where a case wants to tell the two measures apart.
test::Graph line(int32_t remaining1, int32_t remaining2, bool thirdHasRemaining) {
    test::Graph g;
    g.endIds[0] = 3;  // the route ends on 3; 1 is a second end, so that a segment
    g.endIds[1] = 1;  // that continues is an end segment too
    g.segments = {test::segment(1, {{1000, 500}, {1100, 500}}),
                  test::segment(2, {{1100, 500}, {1200, 500}}),
                  test::segment(3, {{1200, 500}, {1250, 500}, {1300, 500}})};
    test::leadsTo(g.segments[0].forward, {2}, 0, remaining1, 30);
    test::leadsTo(g.segments[1].forward, {3}, 0, remaining2, 20);
    test::leadsTo(g.segments[2].forward, {}, -1, thirdHasRemaining ? 100 : -1, 10);
    return g;
}

TEST(SegmentLengthTest, RemainingDistancesElsePolyline) {
    struct Case {
        const char* name;
        int32_t remaining1, remaining2;
        bool thirdHasRemaining;
        int32_t id;
        int32_t length;
    };
    const Case cases[] = {
        {"drop in remaining distance to the next segment", 300, 250, true, 2, 150},
        {"route end segment: polyline", 300, 250, true, 1, 100},
        {"last segment: polyline", 300, 250, true, 3, 100},
        {"next segment without remaining distance: polyline", 300, 250, false, 2, 100},
        {"remaining distance that does not fall: polyline", 300, 100, true, 2, 100},
        {"unknown segment", 300, 250, true, 9, SegmentLength::kUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        RouteData route(clock);
        ASSERT_EQ(test::load(route, line(c.remaining1, c.remaining2, c.thirdHasRemaining)),
                  RouteData::kTaken);
        SegmentRecord record;
        (void)route.fillSegment(c.id, record);
        SegmentLength length;
        EXPECT_EQ(length.measure(route, record), c.length);
    }
}

}  // namespace
}  // namespace kelvor
