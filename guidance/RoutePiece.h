#pragma once
// Where the vehicle is on the route as the guidance engine is asked about it: the kind of the
// match, the route segment and the distance driven into it.

#include <cstdint>

#include "guidance/TrackerStatus.h"

namespace kelvor {

struct RoutePiece {
    // Kinds the guidance engine answers for: on a route segment, or carried on along one; kNone
    // for a position that is not on the route.
    enum class Kind : int32_t { kNone, kOnSegment, kCarriedOn };
    using enum Kind;

    // The piece that a tracker verdict names: its matched segment and the distance into it,
    // of kind kOnSegment on the route, kCarriedOn when carried on without a fix, kNone (segment
    // and distance 0) for every other verdict.
    [[nodiscard]] static RoutePiece fromStatus(const TrackerStatus& status);
    [[nodiscard]] static Kind kindFor(TrackerStatus::Kind status);

    Kind kind = kNone;
    int32_t segmentId = 0;
    int32_t distanceM = 0;  // into the segment, in its direction of travel

    bool operator==(const RoutePiece& other) const = default;
};

}  // namespace kelvor
