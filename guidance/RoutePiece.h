#pragma once
// Where the vehicle is on the route as the guidance engine is asked about it: the kind of the
// match, the route segment and the distance driven into it.

#include <cstdint>

namespace kelvor {

struct RoutePiece {
    // Kinds the guidance engine answers for: on a route segment, or carried on along one.
    static constexpr int32_t kOnSegment = 1;
    static constexpr int32_t kCarriedOn = 4;

    int32_t kind = 0;
    int32_t segmentId = 0;
    int32_t distance = 0;  // into the segment, in its direction of travel
};

}  // namespace kelvor
