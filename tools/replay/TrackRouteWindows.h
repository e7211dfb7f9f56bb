#pragma once
// Lays the route of a capture's own track a window at a time as the replay advances, so that a
// capture of any length replays in the same memory. A window is a piece of the track's route
// (see TrackRoute::alongPiece): its segments are numbered from 1 and keep their remaining
// distances and times to the end of the whole track, and the next window is laid, and the tracker
// started on it, before the drive comes near the end of the current one, as the server sends an
// updated route. A track that fits one window gets the whole route of TrackRoute::alongCapture.
//
// The capture is read through two readers: this one's reads the track (twice to measure it,
// then once more a window ahead of the drive), the replay's the fixes it steps through.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <vector>

#include "foundation/GeoProjection.h"
#include "tools/replay/DriveReplay.h"
#include "tools/replay/TrackCutter.h"
#include "tools/replay/TrackRoute.h"
#include "tools/replay/TrackerObserver.h"

namespace kelvor {

class CaptureReader;

class TrackRouteWindows {
public:
    using Point = TrackRoute::Point;

    // TrackRoute's codes, and these.
    static constexpr int32_t kOk = TrackRoute::kOk;
    static constexpr int32_t kReadFailed = -10;  // a reader failed or could not go back
    static constexpr int32_t kLoadFailed = -11;  // a window did not load: see lastLoad()
    static constexpr int32_t kBadSizes = -12;    // sizes that leave no room to drive in

    struct Sizes {
        int32_t windowSegments = 512;  // at most TrackRoute::kMaxSegments
        // A new window starts this many segments behind the drive's segment...
        int32_t behindSegments = 32;
        // ...and is laid once fewer than this many segments of the current one lie ahead.
        int32_t aheadSegments = 64;
    };

    // track reads the capture's track; it must outlive this.
    explicit TrackRouteWindows(CaptureReader& track);
    TrackRouteWindows(CaptureReader& track, const Sizes& sizes);

    // Reads the track from its start twice: for the route's origin (south-west of every valid
    // fix), then for its route points and length. kOk, or TrackRoute's kNoOrigin (no valid
    // fix), kTooFewPoints (the track does not move) or kTooLong (a point beyond the route's
    // metres); kReadFailed; kBadSizes.
    [[nodiscard]] int32_t measure();

    // After measure: steps drive through the fixes of `fixes` (a reader of the same capture, at
    // its start), laying the first window before the first fix and each next one before the
    // fix that comes within aheadSegments of the current window's end; the tracker is started
    // on each window with radii. With out, prints as DriveReplay::run. kOk, kReadFailed (the
    // track's reader failed) or kLoadFailed (replay stops at the window that did not load).
    [[nodiscard]] int32_t replay(CaptureReader& fixes, DriveReplay& drive, TrackerObserver& tracker,
                                 const TrackerObserver::Radii& radii, std::FILE* out);

    int64_t trackSegments() const { return trackSegments_; }
    int64_t trackLength() const { return trackLength_; }
    // What was laid: windows, the most segments of one, and the most route points held.
    int32_t windowsLaid() const { return windowsLaid_; }
    int32_t largestWindow() const { return largestWindow_; }
    size_t mostPointsHeld() const { return mostPointsHeld_; }
    const DriveReplay::RouteLoad& lastLoad() const { return lastLoad_; }

private:
    // The fix's route point, when it has one.
    bool pointOf(const GpsFix& fix, Point& out);
    // Lays the window that holds the drive at route point drivePoint; kOk or a failure.
    int32_t layWindow(int64_t drivePoint, DriveReplay& drive, TrackerObserver& tracker,
                      const TrackerObserver::Radii& radii);
    // Reads the track on until route point `last` is held, dropping those before `first`;
    // false when the reader failed.
    bool readThrough(int64_t first, int64_t last);

    CaptureReader& track_;
    Sizes sizes_;
    GeoProjection projection_;
    int32_t originLatitude_ = 0;
    int32_t originLongitude_ = 0;
    int64_t trackPoints_ = 0;
    int64_t trackSegments_ = 0;
    int64_t trackLength_ = 0;

    // The track's route points from held_.front() (point heldFrom_) on, and the length before it.
    TrackCutter trackCutter_;
    std::deque<Point> held_;
    int64_t heldFrom_ = 0;
    int64_t lengthBefore_ = 0;
    std::vector<Point> added_;
    // The window laid: its first and last segment on the track.
    int64_t firstSegment_ = 0;
    int64_t lastSegment_ = 0;

    int32_t windowsLaid_ = 0;
    int32_t largestWindow_ = 0;
    size_t mostPointsHeld_ = 0;
    DriveReplay::RouteLoad lastLoad_;
};

}  // namespace kelvor
