#include "guidance/RouteTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/MapAreaQuery.h"
#include "foundation/PlaneGeometry.h"
#include "guidance/NavSession.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "guidance/TileQuadtree.h"
#include "tools/replay/DriveFixes.h"
#include "tools/replay/DriveObserver.h"
#include "tools/replay/DriveReplay.h"
#include "tools/replay/TrackerObserver.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace kelvor {
namespace {

using Point = RouteRecordWriter::Point;

constexpr int32_t kOriginLatitude = 48000000;
constexpr int32_t kOriginLongitude = 11000000;

GeoProjection routeProjection() {
    GeoProjection projection;
    projection.setOrigin(kOriginLatitude, kOriginLongitude, kOriginLongitude);
    return projection;
}

// A road of the test map: a polyline; route roads are driven in order, first to last.
struct Road {
    std::vector<Point> path;
    bool onRoute = false;
};

// The map of the roads as a route: each road cut into segments of at most seven pieces of at
// most 100 m; segments meet where their end points meet; the route roads carry the remaining
// distance and time (10 m/s) and name their next segment. With ring, the last route segment
// leads back to the first (data that loops).
RouteRecordWriter::Route buildRoute(const std::vector<Road>& roads, bool ring = false) {
    RouteRecordWriter::Route route;
    route.total1 = kOriginLongitude;
    route.total2 = kOriginLatitude;
    route.total3 = kOriginLongitude;
    route.tileLevels = 10;
    std::vector<size_t> routeSegments;
    for (const Road& road : roads) {
        std::vector<Point> dense;
        for (size_t i = 0; i < road.path.size(); ++i) {
            if (i > 0) {
                const Point a = road.path[i - 1], b = road.path[i];
                const int32_t parts = distance(a.x, a.y, b.x, b.y) / 100 + 1;
                for (int32_t k = 1; k < parts; ++k) {
                    dense.push_back({a.x + (b.x - a.x) * k / parts, a.y + (b.y - a.y) * k / parts});
                }
            }
            dense.push_back(road.path[i]);
        }
        for (size_t first = 0; first + 1 < dense.size(); first += 7) {
            RouteRecordWriter::Segment s;
            s.id = static_cast<int32_t>(route.segments.size()) + 1;
            s.roadClass = 4;
            for (size_t i = first; i <= std::min(first + 7, dense.size() - 1); ++i) {
                s.points.push_back(dense[i]);
            }
            if (road.onRoute) {
                routeSegments.push_back(route.segments.size());
            }
            route.segments.push_back(std::move(s));
        }
    }
    // Connections: every other direction that starts where this direction ends.
    auto ends = [](const RouteRecordWriter::Segment& s, bool forward) {
        return forward ? s.points.back() : s.points.front();
    };
    auto starts = [](const RouteRecordWriter::Segment& s, bool forward) {
        return forward ? s.points.front() : s.points.back();
    };
    for (auto& s : route.segments) {
        for (const bool forward : {true, false}) {
            RouteRecordWriter::Direction& d = forward ? s.forward : s.reverse;
            const Point end = ends(s, forward);
            for (const auto& t : route.segments) {
                for (const bool tf : {true, false}) {
                    if (t.id == s.id) {
                        continue;
                    }
                    const Point start = starts(t, tf);
                    if (start.x == end.x && start.y == end.y) {
                        d.successors.push_back({tf ? t.id : -t.id, true, true});
                    }
                }
            }
        }
    }
    int64_t total = 0;
    for (const size_t i : routeSegments) {
        const auto& p = route.segments[i].points;
        for (size_t k = 1; k < p.size(); ++k) {
            total += distance(p[k - 1].x, p[k - 1].y, p[k].x, p[k].y);
        }
    }
    route.shift1 = 0;
    while ((total >> route.shift1) > 0xffff) {
        ++route.shift1;
    }
    route.shift2 = route.shift1;
    int64_t remaining = total;
    for (size_t r = 0; r < routeSegments.size(); ++r) {
        RouteRecordWriter::Segment& s = route.segments[routeSegments[r]];
        s.forward.hasRemaining = true;
        s.forward.remainingDistance = static_cast<int32_t>(remaining);
        s.forward.remainingTime = static_cast<int32_t>(remaining / 10);
        int32_t next = 0;
        if (r + 1 < routeSegments.size()) {
            next = route.segments[routeSegments[r + 1]].id;
        } else if (ring) {
            next = route.segments[routeSegments[0]].id;
        }
        for (size_t k = 0; k < s.forward.successors.size(); ++k) {
            if (next != 0 && s.forward.successors[k].id == next) {
                s.forward.nextIndex = static_cast<int32_t>(k);
            }
        }
        for (size_t k = 1; k < s.points.size(); ++k) {
            remaining -=
                distance(s.points[k - 1].x, s.points[k - 1].y, s.points[k].x, s.points[k].y);
        }
    }
    route.value13 = static_cast<int16_t>(route.segments[routeSegments.front()].id);
    const auto& last = route.segments[routeSegments.back()];
    route.endIds[0] = static_cast<int16_t>(last.id);
    int32_t lastLength = 0;
    for (size_t k = 1; k < last.points.size(); ++k) {
        lastLength += distance(last.points[k - 1].x, last.points[k - 1].y, last.points[k].x,
                               last.points[k].y);
    }
    route.endOffsets[0] = lastLength;
    return route;
}

// A drive replayed through the tracker: the status of every fix.
struct Drive {
    DriveReplay replay;
    TrackerObserver observer;
    std::vector<TrackerStatus> seen;

    explicit Drive(const RouteRecordWriter::Route& route, bool start = true) {
        EXPECT_TRUE(replay.loadRoute(route).loaded());
        replay.setObserver(&observer);
        if (start) {
            observer.startOn(replay.session(), TrackerObserver::Radii());
        }
    }
    void run(const std::vector<GpsFix>& fixes) {
        for (const GpsFix& fix : fixes) {
            replay.step(fix);
            seen.push_back(replay.session().trackerStatus);
        }
    }
    std::vector<TrackerStatus::Kind> statuses() const {
        std::vector<TrackerStatus::Kind> out;
        for (const TrackerStatus& s : seen) {
            out.push_back(s.status);
        }
        return out;
    }
};

std::vector<GpsFix> driveAlong(const std::vector<Point>& path, int32_t satellites = 8,
                               int32_t speed = 139) {
    DriveFixes::Motion motion;
    motion.satellites = satellites;
    motion.speed = speed;
    return DriveFixes::alongPath(path, routeProjection(), motion);
}

// Moves a fix by metres east and north.
void moveFix(GpsFix& fix, int32_t east, int32_t north) {
    GeoProjection projection = routeProjection();
    ASSERT_TRUE(projection.toMetres(fix.latitude, fix.longitude));
    const int32_t x = projection.first() + east;
    const int32_t y = projection.second() + north;
    ASSERT_TRUE(projection.toDegrees(x, y));
    fix.longitude = projection.first();
    fix.latitude = projection.second();
}

const std::vector<Point> kStraight = {{200, 200}, {1200, 200}};
const std::vector<Point> kLTurn = {{200, 200}, {800, 200}, {800, 800}};

TEST(RouteTrackerTest, OnTheRouteThroughoutWithRemainingDistanceAndTimeFalling) {
    // The grid: the route along y = 200, a parallel street 30 m north, cross streets between.
    std::vector<Road> grid = {
        {{{200, 200}, {400, 200}}, true},
        {{{400, 200}, {600, 200}}, true},
        {{{600, 200}, {800, 200}}, true},
        {{{800, 200}, {1000, 200}}, true},
        {{{200, 230}, {400, 230}, {600, 230}, {800, 230}, {1000, 230}}, false}};
    for (const int32_t x : {400, 600, 800}) {
        grid.push_back({{{x, 200}, {x, 230}}, false});
    }
    const struct {
        const char* what;
        std::vector<Road> roads;
        std::vector<Point> path;
        int32_t satellites;
    } cases[] = {
        {"straight road", {{kStraight, true}}, kStraight, 8},
        {"L-turn", {{kLTurn, true}}, kLTurn, 8},
        {"grid, 9 satellites", grid, {{200, 200}, {1000, 200}}, 9},
        {"grid, 3 satellites", grid, {{200, 200}, {1000, 200}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drive drive(buildRoute(c.roads));
        const std::vector<GpsFix> fixes = driveAlong(c.path, c.satellites);
        drive.run(fixes);
        int32_t total = 0;
        for (size_t k = 1; k < c.path.size(); ++k) {
            total += distance(c.path[k - 1].x, c.path[k - 1].y, c.path[k].x, c.path[k].y);
        }
        int32_t carried = 0;
        for (size_t i = 0; i < fixes.size(); ++i) {
            const TrackerStatus& s = drive.seen[i];
            // The drive's course turns by 90 degrees from one fix to the next at the corner of
            // the L, faster than a car can turn: those fixes are carried on along the route.
            if (s.status == TrackerStatus::kCarriedOn) {
                ++carried;
            } else {
                ASSERT_EQ(s.status, TrackerStatus::kOnRoute) << i;
            }
            EXPECT_NE(s.segmentId, 0) << i;
            // A route segment, driven forward: the parallel street is never taken.
            EXPECT_GT(s.segmentId, 0) << i;
            if (i > 0) {
                const TrackerStatus& before = drive.seen[i - 1];
                EXPECT_LE(s.remainingDistance, before.remainingDistance + total / 100) << i;
                EXPECT_LE(s.remainingTime, before.remainingTime + total / 1000) << i;
            }
            // The remaining distance is the route ahead of the fix.
            const int32_t along = std::min<int32_t>(static_cast<int32_t>(i) * 139 / 10, total);
            EXPECT_NEAR(s.remainingDistance, total - along, total / 100 + 2) << i;
        }
        EXPECT_LE(drive.seen.back().remainingDistance, total / 100);
        EXPECT_LE(carried, c.path.size() > 2 ? 3 : 0);
    }
}

TEST(RouteTrackerTest, LeavingAtAForkIsOffTheRouteOnceTheBranchesPartBeyondTheSearchRadius) {
    // The route runs on east from (600, 200); the branch leaves there 30 degrees to the left.
    const Point fork{600, 200};
    const Point branchEnd{600 + 300, 200 + 173};
    const std::vector<Road> roads = {
        {{{200, 200}, fork}, true}, {{fork, {1200, 200}}, true}, {{fork, branchEnd}, false}};
    Drive drive(buildRoute(roads));
    const std::vector<GpsFix> fixes = driveAlong({{200, 200}, fork, branchEnd});
    drive.run(fixes);
    // 13.9 m per fix: fix 28 is the last before the fork (389 m of 400). Fixes 29 to 31 lie on
    // the branch but within 16 m of the route, and the leg straight on (the route's next leg,
    // carrying the confidence bonus) may keep them: the branch is not reachable forward from
    // that leg, so it earns no on-route part. The branch wins once the route leg's distance
    // part is gone, where the roads lie farther apart than the search radius (20 m with 8
    // satellites): 40 m past the fork, which fix 32 (45 m past it) is the first to pass.
    for (size_t i = 0; i <= 28; ++i) {
        EXPECT_EQ(drive.seen[i].status, TrackerStatus::kOnRoute) << i;
    }
    for (size_t i = 29; i < 32; ++i) {
        EXPECT_TRUE(drive.seen[i].status == TrackerStatus::kOnRoute ||
                    drive.seen[i].status == TrackerStatus::kOffRoute)
            << i;
    }
    for (size_t i = 32; i < fixes.size(); ++i) {
        EXPECT_EQ(drive.seen[i].status, TrackerStatus::kOffRoute) << i;
        EXPECT_GT(drive.seen[i].distanceToRoute, 0) << i;
        EXPECT_NE(drive.seen[i].nearestSegmentId, 0) << i;
    }
}

// The way back to the route (bearing, distance, offset and nearest segment) belongs to a fix
// beside the route; every other verdict carries none, not the one of an earlier fix beside it.
TEST(RouteTrackerTest, OnlyAFixBesideTheRouteCarriesTheWayBackToIt) {
    const std::vector<Point> longRoad = {{200, 200}, {2200, 200}};
    Drive drive(buildRoute({{longRoad, true}}));
    std::vector<GpsFix> fixes = driveAlong(longRoad);
    for (size_t i = 20; i < 30; ++i) {
        moveFix(fixes[i], 0, 90);  // beside the road, off it
    }
    for (size_t i = 50; i < 55; ++i) {
        moveFix(fixes[i], 0, 1000);  // far from every road
    }
    for (size_t i = 80; i < 85; ++i) {
        fixes[i].status = GpsFix::kStatusInvalid;  // without a position
    }
    drive.run(fixes);
    // Off the route beside it, on it again, lost, on it again, carried on without fixes.
    const struct {
        size_t fix;
        TrackerStatus::Kind status;
    } verdicts[] = {{19, TrackerStatus::kOnRoute},   {25, TrackerStatus::kOffRoute},
                    {30, TrackerStatus::kOnRoute},   {52, TrackerStatus::kLost},
                    {60, TrackerStatus::kOnRoute},   {82, TrackerStatus::kCarriedOn},
                    {90, TrackerStatus::kOnRoute}};
    for (const auto& v : verdicts) {
        ASSERT_EQ(drive.seen[v.fix].status, v.status) << v.fix;
    }
    for (size_t i = 0; i < fixes.size(); ++i) {
        const TrackerStatus& s = drive.seen[i];
        if (s.status == TrackerStatus::kNearRoute || s.status == TrackerStatus::kOffRoute) {
            EXPECT_GT(s.distanceToRoute, 0) << i;
            EXPECT_NE(s.nearestSegmentId, 0) << i;
            continue;
        }
        EXPECT_EQ(s.bearingToRoute, 0) << i;
        EXPECT_EQ(s.distanceToRoute, 0) << i;
        EXPECT_EQ(s.routeOffset, 0) << i;
        EXPECT_EQ(s.nearestSegmentId, 0) << i;
    }
}

// The distance and time left to the route's end belong to a position on the route or carried
// along it; beside it, off it, lost or without a fix there is none, not the one of the last fix
// on the route (which would read as the vehicle still being there).
TEST(RouteTrackerTest, OnlyAPositionOnTheRouteHasDistanceAndTimeLeft) {
    std::vector<TrackerStatus> seen;
    // One drive: drifting off beside the route, on it again, lost far from it, on it again,
    // carried on without fixes until none are left to carry, on it again.
    const std::vector<Point> longRoad = {{200, 200}, {3200, 200}};
    Drive drive(buildRoute({{longRoad, true}}));
    std::vector<GpsFix> fixes = driveAlong(longRoad);
    fixes.resize(150);  // short of the route's end, where nothing is left
    for (size_t i = 20; i < 30; ++i) {
        moveFix(fixes[i], 0, 50 + static_cast<int32_t>(i - 20) * 10);
    }
    for (size_t i = 50; i < 55; ++i) {
        moveFix(fixes[i], 0, 1000);
    }
    for (size_t i = 80; i < 105; ++i) {
        fixes[i].status = GpsFix::kStatusInvalid;
    }
    drive.run(fixes);
    seen.insert(seen.end(), drive.seen.begin(), drive.seen.end());
    // Another: off the first route past its turn, then beside a new route that starts there.
    const Point turn{800, 200};
    const Point waits{1100, 200};
    Drive again(buildRoute({{{{200, 200}, turn, {800, 800}}, true}, {{turn, {1200, 200}}, false}}));
    fixes = driveAlong({{200, 200}, turn, waits});
    again.run(fixes);
    again.observer.tracker().reset();
    ASSERT_TRUE(again.replay.loadRoute(buildRoute({{{waits, turn, {800, 800}}, true},
                                                   {{{200, 200}, turn}, false},
                                                   {{waits, {1200, 200}}, false}}))
                    .loaded());
    again.observer.startOn(again.replay.session(), TrackerObserver::Radii());
    GpsFix fix = fixes.back();
    for (int32_t i = 0; i < 10; ++i) {
        fix.timeOfDay += 1000;
        fix.speed = 0;
        again.run({fix});
    }
    seen.insert(seen.end(), again.seen.begin(), again.seen.end());

    std::vector<TrackerStatus::Kind> kinds;
    for (size_t i = 0; i < seen.size(); ++i) {
        const TrackerStatus& s = seen[i];
        kinds.push_back(s.status);
        if (s.status == TrackerStatus::kOnRoute || s.status == TrackerStatus::kCarriedOn) {
            EXPECT_GT(s.remainingDistance, 0) << i;
            EXPECT_GT(s.remainingTime, 0) << i;
        } else {
            EXPECT_EQ(s.remainingDistance, 0) << i;
            EXPECT_EQ(s.remainingTime, 0) << i;
        }
    }
    for (const TrackerStatus::Kind k :
         {TrackerStatus::kOnRoute, TrackerStatus::kNearRoute, TrackerStatus::kOffRoute,
          TrackerStatus::kCarriedOn, TrackerStatus::kLost, TrackerStatus::kNoFix}) {
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << static_cast<int>(k);
    }
}

// Before the route is first matched, a slow vehicle near the start position is taken onto the
// route only when it lies close to the route: 18 m beside it, still within the search radius,
// is not enough there, though it is on the route without a start position.
TEST(RouteTrackerTest, NearTheStartOnlyAFixCloseToTheRouteIsOnIt) {
    const struct {
        const char* what;
        bool withStart;
        int32_t beside;
        TrackerStatus::Kind status;
    } cases[] = {{"on the road at the start", true, 0, TrackerStatus::kOnRoute},
                 {"18 m beside it at the start", true, 18, TrackerStatus::kNearRoute},
                 {"18 m beside it, no start", false, 18, TrackerStatus::kOnRoute}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drive drive(buildRoute({{kStraight, true}}), false);
        const GpsFix start = driveAlong({{200, 200}}).front();
        if (c.withStart) {
            drive.observer.startAt(drive.replay.session(), start.latitude, start.longitude,
                                   TrackerObserver::Radii());
        } else {
            drive.observer.startOn(drive.replay.session(), TrackerObserver::Radii());
        }
        std::vector<GpsFix> fixes = driveAlong({{220, 200}, {300, 200}}, 8, 50);
        fixes.resize(8);
        for (GpsFix& fix : fixes) {
            moveFix(fix, 0, c.beside);
        }
        drive.run(fixes);
        for (size_t i = 0; i < fixes.size(); ++i) {
            EXPECT_EQ(drive.seen[i].status, c.status) << i;
        }
    }
}

TEST(RouteTrackerTest, OneFixFarOffIsOnTheRouteAgainWithinAFewGoodFixes) {
    Drive drive(buildRoute({{kStraight, true}}));
    std::vector<GpsFix> fixes = driveAlong(kStraight);
    moveFix(fixes[20], 0, 200);
    drive.run(fixes);
    EXPECT_NE(drive.seen[20].status, TrackerStatus::kOnRoute);
    for (size_t i = 0; i < fixes.size(); ++i) {
        if (i != 20 && i != 21 && i != 22) {
            EXPECT_EQ(drive.seen[i].status, TrackerStatus::kOnRoute) << i;
        }
    }
}

TEST(RouteTrackerTest, StandsBelowNineAndMovesAgainFromTwentyFour) {
    Drive drive(buildRoute({{kStraight, true}}));
    std::vector<GpsFix> fixes = driveAlong(kStraight);
    fixes.resize(15);
    // Slowing down gently (a sudden change of speed would be implausible), standing, and
    // moving again; the hysteresis keeps a vehicle standing up to 23 dm/s.
    const struct {
        int32_t speed;
        bool standing;
    } steps[] = {{100, false}, {60, false}, {30, false}, {8, true}, {8, true}, {20, true},
                 {23, true},   {24, false}, {30, false}, {8, true}, {9, true}};
    GpsFix next = fixes.back();
    for (const auto& step : steps) {
        next.timeOfDay += 1000;
        next.speed = step.speed;
        moveFix(next, 2, 0);  // a little drift while standing
        fixes.push_back(next);
    }
    drive.run(fixes);
    for (size_t k = 0; k < std::size(steps); ++k) {
        const size_t i = 15 + k;
        SCOPED_TRACE(i);
        EXPECT_EQ(drive.seen[i].status, TrackerStatus::kOnRoute);
        if (steps[k].standing) {
            // The vehicle waits where it stopped.
            EXPECT_EQ(drive.seen[i].speed, 0);
            if (k > 0 && steps[k - 1].standing) {
                EXPECT_EQ(drive.seen[i].x, drive.seen[i - 1].x);
            }
        } else {
            EXPECT_GT(drive.seen[i].speed, 0);
        }
    }
    EXPECT_TRUE(drive.observer.tracker().isStanding());
}

// Below the moving speed a receiver still moves: walking, or crawling in a queue. Its course
// swings or is missing there. Fixes that lie on the route are matched to it, and the position
// follows them instead of staying where the receiver first fell below the speed.
TEST(RouteTrackerTest, StandingSpeedsStillFollowTheRoute) {
    const std::vector<Point> walk = {{200, 200}, {300, 200}};
    const struct {
        const char* name;
        int32_t speed;
        size_t glitch;  // a fix without a position; 0 none
    } cases[] = {{"walking", 12, 0}, {"a crawl after a lost fix", 15, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drive drive(buildRoute({{kStraight, true}}));
        std::vector<GpsFix> fixes = driveAlong(walk, 8, c.speed);
        ASSERT_GT(fixes.size(), 60u);
        fixes[0].speed = 5;  // standing at the start
        for (size_t i = 1; i < fixes.size(); ++i) {
            fixes[i].course = i % 3 == 0 ? -1 : (i % 2 == 0 ? 20 : 160);
        }
        if (c.glitch != 0) {
            fixes[c.glitch].status = GpsFix::kStatusInvalid;
        }
        drive.run(fixes);
        for (size_t i = 3; i < fixes.size(); ++i) {
            if (i != c.glitch) {
                EXPECT_EQ(drive.seen[i].status, TrackerStatus::kOnRoute) << i;
            }
        }
        EXPECT_TRUE(drive.observer.tracker().isStanding());
        EXPECT_GE(drive.seen.back().x, 280);
    }
}

// Driving the route against its direction is not driving the route: after the first fixes no
// fix is on the route, on a straight road and through a turn.
TEST(RouteTrackerTest, WrongWayIsNeverOnTheRoute) {
    for (const std::vector<Point>& path : {kStraight, kLTurn}) {
        Drive drive(buildRoute({{path, true}}));
        const std::vector<Point> back(path.rbegin(), path.rend());
        const std::vector<GpsFix> fixes = driveAlong(back);
        ASSERT_GT(fixes.size(), 40u);
        drive.run(fixes);
        for (size_t i = 3; i < fixes.size(); ++i) {
            EXPECT_NE(drive.seen[i].status, TrackerStatus::kOnRoute) << path.size() << " at " << i;
        }
    }
}

TEST(RouteTrackerTest, CarriesOnWithoutFixesUntilTwentyOneAreMissing) {
    const std::vector<Point> longRoad = {{200, 200}, {3200, 200}};
    const struct {
        const char* what;
        bool lostFirst;
        TrackerStatus::Kind after21;
    } cases[] = {{"tracking", false, TrackerStatus::kNoFix}, {"lost", true, TrackerStatus::kLost}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drive drive(buildRoute({{longRoad, true}}));
        std::vector<GpsFix> fixes = driveAlong(longRoad);
        fixes.resize(30);
        if (c.lostFirst) {
            moveFix(fixes[29], 0, 1000);  // far from every road
        }
        GpsFix missing = fixes.back();
        for (int32_t k = 0; k < 25; ++k) {
            missing.timeOfDay += 1000;
            missing.status = GpsFix::kStatusInvalid;
            fixes.push_back(missing);
        }
        drive.run(fixes);
        if (c.lostFirst) {
            ASSERT_EQ(drive.seen[29].status, TrackerStatus::kLost);
        }
        for (size_t i = 30; i < fixes.size(); ++i) {
            const int32_t run = static_cast<int32_t>(i) - 29;
            const TrackerStatus& s = drive.seen[i];
            if (c.lostFirst) {
                EXPECT_EQ(s.status, TrackerStatus::kLost) << i;
            } else if (run <= 20) {
                EXPECT_EQ(s.status, TrackerStatus::kCarriedOn) << i;
                // Carried on at the last speed: 13.9 m further each second.
                EXPECT_NEAR(s.x, drive.seen[29].x + run * 139 / 10, run + 2) << i;
                EXPECT_EQ(s.speed, 139) << i;
                EXPECT_LT(s.remainingDistance, drive.seen[i - 1].remainingDistance) << i;
            } else {
                EXPECT_EQ(s.status, c.after21) << i;
            }
        }
    }
}

TEST(RouteTrackerTest, ACourseJumpIsDegradedAndCarriedOn) {
    Drive drive(buildRoute({{kStraight, true}}));
    std::vector<GpsFix> fixes = driveAlong(kStraight);
    fixes[20].course += 40;  // a jump of one fix
    // A turn held: 40 degrees in one second, then kept. The fix after it is compared with the
    // last plausible fix over two seconds (20 degrees a second) and is matched again.
    for (size_t i = 40; i < fixes.size(); ++i) {
        fixes[i].course = 90 + 40;
    }
    drive.run(fixes);
    EXPECT_EQ(drive.seen[20].status, TrackerStatus::kCarriedOn);
    EXPECT_EQ(drive.seen[21].status, TrackerStatus::kOnRoute);
    EXPECT_EQ(drive.seen[40].status, TrackerStatus::kCarriedOn);
    EXPECT_NE(drive.seen[41].status, TrackerStatus::kCarriedOn);
    // A fix without a course is not plausible either.
    Drive again(buildRoute({{kStraight, true}}));
    fixes = driveAlong(kStraight);
    fixes[10].course = static_cast<int32_t>(0x80000000);
    again.run(fixes);
    EXPECT_EQ(again.seen[10].status, TrackerStatus::kCarriedOn);
    EXPECT_EQ(again.observer.tracker().lastResult().status, TrackerStatus::kOnRoute);
}

TEST(RouteTrackerTest, NoRouteBeforeStartAndAfterReset) {
    Drive drive(buildRoute({{kStraight, true}}), false);
    const std::vector<GpsFix> fixes = driveAlong(kStraight);
    drive.run({fixes[0], fixes[1]});
    EXPECT_EQ(drive.seen[0].status, TrackerStatus::kNoRoute);
    EXPECT_EQ(drive.seen[1].status, TrackerStatus::kNoRoute);
    drive.observer.startOn(drive.replay.session(), TrackerObserver::Radii());
    drive.run({fixes[2]});
    EXPECT_EQ(drive.seen[2].status, TrackerStatus::kOnRoute);
    drive.observer.tracker().reset();
    drive.run({fixes[3]});
    EXPECT_EQ(drive.seen[3].status, TrackerStatus::kNoRoute);
}

// A new route is judged afresh: the vehicle went straight on past the turn of the first route
// and waits 300 m on, where the new route starts back towards the turn. Until it moves on that
// route it is beside it, never off it (off the route asks for yet another route).
TEST(RouteTrackerTest, ANewRouteBackFromWhereTheVehicleWaitsIsNotOffIt) {
    const Point turn{800, 200};
    const Point waits{1100, 200};
    const std::vector<Road> first = {{{{200, 200}, turn, {800, 800}}, true},
                                     {{turn, {1200, 200}}, false}};
    const std::vector<Road> back = {{{waits, turn, {800, 800}}, true},
                                    {{{200, 200}, turn}, false},
                                    {{waits, {1200, 200}}, false}};
    Drive drive(buildRoute(first));
    std::vector<GpsFix> fixes = driveAlong({{200, 200}, turn, waits});
    drive.run(fixes);
    ASSERT_EQ(drive.seen.back().status, TrackerStatus::kOffRoute);

    drive.observer.tracker().reset();
    ASSERT_TRUE(drive.replay.loadRoute(buildRoute(back)).loaded());
    drive.observer.startOn(drive.replay.session(), TrackerObserver::Radii());
    GpsFix fix = fixes.back();
    std::vector<GpsFix> waiting;
    for (int32_t i = 0; i < 10; ++i) {
        fix.timeOfDay += 1000;
        fix.speed = 0;
        waiting.push_back(fix);
    }
    drive.seen.clear();
    drive.run(waiting);
    // (The first two fixes stop too hard to be believed, and count as no fix.)
    for (const TrackerStatus& s : drive.seen) {
        EXPECT_NE(s.status, TrackerStatus::kOffRoute);
    }
    EXPECT_EQ(drive.seen.back().status, TrackerStatus::kNearRoute);
    // Turned round, it is on the new route.
    std::vector<GpsFix> onward = driveAlong({waits, turn});
    for (GpsFix& f : onward) {
        f.timeOfDay += fix.timeOfDay + 1000 - onward.front().timeOfDay;
    }
    drive.seen.clear();
    drive.run(onward);
    EXPECT_EQ(drive.seen.back().status, TrackerStatus::kOnRoute);
}

TEST(RouteTrackerTest, SearchRadiusFollowsTheSatellites) {
    const struct {
        int32_t satellites;
        int32_t radius;
    } cases[] = {{0, 70}, {3, 70}, {4, 60}, {6, 40}, {7, 30}, {8, 20}, {9, 20}, {12, 20}};
    for (const auto& c : cases) {
        Drive drive(buildRoute({{kStraight, true}}));
        drive.run({driveAlong(kStraight, c.satellites)[0]});
        EXPECT_EQ(drive.observer.tracker().searchRadiusSquared(), c.radius * c.radius)
            << c.satellites;
    }
}

TEST(RouteTrackerTest, ARouteThatLoopsEndsTheSearchAlongIt) {
    // The route's next segments form a ring; a position far from it makes the tracker search
    // along the route, which must end.
    const std::vector<Point> square = {{200, 200}, {600, 200}, {600, 600}, {200, 600}, {200, 200}};
    Drive drive(buildRoute({{square, true}}, true));
    std::vector<GpsFix> fixes = driveAlong({{200, 2000}, {600, 2000}});
    drive.run(fixes);
    for (const TrackerStatus& s : drive.seen) {
        EXPECT_EQ(s.status, TrackerStatus::kLost);
    }
    // Driving on the ring is on the route.
    Drive onRing(buildRoute({{square, true}}, true));
    onRing.run(driveAlong(square));
    EXPECT_EQ(onRing.seen.back().status, TrackerStatus::kOnRoute);
}

TEST(RouteTrackerTest, CandidatesStayWithinThePool) {
    // The route along y = 200 in the middle of a lattice of 20 m streets: hundreds of legs lie
    // within reach of every fix, and the tracker holds at most 20 of them active and 100 more
    // waiting.
    std::vector<Point> line;
    for (int32_t x = 200; x <= 1200; x += 20) {
        line.push_back({x, 200});
    }
    std::vector<Road> roads = {{line, true}};
    for (int32_t x = 200; x <= 1200; x += 20) {
        for (int32_t y = 100; y <= 300; y += 20) {
            if (y < 300) {
                roads.push_back({{{x, y}, {x, y + 20}}, false});
            }
            if (x < 1200 && y != 200) {
                roads.push_back({{{x, y}, {x + 20, y}}, false});
            }
        }
    }
    Drive drive(buildRoute(roads));
    RouteTracker& tracker = drive.observer.tracker();
    int32_t most[3] = {0, 0, 0};
    for (const GpsFix& fix : driveAlong(line)) {
        drive.run({fix});
        most[0] = std::max(most[0], tracker.liveLegCount());
        most[1] = std::max(most[1], tracker.activeTop() + 1);
        most[2] = std::max(most[2], tracker.waitingLegCount());
    }
    // The pool's 150 legs are not reached while the waiting and active lists keep to theirs.
    EXPECT_LE(most[0], 150);
    EXPECT_LE(most[1], 20);
    EXPECT_LE(most[2], 100);
}

// The tracker with the search for the route by a walk along it from its first segment: the
// reference for the search through the route's tile quadtree.
class WalkingTracker : public RouteTracker {
public:
    using RouteTracker::RouteTracker;

protected:
    bool routeWithinRadius(int32_t radius) override {
        return walkFindsRoute(int64_t{radius} * radius);
    }
};

// Two trackers, each with its own projection, that see every fix of one replay.
class TwinObserver : public DriveObserver {
public:
    void startOn(NavSession& session, const TrackerObserver::Radii& radii) {
        for (RouteTracker* tracker :
             {static_cast<RouteTracker*>(&byArea_), static_cast<RouteTracker*>(&byWalk_)}) {
            tracker->setGraph(session.route.get());
            tracker->start(GpsFix::kNoCoordinate, GpsFix::kNoCoordinate, radii.nearRoute,
                           radii.start, radii.end, true);
        }
    }
    void onFix(int32_t, NavSession& session) override {
        if (session.lastFix) {
            TrackerStatus area;
            TrackerStatus walk;
            (void)byArea_.onPosition(*session.lastFix, area);
            (void)byWalk_.onPosition(*session.lastFix, walk);
            verdicts.push_back({area, walk});
        }
    }

    std::vector<std::pair<TrackerStatus, TrackerStatus>> verdicts;

private:
    ProjectionHelper areaProjection_;
    ProjectionHelper walkProjection_;
    RouteTracker byArea_{areaProjection_};
    WalkingTracker byWalk_{walkProjection_};
};

TEST(RouteTrackerTest, SearchingTheRouteByAreaGivesTheVerdictsOfTheWalkAlongIt) {
    // A zigzag route of 30 km with side streets at every corner, and a route that goes 3 km
    // east and comes back 40 m north of itself.
    std::vector<Point> zigzag;
    std::vector<Road> roads;
    for (int32_t k = 0; k <= 30; ++k) {
        zigzag.push_back({1000 + k * 1000, 1000 + (k % 2) * 300});
        roads.push_back(
            {{{1000 + k * 1000, 1000 + (k % 2) * 300}, {1000 + k * 1000, 2500}}, false});
    }
    roads.insert(roads.begin(), Road{zigzag, true});
    const std::vector<Point> outAndBack = {{1000, 1000}, {4000, 1000}, {4000, 1040}, {1000, 1040}};
    const std::vector<Point> straight = {{1000, 1000}, {21000, 1000}};

    // Drives along the route: jumps of 1.7 km, tunnels of 40 fixes without a position,
    // stretches 85 m, 300 m and 2 km beside the route, and a U-turn against the route.
    auto drives = [](const std::vector<Point>& path) {
        std::vector<std::vector<GpsFix>> out;
        const std::vector<GpsFix> along = driveAlong(path, 8, 280);
        std::vector<GpsFix> jumpy;
        for (size_t i = 0; i < along.size(); ++i) {
            if (i % 200 < 140) {
                jumpy.push_back(along[i]);
            }
        }
        out.push_back(jumpy);
        std::vector<GpsFix> tunnels = along;
        for (size_t i = 0; i < tunnels.size(); ++i) {
            if (i % 150 >= 100 && i % 150 < 140) {
                tunnels[i].status = GpsFix::kStatusInvalid;
            }
        }
        out.push_back(tunnels);
        std::vector<GpsFix> beside = along;
        for (size_t i = 0; i < beside.size(); ++i) {
            const int32_t offsets[] = {0, 85, 0, 300, 0, 2000};
            moveFix(beside[i], 0, offsets[i / 40 % 6]);
        }
        // The first fix is away from the route too.
        moveFix(beside.front(), 2000, 2000);
        out.push_back(beside);
        std::vector<GpsFix> uTurn(along.begin(),
                                  along.begin() + static_cast<long>(along.size() / 2));
        uTurn.insert(uTurn.end(), along.rbegin() + static_cast<long>(along.size() / 2),
                     along.rend());
        out.push_back(uTurn);
        // Far beside the route, just within a wide near-route radius.
        std::vector<GpsFix> far = along;
        for (GpsFix& fix : far) {
            moveFix(fix, 0, 2990);
        }
        out.push_back(far);
        return out;
    };

    struct Case {
        const char* name;
        RouteRecordWriter::Route route;
        std::vector<Point> path;
        int32_t nearRoute;
    };
    // Tiles of one segment each: a wide search square meets more of them than a walk of the
    // tree collects.
    RouteRecordWriter::Route fineTiles = buildRoute({{straight, true}});
    fineTiles.idsPerTile = 1;
    RouteRecordWriter::Route noTree = buildRoute(roads);
    noTree.tileLevels = 0;
    const Case cases[] = {
        {"zigzag", buildRoute(roads), zigzag, 50},
        {"zigzag, wide near-route radius", buildRoute(roads), zigzag, 3000},
        {"out and back", buildRoute({{outAndBack, true}}), outAndBack, 50},
        {"straight, fine tiles, wide near-route radius", fineTiles, straight, 3000},
        {"without a tree", noTree, zigzag, 50},
    };
    int32_t offRoutes = 0;
    for (const Case& c : cases) {
        for (const std::vector<GpsFix>& fixes : drives(c.path)) {
            DriveReplay replay;
            ASSERT_TRUE(replay.loadRoute(c.route).loaded()) << c.name;
            TwinObserver twins;
            replay.setObserver(&twins);
            TrackerObserver::Radii radii;
            radii.nearRoute = c.nearRoute;
            twins.startOn(replay.session(), radii);
            for (const GpsFix& fix : fixes) {
                replay.step(fix);
            }
            ASSERT_EQ(twins.verdicts.size(), fixes.size());
            int32_t offRoute = 0;
            for (size_t i = 0; i < twins.verdicts.size(); ++i) {
                const auto& [area, walk] = twins.verdicts[i];
                ASSERT_EQ(area.status, walk.status) << c.name << ", fix " << i;
                ASSERT_EQ(area.segmentId, walk.segmentId) << c.name << ", fix " << i;
                ASSERT_EQ(area.distanceIn, walk.distanceIn) << c.name << ", fix " << i;
                offRoute += area.status == TrackerStatus::kOffRoute ? 1 : 0;
            }
            offRoutes += offRoute;
        }
    }
    // Many verdicts are off the route: the search for the route decided them.
    EXPECT_GT(offRoutes, 100);
}

// The searches for the route near a fix, open to the test.
class ProbeTracker : public RouteTracker {
public:
    using RouteTracker::RouteTracker;
    using RouteTracker::routeWithinRadius;
    using RouteTracker::walkFindsRoute;
};

TEST(RouteTrackerTest, ASearchSquareOverMoreTilesThanTheTreeWalkTakesWalksTheRoute) {
    // The route winds in rows through a corner of the square around the fix (all of it farther
    // than 1000 m), leaves the square and comes back 500 m south of the fix. With a tile for
    // each segment, the corner's tiles come first in the tree and fill the walk's keys.
    std::vector<Point> path;
    for (int32_t row = 0; row < 8; ++row) {
        const int32_t y = 5990 - row * 30;
        path.push_back({row % 2 == 0 ? 4010 : 4240, y});
        path.push_back({row % 2 == 0 ? 4240 : 4010, y});
    }
    for (const Point p : {Point{3500, 5780}, Point{3500, 4500}, Point{5600, 4500}}) {
        path.push_back(p);
    }
    RouteRecordWriter::Route route = buildRoute({{path, true}});
    route.idsPerTile = 1;
    DriveReplay replay;
    ASSERT_TRUE(replay.loadRoute(route).loaded());
    ProjectionHelper projection;
    ProbeTracker tracker(projection);
    tracker.setGraph(replay.session().route.get());
    tracker.start(GpsFix::kNoCoordinate, GpsFix::kNoCoordinate, 1000, 100, 100, true);
    std::vector<GpsFix> fix = driveAlong({{5000, 5000}});
    TrackerStatus status;
    (void)tracker.onPosition(fix.front(), status);

    const std::unique_ptr<MapAreaQuery> query = replay.session().route->createAreaQuery();
    query->setRect(4000, 4000, 6000, 6000);
    query->setKind(1, 0);
    TileQuadtree tiles;
    (void)tiles.querySegments(*replay.session().route, *query);
    ASSERT_EQ(tiles.keyCount(), TileQuadtree::kMaxKeys) << "the square fills the walk's keys";
    EXPECT_TRUE(tracker.walkFindsRoute(1000 * 1000));
    EXPECT_TRUE(tracker.routeWithinRadius(1000));
    EXPECT_FALSE(tracker.walkFindsRoute(400 * 400));
    EXPECT_FALSE(tracker.routeWithinRadius(400));
}

}  // namespace
}  // namespace kelvor
