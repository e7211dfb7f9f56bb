#pragma once
// Measures one route segment in route units: the drop in remaining distance to the route's next
// segment where the route data gives both, else the length of the segment's polyline. It keeps
// its own scratch record and shape, so measuring allocates nothing.

#include <cstdint>

#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"

namespace kelvor {

class RouteData;

class SegmentLength {
public:
    // Neither the remaining distances nor the segment's shape are known.
    static constexpr int32_t kUnknown = -1;

    SegmentLength() = default;
    SegmentLength(const SegmentLength&) = delete;
    SegmentLength& operator=(const SegmentLength&) = delete;

    // The length of the segment that `segment` describes, or kUnknown. The remaining distances
    // count only when the segment continues, is not one of the route's end segments, and the
    // following segment can be filled and carries a remaining distance of its own that is
    // smaller: a missing one (-1) would otherwise pass for a distance.
    int32_t measure(const RouteData& graph, const SegmentRecord& segment);

private:
    SegmentRecord following_;
    SegmentShape shape_;
};

}  // namespace kelvor
