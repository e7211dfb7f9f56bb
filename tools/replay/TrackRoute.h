#pragma once
// A route that runs along a given track: the track's points (metres east and north of the
// route's origin) cut into a chain of segments 1, 2, ... that each lead to the next, with the
// remaining distance and time of each, ready for RouteRecordWriter. A capture replays on the
// route of its own track; a synthetic drive on the route of its path.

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
    // Route metres are unsigned 24-bit values: the origin lies this far south-west of a track.
    static constexpr int32_t kMarginMicrodegrees = 2000;
    // The speed behind the remaining times (seconds): 10 m/s.
    static constexpr int32_t kNominalSpeedMs = 10;
    // Depth of the tile quadtree through which the route's segments are found by area.
    static constexpr int32_t kTileLevels = 10;

    // The route along points, with its origin at (latitude, longitude) and that longitude as
    // its meridian. Repeated points are dropped; pieces longer than one record step are cut.
    [[nodiscard]] static int32_t alongPoints(std::span<const Point> points, int32_t originLatitude,
                                             int32_t originLongitude,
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
    static bool hasPosition(const GpsFix& fix);
    static int32_t alongPositions(std::vector<Position> positions, RouteRecordWriter::Route& out,
                                  std::vector<Point>& points);
};

}  // namespace kelvor
