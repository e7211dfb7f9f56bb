/*
 * Replays a drive on its own track's route, laid in overlapping windows. measure() must come
 * first: it sets the projection's origin, finds the track's length and segment count, and leaves
 * the reader back at the start. replay() then walks the fixes, and when the drive nears the end of
 * the laid window, layWindow() has readThrough() move a queue of route points forward and loads
 * the next piece into the drive.
 */
#include "tools/replay/TrackRouteWindows.h"

#include "foundation/PlaneGeometry.h"
#include "tools/replay/CaptureReader.h"

#include <algorithm>
#include <climits>

namespace kelvor {

TrackRouteWindows::TrackRouteWindows(CaptureReader& track) : TrackRouteWindows(track, Sizes()) {}

TrackRouteWindows::TrackRouteWindows(CaptureReader& track, const Sizes& sizes)
    : track_(track), sizes_(sizes) {}

// toMetres leaves its result in projection_, so it is read straight after the call. Needs the
// origin that measure() sets; on false, out is untouched.
bool TrackRouteWindows::pointOf(const GpsFix& fix, Point& out) {
    if (!TrackRoute::hasPosition(fix) || !projection_.toMetres(fix.latitude, fix.longitude)) {
        return false;
    }
    out = {projection_.first(), projection_.second()};
    return true;
}

int32_t TrackRouteWindows::measure() {
    // The sum must stay below the window, not equal it. A window laid at segment d ends at d -
    // behind + window - 1; if behind + ahead equalled window, d + ahead would already pass that
    // end and the next fix would lay another.
    if (sizes_.windowSegments > TrackRoute::kMaxSegments || sizes_.behindSegments < 0 ||
        sizes_.aheadSegments < 1 ||
        int64_t{sizes_.behindSegments} + sizes_.aheadSegments >= sizes_.windowSegments) {
        return kBadSizes;
    }
    if (!track_.rewind()) {
        return kReadFailed;
    }
    int32_t minLatitude = INT32_MAX;
    int32_t minLongitude = INT32_MAX;
    GpsFix fix;
    while (track_.next(fix)) {
        if (TrackRoute::hasPosition(fix)) {
            minLatitude = std::min(minLatitude, fix.latitude);
            minLongitude = std::min(minLongitude, fix.longitude);
        }
    }
    // next() returns false both at the end and on a failure, so failed() must tell them apart
    // before the minima are used.
    if (track_.failed() || !track_.rewind()) {
        return kReadFailed;
    }
    if (minLatitude == INT32_MAX) {
        return TrackRoute::kNoOrigin;
    }
    TrackRoute::originFor(minLatitude, minLongitude, originLatitude_, originLongitude_);
    projection_.setOrigin(originLatitude_, originLongitude_, originLongitude_);

    TrackCutter cutter;
    Point last;
    trackLength_ = 0;
    while (track_.next(fix)) {
        Point p;
        if (!pointOf(fix, p)) {
            continue;
        }
        added_.clear();
        const bool first = cutter.count() == 0;
        if (!cutter.add(p, &added_)) {
            return TrackRoute::kTooLong;
        }
        for (const Point& q : added_) {
            if (!first) {
                trackLength_ += distance(last.x, last.y, q.x, q.y);
            }
            last = q;
        }
    }
    if (track_.failed() || !track_.rewind()) {
        return kReadFailed;
    }
    trackPoints_ = cutter.count();
    if (trackPoints_ < 2) {
        return TrackRoute::kTooFewPoints;
    }
    trackSegments_ = TrackRoute::segmentsOf(trackPoints_);
    return kOk;
}

// Each turn drops, then tests, then reads, so the front has reached first before `last` counts as
// held. One point is kept at least, as a dropped length needs its successor. A track that ends
// early also returns true.
bool TrackRouteWindows::readThrough(int64_t first, int64_t last) {
    GpsFix fix;
    for (;;) {
        // The points behind the window go as soon as they are read, their length counted.
        while (heldFrom_ < first && held_.size() > 1) {
            lengthBefore_ += distance(held_[0].x, held_[0].y, held_[1].x, held_[1].y);
            held_.pop_front();
            ++heldFrom_;
        }
        if (heldFrom_ + static_cast<int64_t>(held_.size()) > last || !track_.next(fix)) {
            break;
        }
        Point p;
        if (pointOf(fix, p)) {
            added_.clear();
            (void)trackCutter_.add(p, &added_);  // measure found every point inside the metres
            held_.insert(held_.end(), added_.begin(), added_.end());
            mostPointsHeld_ = std::max(mostPointsHeld_, held_.size());
        }
    }
    return !track_.failed();
}

int32_t TrackRouteWindows::layWindow(int64_t drivePoint, DriveReplay& drive,
                                     TrackerObserver& tracker,
                                     const TrackerObserver::Radii& radii) {
    const int64_t driveSegment = TrackRoute::segmentOfPoint(drivePoint, trackSegments_);
    // Never moves back, because points dropped from held_ are not read again. With the default
    // sizes a drive at segment 448 gets segments 448 - 32 = 416 to 416 + 511 = 927, if the track
    // is that long.
    const int64_t first = std::max(firstSegment_, driveSegment - sizes_.behindSegments);
    const int64_t last = std::min(trackSegments_ - 1, first + sizes_.windowSegments - 1);
    const int64_t firstPoint = TrackRoute::firstPointOf(first);
    const int64_t lastPoint = std::min(
        TrackRoute::firstPointOf(last) + TrackRoute::kPointsPerSegment - 1, trackPoints_ - 1);
    if (!readThrough(firstPoint, lastPoint)) {
        return kReadFailed;
    }
    const auto count = static_cast<size_t>(
        std::min<int64_t>(lastPoint - heldFrom_ + 1, static_cast<int64_t>(held_.size())));
    const std::vector<Point> points(held_.begin(),
                                    held_.begin() + static_cast<std::ptrdiff_t>(count));
    TrackRoute::Piece piece;
    piece.firstSegment = first;
    piece.trackSegments = trackSegments_;
    piece.trackLength = trackLength_;
    // lengthBefore_ sums the same neighbour distances as trackLength_, so the difference is the
    // length from the first held point to the track's end.
    piece.remaining = trackLength_ - lengthBefore_;
    RouteRecordWriter::Route route;
    if (TrackRoute::alongPiece(points, piece, originLatitude_, originLongitude_, route) !=
        TrackRoute::kOk) {
        return kReadFailed;  // fewer points than the measure found: the capture changed
    }
    lastLoad_ = drive.loadRoute(route);
    if (!lastLoad_.loaded()) {
        return kLoadFailed;
    }
    tracker.startOn(drive.session(), radii);
    firstSegment_ = first;
    lastSegment_ = last;
    ++windowsLaid_;
    largestWindow_ = std::max(largestWindow_, static_cast<int32_t>(route.segments.size()));
    return kOk;
}

int32_t TrackRouteWindows::replay(CaptureReader& fixes, DriveReplay& drive,
                                  TrackerObserver& tracker, const TrackerObserver::Radii& radii,
                                  std::FILE* out) {
    int32_t status = layWindow(0, drive, tracker, radii);
    if (status != kOk) {
        return status;
    }
    drive.setObserver(&tracker);
    if (out != nullptr) {
        DriveReplay::printHeader(out);
    }
    // The drive's place on the track: the replayed fixes cut as the track's were.
    TrackCutter driveCutter;
    GpsFix fix;
    while (fixes.next(fix)) {
        Point p;
        if (pointOf(fix, p)) {
            (void)driveCutter.add(p, nullptr);
            const int64_t drivePoint = driveCutter.count() - 1;
            const int64_t driveSegment = TrackRoute::segmentOfPoint(drivePoint, trackSegments_);
            // With the default sizes the first window ends at segment 511, so the next is laid
            // once the drive reaches segment 448 (448 + 64 = 512 > 511). A window that holds the
            // track's last segment is the final one.
            if (lastSegment_ + 1 < trackSegments_ &&
                driveSegment + sizes_.aheadSegments > lastSegment_) {
                status = layWindow(drivePoint, drive, tracker, radii);
                if (status != kOk) {
                    return status;
                }
            }
        }
        drive.step(fix);
        if (out != nullptr) {
            drive.printLine(out);
        }
    }
    // Also reached when fixes fails partway, so the caller checks fixes.failed() itself.
    return kOk;
}

}  // namespace kelvor
