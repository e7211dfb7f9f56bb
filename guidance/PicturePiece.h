#pragma once
// One segment of a maneuver picture: which part of the segment the picture shows, where the
// arrow starts and ends on it, and where the route's start or end point lies in it.

#include <cstdint>

namespace kelvor {

struct PicturePiece {
    static constexpr int32_t kRouteRole = 3;
    static constexpr int32_t kRingRole = 2;
    static constexpr int32_t kArrowStart = 3;
    static constexpr int32_t kArrowEnd = 2;
    static constexpr int32_t kArrowEndAtRouteEnd = 1;

    int32_t segmentId = 0;    // signed travel id; 0 unset
    int32_t role = -1;        // kRouteRole or kRingRole
    int16_t fromOffset = -1;  // where the picture starts inside the segment; -1 from its start
    int16_t toOffset = -1;    // where it ends; -1 at the segment's end
    int32_t startMarkerOffset = -1;
    int32_t startMarkerKind = -1;
    int32_t endMarkerOffset = -1;
    int32_t endMarkerKind = -1;
    int16_t reserved = -1;
    int16_t routeEndOffset = -1;  // offset of the route's start or end point on an end segment
    int32_t extra = 0;
};

}  // namespace kelvor
