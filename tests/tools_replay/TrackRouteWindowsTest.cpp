#include "tools/replay/TrackRouteWindows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/replay/CaptureReader.h"
#include "tools/replay/DriveFixes.h"
#include "tools/replay/LoopedCapture.h"

namespace kelvor {
namespace {

using Point = TrackRoute::Point;

// A drive of `copies` laps of a 1.2 km path with two turns, each lap beside the last (see
// LoopedCapture), as NMEA text.
std::string loopedDrive(int64_t copies) {
    GeoProjection projection;
    projection.setOrigin(48000000, 11000000, 11000000);
    const std::vector<Point> path = {{100, 100}, {500, 100}, {500, 500}, {900, 600}};
    const LoopedCapture looped(DriveFixes::alongPath(path, projection, DriveFixes::Motion()));
    std::string text;
    for (int64_t n = 0; n < copies * looped.fixesPerCopy(); ++n) {
        text += looped.sentences(n);
    }
    return text;
}

std::string readBack(std::FILE* out) {
    std::string text;
    std::rewind(out);
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) {
        text += static_cast<char>(c);
    }
    std::fclose(out);
    return text;
}

// The printed replay of the capture on the whole route of its track.
std::string wholeRouteReplay(std::span<const uint8_t> capture) {
    CaptureReader track(capture);
    RouteRecordWriter::Route route;
    std::vector<Point> points;
    EXPECT_EQ(TrackRoute::alongCapture(track, route, points), TrackRoute::kOk);
    DriveReplay drive;
    EXPECT_TRUE(drive.loadRoute(route).loaded());
    TrackerObserver tracker;
    tracker.startOn(drive.session(), TrackerObserver::Radii());
    drive.setObserver(&tracker);
    CaptureReader fixes(capture);
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    drive.run(fixes, out);
    return readBack(out);
}

// The lines of a trace with the segment column (the 12th) left out.
std::vector<std::string> withoutSegments(const std::string& trace) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        size_t from = 0;
        for (int field = 0; field < 11; ++field) {
            from = line.find(',', from) + 1;
        }
        lines.push_back(line.substr(0, from) + line.substr(line.find(',', from) + 1));
    }
    return lines;
}

// A long drive laid in windows replays as on its whole route: every fix matched, moved and
// measured to the end of the whole track alike; only the segment numbers start again in each
// window. No window is larger than its size, and the track held never more than a window.
TEST(TrackRouteWindowsTest, ALongDriveReplaysInWindowsAsOnTheWholeRoute) {
    const std::string text = loopedDrive(12);
    const std::vector<uint8_t> capture(text.begin(), text.end());
    const std::string whole = wholeRouteReplay(capture);

    TrackRouteWindows::Sizes small;
    small.windowSegments = 30;
    small.behindSegments = 3;
    small.aheadSegments = 6;
    const struct {
        TrackRouteWindows::Sizes sizes;
        bool oneWindow;
    } cases[] = {{TrackRouteWindows::Sizes(), true}, {small, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizes.windowSegments);
        CaptureReader track(capture);
        TrackRouteWindows windows(track, c.sizes);
        ASSERT_EQ(windows.measure(), TrackRouteWindows::kOk);
        DriveReplay drive;
        TrackerObserver tracker;
        CaptureReader fixes(capture);
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(windows.replay(fixes, drive, tracker, TrackerObserver::Radii(), out),
                  TrackRouteWindows::kOk);
        const std::string windowed = readBack(out);
        EXPECT_LE(windows.largestWindow(), c.sizes.windowSegments);
        EXPECT_LE(windows.mostPointsHeld(), static_cast<size_t>(c.sizes.windowSegments + 1) *
                                                (TrackRoute::kPointsPerSegment - 1));
        if (c.oneWindow) {
            EXPECT_EQ(windows.windowsLaid(), 1);
            EXPECT_EQ(windowed, whole);
            continue;
        }
        // Each window but the first is laid after the drive has crossed all but
        // behind + ahead segments of the one before.
        const int64_t stride =
            c.sizes.windowSegments - c.sizes.behindSegments - c.sizes.aheadSegments;
        EXPECT_GE(windows.windowsLaid(), windows.trackSegments() / c.sizes.windowSegments + 1);
        EXPECT_LE(windows.windowsLaid(), windows.trackSegments() / stride + 2);
        // The tracker starts afresh on each window, as on an updated route: the fix it first
        // judges there, and the next two, may be judged otherwise (carried on, or a speed
        // taken anew); every other line is the same.
        const std::vector<std::string> lines = withoutSegments(windowed);
        const std::vector<std::string> expected = withoutSegments(whole);
        ASSERT_EQ(lines.size(), expected.size());
        int32_t differing = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            differing += lines[i] != expected[i];
        }
        EXPECT_LE(differing, 3 * (windows.windowsLaid() - 1));
        EXPECT_EQ(lines.back(), expected.back());
    }
    // The drive ends on the route at the track's end: status 1, nothing left to drive.
    const std::vector<std::string> lines = withoutSegments(whole);
    ASSERT_GT(lines.size(), 1000u);
    std::vector<std::string> last;
    std::istringstream fields(lines.back());
    for (std::string field; std::getline(fields, field, ',');) {
        last.push_back(field);
    }
    ASSERT_EQ(last.size(), 20u);
    EXPECT_EQ(last[10], "1");
    EXPECT_EQ(last[16], "0");
}

// A capture that joins two drives 120 km apart: the first fix of the second lies far past the
// window laid, and a window is laid around it, so the drive goes on as on the whole route.
TEST(TrackRouteWindowsTest, AFixPastTheWindowGetsAWindowAroundIt) {
    GeoProjection projection;
    projection.setOrigin(48000000, 11000000, 11000000);
    const std::vector<Point> first = {{100, 100}, {1500, 100}, {1500, 900}};
    const std::vector<Point> second = {{120100, 100}, {121500, 100}, {121500, 900}};
    DriveFixes::Motion motion;
    std::vector<GpsFix> fixes = DriveFixes::alongPath(first, projection, motion);
    const size_t jump = fixes.size();
    motion.startTimeOfDay = fixes.back().timeOfDay + 1000;
    for (const GpsFix& fix : DriveFixes::alongPath(second, projection, motion)) {
        fixes.push_back(fix);
    }
    const LoopedCapture joined(fixes);
    std::string text;
    for (int64_t n = 0; n < joined.fixesPerCopy(); ++n) {
        text += joined.sentences(n);
    }
    const std::vector<uint8_t> capture(text.begin(), text.end());

    TrackRouteWindows::Sizes sizes;
    sizes.windowSegments = 30;
    sizes.behindSegments = 3;
    sizes.aheadSegments = 6;
    CaptureReader track(capture);
    TrackRouteWindows windows(track, sizes);
    ASSERT_EQ(windows.measure(), TrackRouteWindows::kOk);
    // The leap alone is more route than a window.
    ASSERT_GT(windows.trackSegments(), 2 * static_cast<int64_t>(sizes.windowSegments));
    DriveReplay drive;
    TrackerObserver tracker;
    CaptureReader replayed(capture);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(windows.replay(replayed, drive, tracker, TrackerObserver::Radii(), out),
              TrackRouteWindows::kOk);
    const std::vector<std::string> lines = withoutSegments(readBack(out));
    const std::vector<std::string> expected = withoutSegments(wholeRouteReplay(capture));
    ASSERT_EQ(lines.size(), expected.size());
    ASSERT_EQ(lines.size(), fixes.size() + 1);
    // From a few fixes after the leap on, every fix is matched, moved and measured as on the
    // whole route. (The way back to the route is left out: the tracker leaves the last one it
    // gave in the status while the drive is on the route, and the two replays were beside the
    // route at different fixes of the leap.)
    const auto matched = [](const std::string& line) {
        return line.substr(0, line.rfind(',', line.rfind(',') - 1));
    };
    // The tracker takes neither of the leap's first two fixes; at the third the drive is on the
    // window laid around it.
    EXPECT_NE(lines[jump + 3].find(",8,1,1,"), std::string::npos) << lines[jump + 3];
    for (size_t i = jump + 6; i < lines.size(); ++i) {
        EXPECT_EQ(matched(lines[i]), matched(expected[i])) << i;
    }
    EXPECT_LE(windows.largestWindow(), sizes.windowSegments);
}

// The tool prints a shared capture that moves as it replays on the whole route of its track.
TEST(TrackRouteWindowsTest, TheToolReplaysACaptureOnTheRouteOfItsTrack) {
    const std::filesystem::path capture =
        std::filesystem::path(KELVOR_TESTDATA_DIR) / "nmea" / "haicom-305N.log";
    if (!std::filesystem::exists(capture)) {
        GTEST_SKIP() << "no test data at " << capture;
    }
    std::ifstream in(capture, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    const std::string command = std::string(KELVOR_REPLAYDRIVE) + " '" + capture.string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string printed;
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
        printed += static_cast<char>(c);
    }
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(printed, wholeRouteReplay(bytes));
}

TEST(TrackRouteWindowsTest, ATrackWithoutRouteOrReaderSaysWhy) {
    // Two fixes in one place.
    std::vector<GpsFix> place(2);
    for (GpsFix& fix : place) {
        fix.status = GpsFix::kStatusValid;
        fix.latitude = 48000000;
        fix.longitude = 11000000;
    }
    const LoopedCapture standing(place);
    const std::string still = standing.sentences(0) + standing.sentences(1);
    const std::string noFix = "$GPRMC,101501.00,V,,,,,,,120710,,*1E\n";
    TrackRouteWindows::Sizes tight;
    tight.windowSegments = 10;
    tight.behindSegments = 4;
    tight.aheadSegments = 6;
    const struct {
        std::string capture;
        TrackRouteWindows::Sizes sizes;
        int32_t status;
    } cases[] = {{still, TrackRouteWindows::Sizes(), TrackRoute::kTooFewPoints},
                 {noFix, TrackRouteWindows::Sizes(), TrackRoute::kNoOrigin},
                 {"", TrackRouteWindows::Sizes(), TrackRoute::kNoOrigin},
                 {loopedDrive(1), tight, TrackRouteWindows::kBadSizes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const std::vector<uint8_t> bytes(c.capture.begin(), c.capture.end());
        CaptureReader track(bytes);
        EXPECT_EQ(TrackRouteWindows(track, c.sizes).measure(), c.status);
    }
    CaptureReader missing("/nonexistent/capture.log");
    EXPECT_EQ(TrackRouteWindows(missing).measure(), TrackRouteWindows::kReadFailed);
}

// The most segments a route takes: its ids and the first secondary id above them must fit the
// ids the wire carries, else the route is made but the writer refuses it.
TEST(TrackRouteTest, TheLongestRouteFitsTheWire) {
    std::vector<Point> zigzag;
    for (int32_t i = 0; i <= TrackRoute::kMaxSegments * (TrackRoute::kPointsPerSegment - 1); ++i) {
        zigzag.push_back({10 + i % 2, 10});
    }
    RouteRecordWriter::Route route;
    ASSERT_EQ(TrackRoute::alongPoints(zigzag, 48000000, 11000000, route), TrackRoute::kOk);
    EXPECT_EQ(route.segments.size(), static_cast<size_t>(TrackRoute::kMaxSegments));
    route.tileLevels = 0;  // a tree over one spot only costs time here
    EXPECT_EQ(RouteRecordWriter(route).status(), RouteRecordWriter::kOk);
    zigzag.push_back({10 + static_cast<int32_t>(zigzag.size()) % 2, 10});
    EXPECT_EQ(TrackRoute::alongPoints(zigzag, 48000000, 11000000, route), TrackRoute::kTooLong);
}

// Copies of the source lie side by side, rows running east and west in turn, and the clock
// runs on a second a fix across copies and midnight.
TEST(LoopedCaptureTest, CopiesLieSideBySideASecondApart) {
    std::vector<GpsFix> source(3);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i].status = GpsFix::kStatusValid;
        source[i].latitude = 48000000 + static_cast<int32_t>(i) * 100;
        source[i].longitude = 11000000 + static_cast<int32_t>(i) * 200;
        source[i].timeOfDay = (23 * 3600 + 59 * 60 + 58) * 1000;
    }
    source.push_back(GpsFix());  // no fix: not looped
    const LoopedCapture looped(source);
    ASSERT_EQ(looped.fixesPerCopy(), 3);
    const int64_t row = LoopedCapture::kCopiesPerRow;
    std::string text;
    for (int64_t n = 0; n < 3 * (row + 1); ++n) {
        text += looped.sentences(n);
    }
    const std::vector<GpsFix> fixes =
        DriveFixes::fromNmea({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    ASSERT_EQ(fixes.size(), static_cast<size_t>(3 * (row + 1)));
    const int32_t stepEast = 400 + LoopedCapture::kGapMicrodegrees;
    const int32_t stepNorth = 200 + LoopedCapture::kGapMicrodegrees;
    const struct {
        size_t fix;
        int32_t latitude;
        int32_t longitude;
        int32_t second;
    } expected[] = {
        {0, 48000000, 11000000, 23 * 3600 + 59 * 60 + 58},
        {2, 48000200, 11000400, 0},
        {4, 48000100, 11000200 + stepEast, 2},
        // The first copy of the second row lies north of the last copy of the first.
        {3 * static_cast<size_t>(row), 48000000 + stepNorth,
         11000000 + static_cast<int32_t>(row - 1) * stepEast, 3 * static_cast<int32_t>(row) - 2},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.fix);
        const GpsFix& fix = fixes[e.fix];
        EXPECT_EQ(fix.status, GpsFix::kStatusValid);
        EXPECT_NEAR(fix.latitude, e.latitude, 2);
        EXPECT_NEAR(fix.longitude, e.longitude, 2);
        EXPECT_EQ(fix.timeOfDay, e.second * 1000);
    }
}

}  // namespace
}  // namespace kelvor
