/*
 * Prefers subtracting remaining distances and reads the shape only when that fails; each call may
 * overwrite both scratch members.
 */
#include "guidance/SegmentLength.h"

#include "guidance/Polyline.h"
#include "guidance/RouteData.h"

namespace kelvor {

int32_t SegmentLength::measure(const RouteData& graph, const SegmentRecord& segment) {
    if (segment.continues != 0 && !graph.isEndId(segment.travelId) &&
        graph.fillSegment(segment.nextSegment, following_) == RouteData::kFound &&
        following_.remainingDistance >= 0 &&
        segment.remainingDistance > following_.remainingDistance) {
        // With 1200 left here and 900 left at the next segment, this one measures 300.
        return segment.remainingDistance - following_.remainingDistance;
    }
    if (graph.fillShape(segment.travelId, shape_) != RouteData::kFound) {
        return kUnknown;
    }
    return Polyline::length(&shape_);
}

}  // namespace kelvor
