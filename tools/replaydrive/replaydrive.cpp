// Replays a drive fix by fix through the route tracker and prints, as CSV, each fix with the
// tracker status it produced.
//
//   replaydrive            a synthetic drive at 50 km/h along an L-shaped route (600 m east,
//                          then 600 m north)
//   replaydrive CAPTURE    the fixes of an NMEA capture, on a route along their own track (laid
//                          a window at a time on a long track); a capture that does not move
//                          (or has no valid fix) has no track, and its fixes are replayed
//                          without a route (status 7 each)
//
// A capture holds the receiver's sentences as it sent them; lines that start with "#" are
// comments.

#include "foundation/GeoProjection.h"
#include "foundation/GpsFix.h"
#include "guidance/RouteData.h"
#include "tools/replay/CaptureReader.h"
#include "tools/replay/DriveFixes.h"
#include "tools/replay/DriveReplay.h"
#include "tools/replay/TrackRoute.h"
#include "tools/replay/TrackRouteWindows.h"
#include "tools/replay/TrackerObserver.h"
#include "tools/routecodec/RouteRecordWriter.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using kelvor::CaptureReader;
using kelvor::DriveFixes;
using kelvor::DriveReplay;
using kelvor::GpsFix;
using kelvor::RouteData;
using kelvor::RouteRecordWriter;
using kelvor::TrackRoute;
using kelvor::TrackRouteWindows;

// Loads the route into a fresh replay; null (after saying why) when it does not load.
std::unique_ptr<DriveReplay> replayOn(const RouteRecordWriter::Route& route) {
    auto drive = std::make_unique<DriveReplay>();
    if (const DriveReplay::RouteLoad load = drive->loadRoute(route); !load.loaded()) {
        std::fprintf(stderr, "replaydrive: the route does not load (writer %d, route data %d)\n",
                     static_cast<int>(load.writerStatus), kelvor::toCode(load.record));
        return nullptr;
    }
    return drive;
}

int replay(const RouteRecordWriter::Route& route, const std::vector<GpsFix>& fixes) {
    const std::unique_ptr<DriveReplay> drive = replayOn(route);
    if (!drive) {
        return 1;
    }
    kelvor::TrackerObserver tracker;
    tracker.startOn(drive->session(), kelvor::TrackerObserver::Radii());
    drive->setObserver(&tracker);
    drive->run(fixes, stdout);
    return 0;
}

int syntheticDrive() {
    constexpr int32_t kOriginLatitude = 52000000;
    constexpr int32_t kOriginLongitude = 13000000;
    const std::vector<TrackRoute::Point> path = {{200, 200}, {800, 200}, {800, 800}};
    RouteRecordWriter::Route route;
    if (TrackRoute::alongPoints(path, kOriginLatitude, kOriginLongitude, route) !=
        TrackRoute::kOk) {
        std::fprintf(stderr, "replaydrive: the synthetic route cannot be made\n");
        return 1;
    }
    kelvor::GeoProjection projection;
    projection.setOrigin(kOriginLatitude, kOriginLongitude, kOriginLongitude);
    return replay(route, DriveFixes::alongPath(path, projection, DriveFixes::Motion()));
}

// The capture is read through two readers: one measures the track and lays its route a window
// at a time ahead of the drive, the other hands the replay its fixes; neither holds more than a
// buffer of it, so a capture of any length replays in the same memory.
int captureDrive(const char* path) {
    CaptureReader track(path);
    CaptureReader fixes(path);
    if (!track.isOpen() || !fixes.isOpen()) {
        std::fprintf(stderr, "replaydrive: cannot read %s\n", path);
        return 1;
    }
    TrackRouteWindows windows(track);
    const int32_t status = windows.measure();
    if (status == TrackRouteWindows::kReadFailed) {
        std::fprintf(stderr, "replaydrive: cannot read %s\n", path);
        return 1;
    }
    DriveReplay drive;
    kelvor::TrackerObserver tracker;
    if (status == TrackRoute::kTooFewPoints || status == TrackRoute::kNoOrigin) {
        std::fprintf(
            stderr, "replaydrive: %s %s: its fixes are replayed without a route\n", path,
            status == TrackRoute::kNoOrigin ? "has no valid fix" : "does not move from one place");
        drive.setObserver(&tracker);  // no route: the tracker says so for each fix
        drive.run(fixes, stdout);
    } else if (status != TrackRoute::kOk) {
        std::fprintf(stderr, "replaydrive: the track of %s reaches beyond a route's metres\n",
                     path);
        return 1;
    } else {
        const int32_t replayed =
            windows.replay(fixes, drive, tracker, kelvor::TrackerObserver::Radii(), stdout);
        if (replayed == TrackRouteWindows::kLoadFailed) {
            const DriveReplay::RouteLoad& load = windows.lastLoad();
            std::fprintf(stderr,
                         "replaydrive: the route does not load (writer %d, route data %d)\n",
                         static_cast<int>(load.writerStatus), kelvor::toCode(load.record));
            return 1;
        }
        if (replayed != TrackRouteWindows::kOk) {
            std::fprintf(stderr, "replaydrive: cannot read %s\n", path);
            return 1;
        }
    }
    if (fixes.failed()) {
        std::fprintf(stderr, "replaydrive: cannot read %s\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: replaydrive [CAPTURE]\n");
        return 2;
    }
    return argc == 2 ? captureDrive(argv[1]) : syntheticDrive();
}
