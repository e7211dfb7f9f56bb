#pragma once
// A route that runs along a given track: the track's points (metres east and north of the
// route's origin) cut into a chain of segments 1, 2, ... that each lead to the next, with the
// remaining distance and time of each, ready for RouteRecordWriter. A capture replays on the
// route of its own track; a synthetic drive on the route of its path. A long track's route is
// laid a piece at a time (see TrackRouteWindows), as the server sends an updated route: each
// piece numbers its segments from 1, and their remaining distances and times run to the end of
// the whole track.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/GpsFix.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace kelvor {

class CaptureReader;

class TrackRoute {
public:
    using Point = RouteRecordWriter::Point;

    static constexpr int32_t kOk = 0;
    static constexpr int32_t kTooFewPoints = -1;  // fewer than two distinct points
    static constexpr int32_t kTooLong = -2;   // more segments than ids, or a point beyond 24 bits
    static constexpr int32_t kNoOrigin = -3;  // no valid fix to place the origin by

    static constexpr int32_t kPointsPerSegment = 8;
    // The most segments of one route: ids travel as 15 bits, and the first id above the
    // segments' (32767 at most) is the first secondary id.
    static constexpr int32_t kMaxSegments = 32766;
    // Route metres are unsigned 24-bit values: the origin lies this far south-west of a track.
    static constexpr int32_t kMarginMicrodegrees = 2000;
    // The speed behind the remaining times (seconds): 10 m/s.
    static constexpr int32_t kNominalSpeedMs = 10;
    // Depth of the tile quadtree through which the route's segments are found by area.
    static constexpr int32_t kTileLevels = 10;

    // Where a piece lies on the whole track.
    struct Piece {
        int64_t firstSegment = 0;   // the piece's first segment on the track, from 0
        int64_t trackSegments = 0;  // segments of the whole track
        int64_t trackLength = 0;    // metres
        int64_t remaining = 0;      // metres from the piece's start to the track's end
    };

    // The segment of the track that holds route point n of it (from 0): a point where two
    // segments meet belongs to the first; the last segment when n lies past the track.
    static int64_t segmentOfPoint(int64_t point, int64_t trackSegments);
    // The first route point of segment n of a track.
    static int64_t firstPointOf(int64_t segment) { return segment * (kPointsPerSegment - 1); }
    // Segments of a track of route points.
    static int64_t segmentsOf(int64_t points) {
        return points < 2 ? 0 : (points - 2) / (kPointsPerSegment - 1) + 1;
    }
    // The route's origin for a track whose positions lie at or north-east of (minLatitude,
    // minLongitude): kMarginMicrodegrees south-west of it.
    static void originFor(int32_t minLatitude, int32_t minLongitude, int32_t& latitude,
                          int32_t& longitude);
    static bool hasPosition(const GpsFix& fix);

    // The route along points, with its origin at (latitude, longitude) and that longitude as
    // its meridian. Repeated points are dropped; pieces longer than one record step are cut.
    [[nodiscard]] static int32_t alongPoints(std::span<const Point> points, int32_t originLatitude,
                                             int32_t originLongitude,
                                             RouteRecordWriter::Route& out);
    // The route of one piece of a track: track holds the route points (already cut, see
    // TrackCutter) from the start of the piece's first segment to the end of its last. The
    // piece starts the route; it ends it only when it holds the track's last segment, and
    // otherwise its last segment leads on (to an id past the piece's, not sent).
    [[nodiscard]] static int32_t alongPiece(std::span<const Point> track, const Piece& piece,
                                            int32_t originLatitude, int32_t originLongitude,
                                            RouteRecordWriter::Route& out);
    // The route along the valid fixes of a capture, and those fixes' points in its metres.
    [[nodiscard]] static int32_t alongFixes(std::span<const GpsFix> fixes,
                                            RouteRecordWriter::Route& out,
                                            std::vector<Point>& points);
    // The same, reading the capture's fixes one by one from where the reader stands; only
    // their positions are kept.
    [[nodiscard]] static int32_t alongCapture(CaptureReader& capture, RouteRecordWriter::Route& out,
                                              std::vector<Point>& points);

private:
    // A valid fix's position: millionths of a degree.
    struct Position {
        int32_t latitude = 0;
        int32_t longitude = 0;
    };
    static int32_t alongPositions(std::vector<Position> positions, RouteRecordWriter::Route& out,
                                  std::vector<Point>& points);
};

}  // namespace kelvor
