/*
 * Tests the path from positions to a replayed drive: fixes come from a synthetic path or an NMEA
 * capture, TrackRoute turns points or fixes into a route, and DriveReplay loads that route and
 * steps its clock and session fix by fix. An observer set before the run sees the session at each
 * fix, either to record it or to run a tracker on it. The synthetic tests share one origin, so
 * path points, route shapes and projected fixes can be compared in the same metres. Tests that
 * need shared captures skip themselves when the data is not there.
 */
#include "tools/replay/DriveReplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MapAreaQuery.h"
#include "foundation/PlaneGeometry.h"
#include "guidance/ManeuverAnalyzer.h"
#include "guidance/ObjectSlotPool.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentLength.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "tools/replay/CaptureReader.h"
#include "tools/replay/DriveFixes.h"
#include "tools/replay/DriveObserver.h"
#include "tools/replay/TrackRoute.h"
#include "tools/replay/TrackerObserver.h"

namespace kelvor {
namespace {

using Point = TrackRoute::Point;

// Coordinates are in millionths of a degree: this is 48 degrees north, 11 degrees east.
constexpr int32_t kOriginLatitude = 48000000;
constexpr int32_t kOriginLongitude = 11000000;

// Uses the origin that the tests hand to alongPoints, so its metres are those of the route's
// shapes.
GeoProjection routeProjection() {
    GeoProjection projection;
    projection.setOrigin(kOriginLatitude, kOriginLongitude, kOriginLongitude);
    return projection;
}

// Route metres of a fix.
Point metres(const GpsFix& fix) {
    // toMetres leaves its result in the projection, to be fetched with first() and second(), so
    // each call works on a projection of its own.
    GeoProjection projection = routeProjection();
    EXPECT_TRUE(projection.toMetres(fix.latitude, fix.longitude));
    return {projection.first(), projection.second()};
}

// The nearest distance from a point to any segment of the loaded route (squared).
int64_t squaredDistanceToRoute(const RouteData& route, Point p) {
    SegmentShape shape;
    // Stays at INT64_MAX when no route is loaded, which fails an upper bound instead of passing
    // it.
    int64_t best = INT64_MAX;
    // Segment ids run from 1 without a gap, so the first id not found ends the route.
    for (int32_t id = 1; route.fillShape(id, shape) == RouteData::kFound; ++id) {
        for (int32_t i = 0; i + 1 < shape.pointCount; ++i) {
            const auto at = static_cast<size_t>(i);
            best = std::min(best, squaredDistanceToSegment(p.x, p.y, shape.xs[at], shape.ys[at],
                                                           shape.xs[at + 1], shape.ys[at + 1]));
        }
    }
    return best;
}

// What the observer saw of the session at each fix.
struct Seen {
    int32_t index;
    uint32_t clock;
    GpsFix last;
    // Taken from session.previousFix. When the current fix is valid this is that same fix; at an
    // invalid one it is still the valid fix before it.
    GpsFix lastValid;
    int32_t fixCount;
    int32_t previousStatus;
};

// Keeps a reference to the replay to read its clock, so the replay must outlive the observer.
class RecordingObserver : public DriveObserver {
public:
    explicit RecordingObserver(DriveReplay& replay) : replay_(replay) {}

    // The record is taken before the status is overwritten. Fix 0 sees 0 and leaves 1, fix 1 sees
    // 1 and leaves 2, so the previous status seen at a fix equals its index, provided the status
    // is carried over between fixes.
    void onFix(int32_t index, NavSession& session) override {
        seen.push_back({index, replay_.services().GetUptimeMillis(), *session.lastFix,
                        *session.previousFix, session.fixCount,
                        static_cast<int32_t>(session.previousTrackerStatus.status)});
        // Stands in for a tracker: the status names the fix, so the next fix must see it as
        // the previous status.
        session.trackerStatus.status = static_cast<TrackerStatus::Kind>(index + 1);
    }

    std::vector<Seen> seen;

private:
    DriveReplay& replay_;
};

TEST(DriveFixesTest, SyntheticDriveFollowsThePath) {
    const std::vector<Point> path = {{100, 100}, {400, 100}, {400, 250}};
    DriveFixes::Motion motion;
    motion.speed = 500;  // 50 m per fix
    const std::vector<GpsFix> fixes = DriveFixes::alongPath(path, routeProjection(), motion);
    // Every 50 m over 450 m, and the end.
    ASSERT_EQ(fixes.size(), 10u);
    for (size_t i = 0; i < fixes.size(); ++i) {
        const GpsFix& fix = fixes[i];
        const Point p = metres(fix);
        // At i = 7 the drive has come 350 m: 300 m east to the corner and 50 m north, so (400,
        // 150) is expected.
        const int32_t along = static_cast<int32_t>(std::min<size_t>(i * 50, 450));
        const Point expected =
            along <= 300 ? Point{100 + along, 100} : Point{400, 100 + along - 300};
        // A squared distance of 2 allows one metre off on each axis, for the rounding to whole
        // coordinates and back.
        EXPECT_LE(squaredDistance(p.x, p.y, expected.x, expected.y), 2) << i;
        // The fix exactly on the corner, i = 6 at 300 m, already has the course of the leg that
        // begins there.
        EXPECT_EQ(fix.course, along < 300 ? 90 : 0) << i;
        EXPECT_EQ(fix.status, GpsFix::kStatusValid);
        EXPECT_EQ(fix.speed, 500);
        EXPECT_EQ(fix.timeOfDay, motion.startTimeOfDay + static_cast<int32_t>(i) * 1000);
    }

    // No point gives no fix, and a single point or a speed of 0 gives just the start. At speed
    // 1000, 100 m per fix, the 45 m path is shorter than one step and gives its start and its end.
    const struct {
        std::vector<Point> path;
        int32_t speed;
        size_t count;
    } shortDrives[] = {
        {{}, 100, 0}, {{{5, 5}}, 100, 1}, {{{5, 5}, {50, 5}}, 0, 1}, {{{5, 5}, {50, 5}}, 1000, 2}};
    for (const auto& c : shortDrives) {
        motion.speed = c.speed;
        EXPECT_EQ(DriveFixes::alongPath(c.path, routeProjection(), motion).size(), c.count);
    }
    // Without an origin metres cannot be turned into coordinates, so there are no fixes.
    EXPECT_TRUE(DriveFixes::alongPath(path, GeoProjection(), motion).empty());
}

TEST(DriveFixesTest, NmeaCaptureGivesTheCompletedFixes) {
    const std::string capture =
        "# $GPRMC,000000,A,0100.0000,N,00100.0000,E,0,0,010100,,*1D\r\n"
        "$GPRMC,101500.00,A,4800.0000,N,01100.0000,E,10.0,90.0,120710,,*37\r\n"
        "$GPRMC,101501.00,V,,,,,,,120710,,*1E\n"
        "$GPRMC,101502.00,A,4800.0100,N,01100.0200,E,12.0,45.0,120710,,*3C\n";
    const std::vector<uint8_t> bytes(capture.begin(), capture.end());
    const std::vector<GpsFix> fixes = DriveFixes::fromNmea(bytes);
    // The commented sentence completes nothing; the one without a fix a record that says so.
    ASSERT_EQ(fixes.size(), 3u);
    EXPECT_EQ(fixes[0].latitude, 48000000);
    EXPECT_EQ(fixes[0].longitude, 11000000);
    EXPECT_EQ(fixes[0].timeOfDay, (10 * 3600 + 15 * 60) * 1000);
    // The sentence without a position still keeps its time, so a replay can step its clock over
    // the gap.
    EXPECT_EQ(fixes[1].status, GpsFix::kStatusInvalid);
    EXPECT_EQ(fixes[1].latitude, GpsFix::kNoCoordinate);
    EXPECT_EQ(fixes[1].timeOfDay, (10 * 3600 + 15 * 60 + 1) * 1000);
    // 0.01 minutes are 0.01 / 60 degrees, 166.67 millionths, cut to 166 and not rounded up.
    // Likewise 0.02 minutes of longitude give 333.
    EXPECT_EQ(fixes[2].latitude, 48000166);
    EXPECT_EQ(fixes[2].longitude, 11000333);
    EXPECT_EQ(fixes[2].course, 45);
    EXPECT_EQ(fixes[2].timeOfDay, (10 * 3600 + 15 * 60 + 2) * 1000);

    std::vector<GpsFix> none;
    EXPECT_FALSE(DriveFixes::readCapture("/nonexistent/capture.log", none));
}

TEST(TrackRouteTest, ChainsSegmentsAlongTheTrack) {
    // 1000 m east in one piece (cut into record steps), then 40 m north, with a repeat.
    const std::vector<Point> track = {{10, 10}, {1010, 10}, {1010, 10}, {1010, 50}};
    RouteRecordWriter::Route route;
    ASSERT_EQ(TrackRoute::alongPoints(track, kOriginLatitude, kOriginLongitude, route),
              TrackRoute::kOk);
    DriveReplay replay;
    ASSERT_TRUE(replay.loadRoute(route).loaded());
    const RouteData& data = *replay.session().route;
    // In spite of their names, total2 and total1 give back the latitude and longitude of the
    // route's origin.
    EXPECT_EQ(data.total2(), kOriginLatitude);
    EXPECT_EQ(data.total1(), kOriginLongitude);

    SegmentRecord record;
    SegmentShape shape;
    // 1000 m east and 40 m north; the repeated point adds nothing.
    int32_t expectedRemaining = 1040;
    int32_t id = 1;
    Point start = track[0];
    // The id is declared outside the loop because it is needed afterwards: it stops one past the
    // last segment.
    for (; data.fillSegment(id, record) == RouteData::kFound; ++id) {
        ASSERT_EQ(data.fillShape(id, shape), RouteData::kFound);
        EXPECT_LE(shape.pointCount, TrackRoute::kPointsPerSegment);
        EXPECT_EQ(shape.xs[0], start.x) << id;  // each segment starts where the last ended
        EXPECT_EQ(shape.ys[0], start.y) << id;
        // Remaining distances travel shifted: equal to within the shift.
        EXPECT_NEAR(record.remainingDistance, expectedRemaining, 1 << data.shift1()) << id;
        EXPECT_EQ(record.hasRemaining, 1);
        int32_t length = 0;
        for (int32_t i = 0; i + 1 < shape.pointCount; ++i) {
            const auto at = static_cast<size_t>(i);
            // No step may exceed 127 m, so the 1000 m leg has to be cut into at least 8 steps.
            EXPECT_LE(std::abs(shape.xs[at + 1] - shape.xs[at]), 127);
            length += distance(shape.xs[at], shape.ys[at], shape.xs[at + 1], shape.ys[at + 1]);
        }
        // A segment's remaining distance counts from its start, so its own length is taken off
        // after the check. Both legs run along an axis, so no rounding of lengths builds up and
        // the sum ends at exactly 0.
        expectedRemaining -= length;
        start = {shape.xs[static_cast<size_t>(shape.pointCount - 1)],
                 shape.ys[static_cast<size_t>(shape.pointCount - 1)]};
        SegmentRecord next;
        // Each segment names the following id as its next, and the last one names 0.
        EXPECT_EQ(record.nextSegment,
                  data.fillSegment(id + 1, next) == RouteData::kFound ? id + 1 : 0)
            << id;
    }
    EXPECT_EQ(expectedRemaining, 0);
    EXPECT_EQ(start.x, 1010);
    EXPECT_EQ(start.y, 50);
    EXPECT_EQ(data.endIds()[0], id - 1);

    // Two equal points count as one, which is too few. A negative coordinate is refused with the
    // same status as one that is too large.
    const struct {
        std::vector<Point> track;
        int32_t status;
    } refused[] = {{{}, TrackRoute::kTooFewPoints},
                   {{{5, 5}, {5, 5}}, TrackRoute::kTooFewPoints},
                   {{{5, 5}, {-1, 5}}, TrackRoute::kTooLong},
                   {{{5, 5}, {5, 0x1000000}}, TrackRoute::kTooLong}};
    for (const auto& c : refused) {
        EXPECT_EQ(TrackRoute::alongPoints(c.track, kOriginLatitude, kOriginLongitude, route),
                  c.status);
    }
    std::vector<Point> points;
    EXPECT_EQ(TrackRoute::alongFixes({}, route, points), TrackRoute::kNoOrigin);
}

// The route ends at the end of its last segment and has no second end: the walk from the first
// fix finds the destination there, not on the segment the drive starts on.
TEST(TrackRouteTest, EndIdsPutTheDestinationAtTheEndOfTheTrack) {
    const std::vector<Point> track = {{10, 10}, {1510, 10}, {1510, 1510}};
    RouteRecordWriter::Route route;
    ASSERT_EQ(TrackRoute::alongPoints(track, kOriginLatitude, kOriginLongitude, route),
              TrackRoute::kOk);
    DriveReplay replay;
    ASSERT_TRUE(replay.loadRoute(route).loaded());
    const RouteData& data = *replay.session().route;
    const auto last = static_cast<int32_t>(route.segments.size());
    // With more than two segments, the walk from segment 1 has others to cross before it meets the
    // destination.
    ASSERT_GT(last, 2);
    // The second end is 0, meaning none.
    EXPECT_EQ(data.endIds(), (std::array<int32_t, 2>{last, 0}));

    ObjectSlotPool pool(0x40000000);
    SegmentLength lengths;
    // The start, the middle and the last segment itself must all lead to the same destination.
    for (const int32_t from : {1, last / 2, last}) {
        SCOPED_TRACE(from);
        ManeuverAnalyzer analyzer(pool, data, 0, lengths);
        int32_t endValue = 0;
        ASSERT_EQ(analyzer.analyze(from, 0, 0x7fffffff, endValue), ManeuverAnalyzer::kFound);
        EXPECT_EQ(analyzer.kind(), ManeuverAnalyzer::kDestination);
        // Stops here when the list is empty, as back() below needs an element.
        ASSERT_FALSE(analyzer.maneuverSegments().empty());
        EXPECT_EQ(analyzer.maneuverSegments().back()->travelId, last);
        // Nothing is left to drive at the destination, give or take the low bits lost when
        // distances are shifted.
        EXPECT_NEAR(analyzer.junctionRemaining(), 0, 1 << data.shift1());
        analyzer.reset();
    }
}

TEST(DriveReplayTest, ARouteTheWriterRefusesSaysSoAndLeavesNoRoute) {
    const std::vector<Point> track = {{10, 10}, {1010, 10}};
    RouteRecordWriter::Route route;
    ASSERT_EQ(TrackRoute::alongPoints(track, kOriginLatitude, kOriginLongitude, route),
              TrackRoute::kOk);
    DriveReplay replay;
    // A good route is loaded first, so that the checks below show the refused load also drops the
    // route that was there.
    ASSERT_TRUE(replay.loadRoute(route).loaded());
    route.segments.front().id = 0;  // outside the ids the wire carries
    const DriveReplay::RouteLoad load = replay.loadRoute(route);
    EXPECT_FALSE(load.loaded());
    EXPECT_EQ(load.writerStatus, RouteRecordWriter::kBadId);
    EXPECT_FALSE(replay.session().route->isLoaded());
}

TEST(DriveReplayTest, StepsTheClockAndTheSessionFixByFix) {
    const std::vector<Point> path = {{200, 200}, {800, 200}, {800, 500}};
    RouteRecordWriter::Route route;
    ASSERT_EQ(TrackRoute::alongPoints(path, kOriginLatitude, kOriginLongitude, route),
              TrackRoute::kOk);
    DriveFixes::Motion motion;
    motion.startTimeOfDay = 24 * 3600 * 1000 - 10000;  // midnight comes at fix 10
    std::vector<GpsFix> fixes = DriveFixes::alongPath(path, routeProjection(), motion);
    // The changes below reach up to index 40 and the clock is checked at 41, so the drive must be
    // longer than that.
    ASSERT_GT(fixes.size(), 60u);
    // Time of day falls from 86399000 to 0 here, yet the clock must step 1000 ms as between any
    // two fixes. Midnight is thus told apart from the time that goes back at fix 40.
    ASSERT_EQ(fixes[10].timeOfDay, 0);
    // A fix without position; one without time (the clock steps 1000 ms to it and from it);
    // one whose time goes back (1000 ms again) and one 6 s after that.
    fixes[20].status = GpsFix::kStatusInvalid;
    fixes[30].timeOfDay = GpsFix::kNoValue;
    fixes[31].timeOfDay += 500;
    fixes[40].timeOfDay -= 5000;

    // Start a second before the clock wraps.
    DriveReplay replay(0xfffffc18);
    ASSERT_TRUE(replay.loadRoute(route).loaded());
    RecordingObserver observer(replay);
    replay.setObserver(&observer);
    replay.run(fixes, nullptr);

    ASSERT_EQ(observer.seen.size(), fixes.size());
    // Unsigned on purpose: the expected clock wraps to 0 just as the replay's does.
    uint32_t clock = 0xfffffc18;
    for (size_t i = 0; i < fixes.size(); ++i) {
        const Seen& s = observer.seen[i];
        if (i > 0) {
            // Fix 31 is 500 ms late but follows a fix without time, so it steps 1000 and the
            // shortfall shows at 32: 1000 - 500. Fix 40 is 5 s early, 4 s before fix 39, so it
            // steps 1000, and 41 is then 1000 + 5000 after it.
            clock += i == 32 ? 500 : (i == 41 ? 6000 : 1000);
        }
        EXPECT_EQ(s.index, static_cast<int32_t>(i));
        EXPECT_EQ(s.clock, clock) << i;
        // The stamp is compared as unsigned because the clock starts above the signed range.
        EXPECT_EQ(static_cast<uint32_t>(s.last.stamp), clock) << i;
        EXPECT_EQ(s.last.latitude, fixes[i].latitude);
        // Fixes without a position or a time are counted too: the count is 21 after the invalid
        // fix 20.
        EXPECT_EQ(s.fixCount, static_cast<int32_t>(i) + 1);
        EXPECT_EQ(s.previousStatus, static_cast<int32_t>(i));
        // The last valid fix stays the one before the invalid fix.
        EXPECT_EQ(s.lastValid.latitude, fixes[i == 20 ? 19 : i].latitude) << i;
        // Synthetic fixes lie on the route they were made for.
        EXPECT_LE(squaredDistanceToRoute(*replay.session().route, metres(fixes[i])), 2) << i;
    }
    EXPECT_EQ(replay.fixesTaken(), static_cast<int32_t>(fixes.size()));
    // The session ages fixes on the replay's clock.
    GpsFix current;
    replay.session().currentFix(current, 15, 1);
    EXPECT_EQ(current.status, GpsFix::kStatusValid);
}

TEST(DriveReplayTest, PrintsOneLinePerFix) {
    const std::vector<Point> path = {{200, 200}, {300, 200}};
    RouteRecordWriter::Route route;
    ASSERT_EQ(TrackRoute::alongPoints(path, kOriginLatitude, kOriginLongitude, route),
              TrackRoute::kOk);
    const std::vector<GpsFix> fixes =
        DriveFixes::alongPath(path, routeProjection(), DriveFixes::Motion());
    DriveReplay replay;
    ASSERT_TRUE(replay.loadRoute(route).loaded());
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    replay.run(fixes, out);
    std::rewind(out);
    std::vector<std::string> lines;
    // A line that did not fit would come back in pieces and upset the line count below.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
        lines.emplace_back(buffer);
    }
    std::fclose(out);
    ASSERT_EQ(lines.size(), fixes.size() + 1);
    // rfind with position 0 looks at the start of the string and nowhere else, so this tests for a
    // prefix.
    EXPECT_EQ(lines[0].rfind("fix,clock,latitude,longitude,fixX,fixY,", 0), 0u);
    // The first fix: index 0 at clock 0, at (200, 200) in route metres, no status yet.
    const std::string prefix = "0,0," + std::to_string(fixes[0].latitude) + "," +
                               std::to_string(fixes[0].longitude) + ",200,200,139,90,8,1,0,0,";
    EXPECT_EQ(lines[1].rfind(prefix, 0), 0u) << lines[1];
}

TEST(DriveReplayTest, ACaptureReplaysOnTheRouteOfItsTrack) {
    const std::filesystem::path capture =
        std::filesystem::path(KELVOR_TESTDATA_DIR) / "nmea" / "haicom-305N.log";
    if (!std::filesystem::exists(capture)) {
        GTEST_SKIP() << "no test data at " << capture;
    }
    std::vector<GpsFix> fixes;
    ASSERT_TRUE(DriveFixes::readCapture(capture.string(), fixes));
    RouteRecordWriter::Route route;
    std::vector<Point> points;
    ASSERT_EQ(TrackRoute::alongFixes(fixes, route, points), TrackRoute::kOk);
    DriveReplay replay;
    ASSERT_TRUE(replay.loadRoute(route).loaded());
    RecordingObserver observer(replay);
    replay.setObserver(&observer);
    replay.run(fixes, nullptr);
    ASSERT_GT(fixes.size(), 50u);
    ASSERT_EQ(observer.seen.size(), fixes.size());
    // The clock follows the receiver's times.
    for (size_t i = 1; i < fixes.size(); ++i) {
        // A negative time of day means there is none, and then there is no difference to compare.
        if (fixes[i].timeOfDay >= 0 && fixes[i - 1].timeOfDay >= 0) {
            // Holds as long as the capture neither passes midnight nor goes back in time, since
            // the clock would not step by the plain difference there.
            EXPECT_EQ(observer.seen[i].clock - observer.seen[i - 1].clock,
                      static_cast<uint32_t>(fixes[i].timeOfDay - fixes[i - 1].timeOfDay));
        }
    }
    // Every valid fix lies on the route made of the track, and the route's area query finds
    // segments around it, as a tracker looking for candidates asks.
    const RouteData& data = *replay.session().route;
    const std::unique_ptr<MapAreaQuery> query = data.createAreaQuery();
    // A copy, as toMetres stores its result in the projection.
    GeoProjection projection = replay.projection();
    for (const GpsFix& fix : fixes) {
        if (fix.status == GpsFix::kStatusValid) {
            ASSERT_TRUE(projection.toMetres(fix.latitude, fix.longitude));
            const int32_t x = projection.first();
            const int32_t y = projection.second();
            EXPECT_LE(squaredDistanceToRoute(data, {x, y}), 2);
            // A square of 140 m around the fix. The fix lies within about a metre of the route, so
            // at least one segment must reach into it.
            query->setRect(x - 70, y - 70, x + 70, y + 70);
            query->setKind(1, 0);
            EXPECT_GE(data.querySegments(query.get()), 1) << x << "," << y;
        }
    }
}

// Each shared capture that moves, replayed on the route of its own track: after the first three
// fixes at least nine in ten are on the route, walking and standing ones among them, and those
// after a receiver's time went back (a capture that joins two drives).
TEST(DriveReplayTest, StandingWalkingAndDrivingCapturesStayOnTheirTrack) {
    const std::filesystem::path folder = std::filesystem::path(KELVOR_TESTDATA_DIR) / "nmea";
    if (!std::filesystem::exists(folder)) {
        GTEST_SKIP() << "no test data at " << folder;
    }
    for (const char* name :
         {"blumax-gps009", "bt451", "bu353s4", "gpslim236", "haicom-305N", "triton400"}) {
        SCOPED_TRACE(name);
        std::vector<GpsFix> fixes;
        ASSERT_TRUE(
            DriveFixes::readCapture((folder / (std::string(name) + ".log")).string(), fixes));
        RouteRecordWriter::Route route;
        std::vector<Point> points;
        ASSERT_EQ(TrackRoute::alongFixes(fixes, route, points), TrackRoute::kOk);
        DriveReplay replay;
        ASSERT_TRUE(replay.loadRoute(route).loaded());
        TrackerObserver tracker;
        // The tracker is started once the route is loaded and before the first step.
        tracker.startOn(replay.session(), TrackerObserver::Radii());
        replay.setObserver(&tracker);
        int32_t seen = 0;
        int32_t counted = 0;
        int32_t onRoute = 0;
        for (const GpsFix& fix : fixes) {
            replay.step(fix);
            // The count goes up for valid fixes alone, as the left side is tested first; an
            // invalid fix does not use up one of the three allowed at the start.
            if (fix.status == GpsFix::kStatusValid && ++seen > 3) {
                ++counted;
                onRoute += replay.session().trackerStatus.status == TrackerStatus::kOnRoute;
            }
        }
        // With nothing counted the check below would read 0 >= 0 and pass.
        ASSERT_GT(counted, 0);
        // Nine in ten in whole numbers: of 50 counted fixes 45 are enough, as 450 >= 450.
        EXPECT_GE(onRoute * 10, counted * 9) << onRoute << " of " << counted;
    }
}

// The tool on a capture that never moves: no route can follow its track, so each fix is
// replayed without one and says so, and the tool tells why in words.
TEST(DriveReplayTest, TheToolReplaysAStandingCaptureWithoutARoute) {
    const std::filesystem::path folder = std::filesystem::path(KELVOR_TESTDATA_DIR) / "nmea";
    if (!std::filesystem::exists(folder)) {
        GTEST_SKIP() << "no test data at " << folder;
    }
    for (const char* name : {"bt-q818", "com-1289", "garmin17n"}) {
        SCOPED_TRACE(name);
        const std::string capture = (folder / (std::string(name) + ".log")).string();
        std::vector<GpsFix> fixes;
        ASSERT_TRUE(DriveFixes::readCapture(capture, fixes));
        // popen reads the standard output alone, so the messages go to a file and do not mix with
        // the trace lines.
        const std::string errors =
            (std::filesystem::temp_directory_path() / "replaydrive-errors.txt").string();
        const std::string command =
            std::string(KELVOR_REPLAYDRIVE) + " '" + capture + "' 2>'" + errors + "'";
        std::FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<std::string> lines;
        std::string line;
        // The character is kept as an int so that EOF differs from every byte value.
        for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        // pclose waits for the tool to end, so its message file is complete when it is read below.
        EXPECT_EQ(pclose(pipe), 0);
        ASSERT_EQ(lines.size(), fixes.size() + 1);  // the header and one line per fix
        for (size_t i = 1; i < lines.size(); ++i) {
            // The status column: the tracker has no route.
            size_t at = 0;
            // Steps past ten commas to the start of the 11th column.
            for (int field = 0; field < 10; ++field) {
                at = lines[i].find(',', at) + 1;
            }
            EXPECT_EQ(lines[i].substr(at, lines[i].find(',', at) - at), "7") << lines[i];
        }
        std::ifstream said(errors);
        const std::string message((std::istreambuf_iterator<char>(said)),
                                  std::istreambuf_iterator<char>());
        EXPECT_NE(message.find("does not move"), std::string::npos) << message;
        std::filesystem::remove(errors);
    }
}

TEST(DriveReplayTest, ACaptureStreamedReplaysAsTheCaptureReadWhole) {
    const std::filesystem::path capture =
        std::filesystem::path(KELVOR_TESTDATA_DIR) / "nmea" / "haicom-305N.log";
    if (!std::filesystem::exists(capture)) {
        GTEST_SKIP() << "no test data at " << capture;
    }
    std::vector<GpsFix> fixes;
    ASSERT_TRUE(DriveFixes::readCapture(capture.string(), fixes));
    RouteRecordWriter::Route whole;
    std::vector<Point> points;
    ASSERT_EQ(TrackRoute::alongFixes(fixes, whole, points), TrackRoute::kOk);
    CaptureReader reader(capture.string());
    RouteRecordWriter::Route streamed;
    std::vector<Point> streamedPoints;
    ASSERT_EQ(TrackRoute::alongCapture(reader, streamed, streamedPoints), TrackRoute::kOk);
    EXPECT_EQ(streamedPoints.size(), points.size());
    std::vector<std::vector<uint8_t>> wholeBlocks, streamedBlocks;
    // The two routes are compared as the bytes the writer makes of them, data blocks first and
    // then the header.
    ASSERT_EQ(RouteRecordWriter(whole).dataBlocks(16, wholeBlocks), RouteRecordWriter::kOk);
    ASSERT_EQ(RouteRecordWriter(streamed).dataBlocks(16, streamedBlocks), RouteRecordWriter::kOk);
    EXPECT_EQ(streamedBlocks, wholeBlocks);
    EXPECT_EQ(RouteRecordWriter(streamed).header(), RouteRecordWriter(whole).header());
    // Making the route read the capture to its end, so the reader must go back to the start before
    // it can be replayed.
    ASSERT_TRUE(reader.rewind());

    // The printed replay of each, line for line.
    auto replayed = [&](auto&& runOn) {
        // A new replay for each run, so both begin with the same clock and a fresh session.
        DriveReplay replay;
        EXPECT_TRUE(replay.loadRoute(whole).loaded());
        std::FILE* out = std::tmpfile();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // string.
        EXPECT_NE(out, nullptr);
        runOn(replay, out);
        std::string text;
        std::rewind(out);
        for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) {
            text += static_cast<char>(c);
        }
        std::fclose(out);
        return text;
    };
    const std::string expected =
        replayed([&](DriveReplay& replay, std::FILE* out) { replay.run(fixes, out); });
    // Two empty traces would be equal as well, so the expected one must first hold a real number
    // of lines.
    EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 50);
    EXPECT_EQ(replayed([&](DriveReplay& replay, std::FILE* out) { replay.run(reader, out); }),
              expected);
}

}  // namespace
}  // namespace kelvor
