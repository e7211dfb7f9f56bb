#include "guidance/RoutePiece.h"

#include <gtest/gtest.h>

namespace kelvor {
namespace {

// The guidance engine is asked about the tracker's verdict only on the route: matched, or
// carried on without a fix. Every other verdict names no piece, whatever segment it holds.
TEST(RoutePieceTest, TheTrackerVerdictNamesAPieceOnlyOnTheRoute) {
    const struct {
        TrackerStatus::Kind status;
        RoutePiece::Kind kind;
    } cases[] = {
        {TrackerStatus::kNone, RoutePiece::kNone},
        {TrackerStatus::kOnRoute, RoutePiece::kOnSegment},
        {TrackerStatus::kNearRoute, RoutePiece::kNone},
        {TrackerStatus::kOffRoute, RoutePiece::kNone},
        {TrackerStatus::kCarriedOn, RoutePiece::kCarriedOn},
        {TrackerStatus::kLost, RoutePiece::kNone},
        {TrackerStatus::kNoFix, RoutePiece::kNone},
        {TrackerStatus::kNoRoute, RoutePiece::kNone},
    };
    for (const auto& c : cases) {
        TrackerStatus status;
        status.status = c.status;
        status.segmentId = -12;
        status.distanceIn = 345;
        const RoutePiece piece = RoutePiece::fromStatus(status);
        const int32_t number = static_cast<int32_t>(c.status);
        EXPECT_EQ(RoutePiece::kindFor(c.status), c.kind) << number;
        if (c.kind == RoutePiece::kNone) {
            EXPECT_EQ(piece, RoutePiece{}) << number;
        } else {
            EXPECT_EQ(piece, (RoutePiece{c.kind, -12, 345})) << number;
        }
    }
}

}  // namespace
}  // namespace kelvor
