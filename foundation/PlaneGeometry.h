#pragma once
// Geometry of plain points in local metres (x east, y north): distances, distances to
// a segment, headings in whole degrees (0 = north, clockwise) and walking a point list.

#include <cstdint>
#include <limits>

namespace kelvor {

// What polylineIndexAtDistance answers for a list without points. It is negative, like
// the "list too short" answers, but must not be negated into a length.
inline constexpr int32_t kNoPolylineIndex = std::numeric_limits<int32_t>::min();

// dx^2 + dy^2; saturates at the largest int64 for points further apart than any map.
[[nodiscard]] int64_t squaredDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The rounded distance in metres; saturates at the largest int32.
[[nodiscard]] int32_t distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Squared distance from P to the nearest point of segment AB (truncated).
[[nodiscard]] int64_t squaredDistanceToSegment(int32_t px, int32_t py, int32_t ax, int32_t ay,
                                               int32_t bx, int32_t by);

// Distance from A to the foot of P's perpendicular on AB, clamped to 0 ... |AB| (rounded).
[[nodiscard]] int32_t distanceAlongSegment(int32_t px, int32_t py, int32_t ax, int32_t ay,
                                           int32_t bx, int32_t by);

// Heading 0 ... 359 from point 1 to point 2; 90 for equal points.
[[nodiscard]] int32_t headingBetween(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The smaller angle 0 ... 180 between two headings.
[[nodiscard]] int32_t angleDelta(int32_t a, int32_t b);

// The clockwise turn 0 ... 359 from heading a to heading b.
[[nodiscard]] int32_t clockwiseAngle(int32_t a, int32_t b);

// Clockwise turn 0 ... 359 from the heading of segment 1 (point 1 to point 2) to that of
// segment 2 (point 3 to point 4): 0 straight on, 180 a reversal, below 180 to the right.
[[nodiscard]] int32_t turnAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                                int32_t y3, int32_t x4, int32_t y4);

// Walks count points from the first (forward) or the last one and answers the index of
// the first point at which the walked length exceeds distanceM, or the far end when it
// equals the whole length. When the list is shorter it answers minus its length. A
// single point answers 0; no points answer kNoPolylineIndex.
[[nodiscard]] int32_t polylineIndexAtDistance(const int32_t* xs, const int32_t* ys, int32_t count,
                                              int32_t distanceM, bool forward);

}  // namespace kelvor
