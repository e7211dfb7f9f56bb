#pragma once
// Where a road label goes along a segment shape and which way it runs there: a walk of a
// distance along the polyline, and the direction of the road within a radius of its start.
// Integer maths only; directions as cosine and sine in hundredths.

#include <array>
#include <cstdint>

namespace kelvor {

class SegmentShape;

class LabelPlacement {
public:
    // The walk stopped short: at the end of the shape, or at a bend within the radius.
    static constexpr int32_t kStoppedShort = 0x10000000;
    // Added to kStoppedShort: the road bends within half the radius.
    static constexpr int32_t kWithinHalfRadius = 0x20000000;

    LabelPlacement() { reset(); }

    void reset();
    // Takes the walk's result, the caller's words, the text slot and the direction; the point
    // range is left unset.
    void assign(const LabelPlacement& other);
    void setPointRange(int32_t first, int32_t last) {
        firstPoint = first;
        lastPoint = last;
    }

    // Walks `distance` along the shape from its first point (from its last when walkDirection
    // is negative) and stops on the piece where the distance runs out, or at the end of the
    // last piece. remainingLength becomes length minus the distance walked.
    void placeAlongShape(int32_t distance, int32_t length, int32_t walkDirection,
                         const SegmentShape& shape);
    // The direction from the shape's start (in the walk direction) to where it leaves the
    // circle of the radius around it.
    void directionNear(int32_t radius, int32_t walkDirection, const SegmentShape& shape);

    int32_t walkDirection = 0;
    int32_t piecesPassed = 0;
    int32_t intoPiece = 0;
    int32_t remainingLength = -1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t flags = 0;
    int32_t firstPoint = -1;
    int32_t lastPoint = -1;
    std::array<int32_t, 4> callerWords{};
    std::array<int32_t, 4> moreCallerWords{};
    int32_t textIndex = -1;
    int32_t cos100 = 0;
    int32_t sin100 = 0;

private:
    void setDirection(int64_t dx, int64_t dy, int64_t length);
};

}  // namespace kelvor
