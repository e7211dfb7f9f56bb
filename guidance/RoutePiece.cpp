/*
 * Narrows a tracker verdict to a route position; fromStatus copies segment and distance only when
 * kindFor yields a kind other than kNone.
 */
#include "guidance/RoutePiece.h"

namespace kelvor {

RoutePiece::Kind RoutePiece::kindFor(TrackerStatus::Kind status) {
    switch (status) {
        case TrackerStatus::kOnRoute:
            return kOnSegment;
        case TrackerStatus::kCarriedOn:
            return kCarriedOn;
        // With no default label, a compiler's switch warning can point here when a status is
        // added.
        case TrackerStatus::kNone:
        case TrackerStatus::kNearRoute:
        case TrackerStatus::kOffRoute:
        case TrackerStatus::kLost:
        case TrackerStatus::kNoFix:
        case TrackerStatus::kNoRoute:
            break;
    }
    return kNone;
}

RoutePiece RoutePiece::fromStatus(const TrackerStatus& status) {
    const Kind kind = kindFor(status.status);
    // Drops the status's own fields, such as the distanceIn of -1 from an unmatched fix, so all
    // kNone pieces compare equal.
    if (kind == kNone) {
        return {};
    }
    return {kind, status.segmentId, status.distanceIn};
}

}  // namespace kelvor
