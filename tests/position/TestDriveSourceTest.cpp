/*
 * Drives a simulated receiver along small hand-made routes and checks the fixes it gives. A test
 * builds legs with line() and routeOf(), loads them into the route data and calls restart(); after
 * that the drive moves by the fake clock, which the test advances before it asks for the next fix.
 * The caller's fix object is reused from poll to poll, so whatever a poll leaves unwritten stays
 * from the one before. Positions are compared in route metres with 1 m of tolerance, because they
 * come back from latitude and longitude through the projection.
 */
#include "position/TestDriveSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "foundation/PlaneGeometry.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/support/FakeSysServices.h"

namespace kelvor {
namespace {

using test::Graph;
using Point = RouteRecordWriter::Point;

constexpr int32_t kOriginLatitude = 52000000;
constexpr int32_t kOriginLongitude = 13000000;

// Points every 100 m (or closer) from a to b, so that each step fits the wire's point steps.
std::vector<Point> line(Point a, Point b) {
    std::vector<Point> points{a};
    const int32_t length = distance(a.x, a.y, b.x, b.y);
    // The length over 100, rounded up: 2000 m gives 2099 / 100 = 20 steps, 250 m gives 3. Equal
    // ends give no step, and the shape is then the one point a.
    const int32_t steps = (length + 99) / 100;
    for (int32_t i = 1; i <= steps; ++i) {
        // Each point is worked out from a and not from its neighbour, so rounding does not add up,
        // and the last one, i == steps, is exactly b.
        points.push_back({a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps});
    }
    return points;
}

// One leg of a route: its shape, and its distance and time to the route end from its start.
struct Leg {
    int32_t id;
    std::vector<Point> points;
    int32_t remainingDistance;
    int32_t remainingTime;
    int32_t next;  // 0: the route ends here
};

// A route over the legs, driven from the first. The end ids follow the route data: the last
// segment first, 0 for no second end.
Graph routeOf(const std::vector<Leg>& legs, int32_t lastId, int32_t startOffset = 0) {
    Graph g;
    g.total1 = kOriginLongitude;
    g.total2 = kOriginLatitude;
    g.total3 = kOriginLongitude;
    // The drive starts on the segment named here, total4 metres along it; 0 stands for no first
    // segment.
    g.value13 = static_cast<int16_t>(legs.front().id);
    g.total4 = startOffset;
    g.endIds[0] = static_cast<int16_t>(lastId);
    g.endIds[1] = 0;
    for (const Leg& leg : legs) {
        RouteRecordWriter::Segment s = test::segment(leg.id, leg.points);
        // The end leg gets an empty list of followers and -1 instead of 0. Distance and time count
        // from the leg's start to the route end, so a leg's own share is its values minus those of
        // the next leg.
        test::leadsTo(s.forward,
                      leg.next != 0 ? std::vector<int32_t>{leg.next} : std::vector<int32_t>{},
                      leg.next != 0 ? 0 : -1, leg.remainingDistance, leg.remainingTime);
        g.segments.push_back(s);
    }
    return g;
}

// Four legs of 2000 m east along y = 1000, 50 s each: a segment speed of 40.
Graph straightRoad() {
    std::vector<Leg> legs;
    for (int32_t i = 0; i < 4; ++i) {
        // Leg 1 runs from x = 1000 to 3000 with 8000 m and 200 s left and leads to 2; leg 4 runs
        // from 7000 to 9000 with 2000 m and 50 s left and leads nowhere.
        legs.push_back({i + 1, line({1000 + 2000 * i, 1000}, {3000 + 2000 * i, 1000}),
                        2000 * (4 - i), 50 * (4 - i), i < 3 ? i + 2 : 0});
    }
    return routeOf(legs, 4);
}

class TestDriveSourceTest : public ::testing::Test {
protected:
    // ASSERT_EQ leaves only this helper when it fails, and the calling test goes on from there.
    void load(const Graph& graph) { ASSERT_EQ(test::load(route, graph), RouteData::kTaken); }

    // Polls after ms; answers the fix count.
    uint32_t pollAfter(uint32_t ms) {
        services.advance(ms);
        return source.getFix(fix);
    }

    // The fix's place in route metres.
    std::array<int32_t, 2> metres() {
        std::array<int32_t, 2> out{};
        // An EXPECT and not an ASSERT, because a fatal assertion cannot return from a function
        // that has a result.
        EXPECT_TRUE(projection.toMetres(fix.latitude, fix.longitude, out));
        return out;
    }

    // The source is built from the three members above it, so it has to stay below them: members
    // are constructed in this order and destroyed in reverse.
    FakeSysServices services;
    RouteData route{services};
    ProjectionHelper projection;
    TestDriveSource source{route, services, projection};
    GpsFix fix;
};

// With no segment to start on, restart() fails and polls a second apart report the missing route
// with a fix count that stays 0. The source still counts as available, so callers have to look at
// the status.
TEST_F(TestDriveSourceTest, ARouteWithoutAFirstSegmentLeavesTheSourceWithoutARoute) {
    Graph graph = straightRoad();
    graph.value13 = 0;
    load(graph);
    EXPECT_FALSE(source.restart());
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pollAfter(1000), 0u);
        EXPECT_EQ(fix.status, TestDriveSource::kStatusNoRoute);
    }
    EXPECT_EQ(source.sourceKind(), PositionSource::kKindTestDrive);
    EXPECT_TRUE(source.isAvailable());
}

// restart() itself makes fix 1, so a poll at the same moment finds it and adds none. Polls at 60
// and 99 ms still give the same fix; the one at 100 ms gives fix 2.
TEST_F(TestDriveSourceTest, StartsAtTheStartOffsetAndStepsAtMostEvery100Ms) {
    load(routeOf({{1, line({1000, 1000}, {3000, 1000}), 2000, 50, 0}}, 1, 500));
    services.setUptime(5000);
    ASSERT_TRUE(source.restart());
    EXPECT_EQ(source.fixCount(), 1u);
    EXPECT_EQ(pollAfter(0), 1u);
    EXPECT_EQ(fix.status, GpsFix::kStatusValid);
    EXPECT_EQ(fix.satellites, 9);
    EXPECT_EQ(fix.speed, 0);
    EXPECT_EQ(fix.course, 90);
    // The segment begins at x = 1000 and the start offset is 500, hence 1500.
    EXPECT_LE(std::abs(metres()[0] - 1500), 1);
    const GpsFix first = fix;
    EXPECT_EQ(pollAfter(60), 1u);
    EXPECT_EQ(pollAfter(39), 1u);
    EXPECT_EQ(fix, first);
    EXPECT_EQ(pollAfter(1), 2u);
}

// Without a call to setSpeedFactor() the road's speed of 40 leads to a drive at 100. At 5 per
// second that takes about 20 seconds, which the 8000 m leave ample room for.
TEST_F(TestDriveSourceTest, SpeedRisesToFactorTimesTargetOver40AtFivePerSecond) {
    load(straightRoad());
    ASSERT_TRUE(source.restart());
    pollAfter(0);
    int32_t previous = 0;
    int32_t previousX = metres()[0];
    int32_t lastTime = fix.timeOfDay;
    bool reached = false;
    // The bound of 200 polls only keeps a drive that never arrives from looping for ever; the
    // checks after the loop then fail.
    for (int32_t second = 0; second < 200 && !source.endReached(); ++second) {
        pollAfter(1000);
        ASSERT_EQ(fix.status, GpsFix::kStatusValid);
        const int32_t speed = source.currentSpeed();
        // The poll that arrives is left out, as the drive stands still there and the lower bound
        // of 3 no longer holds. Only the rise is limited to 5; slowing down may be quicker.
        if (!source.endReached()) {
            EXPECT_LE(speed - previous, 5);
            EXPECT_GE(speed, 3);
            EXPECT_LE(speed, 100);
            EXPECT_EQ(fix.speed, speed * 10);
            // On the road within 1 m, heading east, never backwards.
            const auto at = metres();
            EXPECT_LE(std::abs(at[1] - 1000), 1);
            EXPECT_GE(at[0], previousX);
            EXPECT_EQ(fix.course, 90);
            previousX = at[0];
        }
        reached = reached || speed == 100;
        EXPECT_EQ(fix.timeOfDay - lastTime, 1000);  // runs on from the previous fix
        lastTime = fix.timeOfDay;
        previous = speed;
    }
    EXPECT_TRUE(reached);
    EXPECT_TRUE(source.endReached());
    EXPECT_LE(std::abs(metres()[0] - 9000), 1);
}

// A standing drive must keep counting fixes, so that a caller who compares counts still sees a
// live receiver. Both ways of standing are tried: arrival at the route end and a halt on the way.
TEST_F(TestDriveSourceTest, AtTheEndAndWhenHaltedItStandsStillWithANewFixEvery100Ms) {
    load(routeOf({{1, line({1000, 1000}, {1300, 1000}), 300, 10, 0}}, 1));
    ASSERT_TRUE(source.restart());
    for (int32_t i = 0; i < 60 && !source.endReached(); ++i) pollAfter(1000);
    ASSERT_TRUE(source.endReached());
    const std::array<int32_t, 2> end = metres();
    EXPECT_LE(std::abs(end[0] - 1300), 1);
    uint32_t count = source.fixCount();
    for (int32_t i = 0; i < 3; ++i) {
        ++count;
        EXPECT_EQ(pollAfter(100), count);
        EXPECT_EQ(fix.status, GpsFix::kStatusValid);
        EXPECT_EQ(fix.speed, 0);
        EXPECT_EQ(metres(), end);
    }

    // Halting mid-route: the same.
    ASSERT_TRUE(source.restart());
    pollAfter(1000);
    pollAfter(1000);
    source.clearFixFlags();
    // The comma runs the poll first and then copies the fix it filled in.
    const GpsFix halted = (pollAfter(1000), fix);
    EXPECT_EQ(halted.speed, 0);
    const uint32_t haltedCount = source.fixCount();
    EXPECT_EQ(pollAfter(100), haltedCount + 1);
    EXPECT_EQ(fix.latitude, halted.latitude);
    EXPECT_EQ(fix.longitude, halted.longitude);
}

// The corner is at (1400, 1000). While segment 1 is current the drive must be on y = 1000 with
// course 90, afterwards on x = 1400 with course 0, so position, course and segment have to change
// in the same step.
TEST_F(TestDriveSourceTest, FollowsAnLTurnOnTheRoadWithEachSegmentsHeading) {
    load(routeOf({{1, line({1000, 1000}, {1400, 1000}), 800, 20, 2},
                  {2, line({1400, 1000}, {1400, 1400}), 400, 10, 0}},
                 2));
    ASSERT_TRUE(source.restart());
    source.setSpeedFactor(400);
    bool north = false;
    for (int32_t i = 0; i < 120 && !source.endReached(); ++i) {
        pollAfter(1000);
        ASSERT_EQ(fix.status, GpsFix::kStatusValid);
        const auto at = metres();
        if (source.currentSegment() == 1) {
            EXPECT_LE(std::abs(at[1] - 1000), 1);
            EXPECT_EQ(fix.course, 90);
        } else {
            north = true;
            EXPECT_LE(std::abs(at[0] - 1400), 1);
            EXPECT_EQ(fix.course, 0);
        }
    }
    EXPECT_TRUE(north);
    EXPECT_TRUE(source.endReached());
}

// The first leg is 200 m long but claims 400 m to the end, so the drive has to go on into a second
// segment that is absent or has a single point. It must neither arrive nor leave segment 1.
TEST_F(TestDriveSourceTest, MissingDataIsAMissedStepAndThePositionStays) {
    struct Case {
        const char* name;
        std::vector<Point> secondShape;  // empty: the second segment is not in the data
    };
    const Case cases[] = {{"data ends early", {}}, {"one-point shape", {{1200, 1000}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own route data and source, so nothing carries over; the data comes
        // first because the source is built on it and must go before it.
        RouteData data(services);
        std::vector<Leg> legs{{1, line({1000, 1000}, {1200, 1000}), 400, 10, 2}};
        if (!c.secondShape.empty()) legs.push_back({2, c.secondShape, 200, 5, 0});
        ASSERT_EQ(test::load(data, routeOf(legs, 2)), RouteData::kTaken);
        TestDriveSource drive(data, services, projection);
        ASSERT_TRUE(drive.restart());
        drive.setSpeedFactor(3200);
        // Kept outside the loop on purpose: a missed step writes only the status, and the old
        // position has to be seen to survive in here.
        GpsFix copy;
        int32_t missed = 0;
        GpsFix lastValid;
        for (int32_t i = 0; i < 30; ++i) {
            services.advance(1000);
            drive.getFix(copy);
            if (copy.status == GpsFix::kStatusValid) {
                lastValid = copy;
            } else {
                ASSERT_EQ(copy.status, TestDriveSource::kStatusMissedStep);
                ++missed;
                // Only the status word reaches the caller.
                EXPECT_EQ(copy.latitude, lastValid.latitude);
                EXPECT_EQ(copy.timeOfDay, lastValid.timeOfDay);
            }
        }
        // At 5 per second the 200 m take about 9 of the 30 polls; the remaining ones, at least 21,
        // must be missed steps.
        EXPECT_GT(missed, 20);
        EXPECT_EQ(drive.currentSegment(), 1);
    }
}

TEST_F(TestDriveSourceTest, ALongPauseMovesWithinTheRoute) {
    load(straightRoad());
    ASSERT_TRUE(source.restart());
    // At the normal factor the speed would stop at 100 on this road. 3200 lifts that limit far
    // above the 200 needed below.
    source.setSpeedFactor(3200);
    pollAfter(1000);
    pollAfter(40000);  // 40 s of acceleration at once: speed 200
    ASSERT_GE(source.currentSpeed(), 200);
    const int32_t before = fix.timeOfDay;
    // The product is 2160000000, above the 2147483647 of a signed 32-bit number. The move must end
    // at x = 9000, while the time of day still advances by the whole pause.
    pollAfter(3 * 3600 * 1000);  // 200 x 10800000 leaves 32 bits
    EXPECT_EQ(fix.status, GpsFix::kStatusValid);
    EXPECT_TRUE(source.endReached());
    EXPECT_LE(std::abs(metres()[0] - 9000), 1);
    EXPECT_LE(std::abs(metres()[1] - 1000), 1);
    EXPECT_EQ(fix.timeOfDay - before, 3 * 3600 * 1000);
}

// Going from segment 2 back to 1 raises the remaining distance from 200 to 300, so a search ahead
// that waits for it to reach zero would not finish. A failure here may show as a hang and not as a
// failed check.
TEST_F(TestDriveSourceTest, CyclicLinksEndTheLookAhead) {
    // 1 -> 2 -> 1, never reaching the end segment 3, with distances to the end that grow again.
    load(routeOf({{1, line({1000, 1000}, {1100, 1000}), 300, 10, 2},
                  {2, line({1100, 1000}, {1000, 1000}), 200, 10, 1},
                  {3, line({1000, 1000}, {1000, 1100}), 100, 5, 0}},
                 3));
    ASSERT_TRUE(source.restart());
    source.setSpeedFactor(3200);
    pollAfter(0);
    int32_t valid = 0;
    for (int32_t i = 0; i < 50; ++i) {
        // One poll of an hour asks for far more road than one round of the loop offers.
        pollAfter(i == 10 ? 3600 * 1000 : 1000);
        ASSERT_TRUE(fix.status == GpsFix::kStatusValid ||
                    fix.status == TestDriveSource::kStatusMissedStep);
        valid += fix.status == GpsFix::kStatusValid ? 1 : 0;
        // The caller's copy holds the last valid fix: always on the loop's road.
        const auto at = metres();
        EXPECT_LE(std::abs(at[1] - 1000), 1);
        // The loop's road spans x = 1000 to 1100, with a metre allowed at both ends.
        EXPECT_GE(at[0], 999);
        EXPECT_LE(at[0], 1101);
    }
    // Missed steps are accepted above, so this makes sure that the drive did not consist of them
    // alone.
    EXPECT_GT(valid, 0);
    EXPECT_FALSE(source.endReached());
}

}  // namespace
}  // namespace kelvor
