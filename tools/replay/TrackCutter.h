#pragma once
// Turns a track's points, one at a time, into the points of a route along it: a point that
// repeats the last one is dropped, and a piece longer than one record step (127 m on either
// axis) is cut into equal steps. The whole route and the route laid a window at a time cut the
// track alike, so both find each point at the same place on it.

#include <cstdint>
#include <vector>

#include "tools/routecodec/RouteRecordWriter.h"

namespace kelvor {

class TrackCutter {
public:
    using Point = RouteRecordWriter::Point;

    // The largest step between two points of a segment record, per axis.
    static constexpr int32_t kMaxStep = 127;
    static constexpr int32_t kMaxCoordinate = 0xffffff;

    // Appends to out (when given) the route points that p adds: none for a repeat. False, and
    // nothing added, for a point outside the route's unsigned 24-bit metres.
    [[nodiscard]] bool add(Point p, std::vector<Point>* out);
    // Route points made so far.
    int64_t count() const { return count_; }

private:
    Point last_;
    int64_t count_ = 0;
};

}  // namespace kelvor
