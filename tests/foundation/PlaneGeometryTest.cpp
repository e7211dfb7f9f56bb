/*
 * Compares integer plane geometry, from distances and headings to positions along a polyline, with
 * worked tables and with the same results computed in double. Coordinates run to 100 km and in
 * places to the ends of int32_t, because squares and products outgrow their types long before the
 * coordinates do. The expected rounding differs by function: distances go to the nearest whole
 * number, squared distances to a segment are truncated, and headings are truncated towards the
 * north or south axis.
 */
#include "foundation/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace kelvor {
namespace {

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

struct Segment {
    int32_t x1, y1, x2, y2;
};

TEST(PlaneGeometryTest, DistancesMatchLibm) {
    const Segment cases[] = {
        {0, 0, 3, 4},      {-5, -5, 5, 5},        {10, 10, 10, 10},
        {0, 0, 30000, 0},  {0, 0, 21213, 21213},  {-15000, 7000, 14000, -1234},
        {0, 0, 100000, 0}, {-70711, 0, 0, 70711}, {123456, -98765, 23456, 1235},
    };
    for (const Segment& s : cases) {
        const double dx = static_cast<double>(s.x2) - s.x1;
        const double dy = static_cast<double>(s.y2) - s.y1;
        const auto expectedSquare = static_cast<int64_t>(dx * dx + dy * dy);
        const int64_t expectedDistance = std::llround(std::hypot(dx, dy));
        EXPECT_EQ(squaredDistance(s.x1, s.y1, s.x2, s.y2), expectedSquare) << s.x2;
        if (expectedDistance <= kInt32Max) {
            EXPECT_EQ(distance(s.x1, s.y1, s.x2, s.y2), expectedDistance) << s.x2;
        }
    }
}

TEST(PlaneGeometryTest, DistancesSaturateBeyondTheirTypes) {
    // Both differences are 4294967295, and the sum of their squares, about 3.7e19, passes the
    // int64_t limit of about 9.2e18.
    EXPECT_EQ(squaredDistance(kInt32Min, kInt32Min, kInt32Max, kInt32Max), kInt64Max);
    EXPECT_EQ(distance(kInt32Min, kInt32Min, kInt32Max, kInt32Max), kInt32Max);
    EXPECT_EQ(distance(kInt32Min, 0, kInt32Max, 0), kInt32Max);
    // 2147483647 squared still fits, so the exact value is expected, and its root is kInt32Max
    // without any clamping.
    EXPECT_EQ(squaredDistance(0, 0, 0, -kInt32Max), 4611686014132420609);
    EXPECT_EQ(distance(0, 0, 0, -kInt32Max), kInt32Max);
}

TEST(PlaneGeometryTest, SquaredDistanceToSegment) {
    struct Case {
        int32_t px, py, ax, ay, bx, by;
        int64_t expected;
    };
    // In the fifth row the cross product is 3 and the squared length 18, so 9 / 18 = 0.5 becomes
    // 0. In the row with 4356000000 the cross product is -6600000000; its square, about 4.4e19,
    // fits no 64-bit integer, so squaring first and dividing afterwards needs more than 64 bits.
    const Case cases[] = {
        {5, 5, 0, 0, 10, 0, 25},    // beside the middle
        {-3, 4, 0, 0, 10, 0, 25},   // before A: to A
        {13, -4, 0, 0, 10, 0, 25},  // beyond B: to B
        {3, 4, 2, 2, 2, 2, 5},      // A = B
        {1, 2, 0, 0, 3, 3, 0},      // 1/2 truncated
        {0, 10, 10, 0, 0, 0, 100},  // foot exactly on B
        // 100 km segment, point 40 km to its side: far past the reach of 32-bit products.
        {50000, 40000, 0, 0, 100000, 0, 1600000000},
        {60000, -30000, 0, 0, 60000, 80000, 4356000000},
        {-30000, 0, 0, 0, 60000, 80000, 900000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(squaredDistanceToSegment(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.expected)
            << c.px << "," << c.py;
    }
}

TEST(PlaneGeometryTest, SquaredDistanceToLongSegmentsMatchesLibm) {
    // Points 30 km and 100 km away from segments of those lengths.
    const Segment segments[] = {
        {0, 0, 30000, 0}, {-20000, 5000, 60000, 65000}, {0, 0, 70000, -70000}};
    const int32_t points[][2] = {{15000, 30000}, {12345, -29876}, {40000, 100000}, {-100000, 3}};
    for (const Segment& s : segments) {
        for (const auto& p : points) {
            const double abx = static_cast<double>(s.x2) - s.x1;
            const double aby = static_cast<double>(s.y2) - s.y1;
            // Position of the perpendicular's foot as a share of the segment, 0 at its start and 1
            // at its end. The clamp below moves a foot outside the segment to the nearer end
            // point.
            const double t = ((p[0] - s.x1) * abx + (p[1] - s.y1) * aby) / (abx * abx + aby * aby);
            const double along = std::clamp(t, 0.0, 1.0);
            const double dx = s.x1 + along * abx - p[0];
            const double dy = s.y1 + along * aby - p[1];
            const double expected = dx * dx + dy * dy;
            // The perpendicular case divides with truncation.
            EXPECT_NEAR(
                static_cast<double>(squaredDistanceToSegment(p[0], p[1], s.x1, s.y1, s.x2, s.y2)),
                expected, 1.0)
                << p[0] << "," << p[1];
        }
    }
}

TEST(PlaneGeometryTest, DistanceAlongSegment) {
    struct Case {
        int32_t px, py, ax, ay, bx, by;
        int32_t expected;
    };
    // The result is the dot product over the rounded length, rounded again: for 2, 0 against 3, 3
    // that is 6 / 4 = 1.5 and so 2. In the last row A is 60000, 80000, which gives 4200000000 /
    // 100000 = 42000.
    const Case cases[] = {
        {4, 9, 0, 0, 10, 0, 4},     // foot inside
        {-4, 9, 0, 0, 10, 0, 0},    // before A
        {25, -3, 0, 0, 10, 0, 10},  // beyond B: the whole length
        {25, 0, 0, 0, 7, 7, 10},    // beyond B: the length rounded (9.9)
        {5, 5, 3, 3, 3, 3, 0},      // A = B
        {2, 0, 0, 0, 3, 3, 2},      // 6 over the rounded length 4
        // 100 km segments: the products run past 32 bits.
        {50000, 40000, 0, 0, 100000, 0, 50000},
        {99999, -70000, 0, 0, 100000, 0, 99999},
        {60000, 0, 0, 0, 60000, 80000, 36000},
        {-10000, 120000, 0, 0, 60000, 80000, 90000},
        {30000, 50000, 60000, 80000, 0, 0, 42000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(distanceAlongSegment(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.expected)
            << c.px << "," << c.py;
    }
}

// Whole degrees from the north or south axis towards the point, truncated towards that
// axis, then turned into a heading clockwise from north.
int32_t libmHeading(int64_t dx, int64_t dy) {
    // Handled first because the ratio below would divide by zero. Equal points land here too and
    // get 90.
    if (dy == 0) {
        return dx < 0 ? 270 : 90;
    }
    const double fromAxis =
        std::atan(std::fabs(static_cast<double>(dx)) / std::fabs(static_cast<double>(dy))) * 180.0 /
        std::numbers::pi;
    const auto k = static_cast<int32_t>(std::floor(fromAxis));
    if (dy > 0) {
        // Truncation goes towards the axis, not downwards: 350.4 degrees lies 9.6 from north, so k
        // is 9 and the heading 351. The remainder turns 360 into 0 when k is 0.
        return dx >= 0 ? k : (360 - k) % 360;
    }
    return dx >= 0 ? 180 - k : 180 + k;
}

TEST(PlaneGeometryTest, HeadingBetweenCompassPoints) {
    struct Case {
        int32_t x2, y2, heading;
    };
    // The row with 100000, 1 differs from libmHeading, which gives 89 there because the true angle
    // is just under 90.
    const Case cases[] = {
        {0, 10, 0},
        {10, 0, 90},
        {0, -10, 180},
        {-10, 0, 270},
        {-10, 10, 315},
        {10, 10, 45},
        {10, -10, 135},
        {-10, -10, 225},
        {0, 0, 90},
        // Steeper than the tangent table: the ratio is held at its end.
        {100000, 1, 90},
        {-100000, 1, 270},
        {100000, -1, 90},
        {-100000, -1, 270},
        {kInt32Max, 1, 90},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(headingBetween(0, 0, c.x2, c.y2), c.heading) << c.x2 << "," << c.y2;
    }
}

TEST(PlaneGeometryTest, HeadingBetweenFarPointsMatchesLibm) {
    for (const double radius : {30000.0, 100000.0}) {
        // These steps never fall on a whole degree; the nearest they come is 0.03, as at 14.97.
        // Rounding the coordinates to whole units therefore can't change the truncated result.
        for (double degrees = 0.37; degrees < 360.0; degrees += 7.3) {
            const double radians = degrees * std::numbers::pi / 180.0;
            const auto dx = static_cast<int32_t>(std::lround(radius * std::sin(radians)));
            const auto dy = static_cast<int32_t>(std::lround(radius * std::cos(radians)));
            const int32_t x1 = -4321;
            const int32_t y1 = 1234;
            EXPECT_EQ(headingBetween(x1, y1, x1 + dx, y1 + dy), libmHeading(dx, dy))
                << radius << " m at " << degrees;
        }
    }
}

TEST(PlaneGeometryTest, AngleDeltaAndClockwiseAngle) {
    struct Case {
        int32_t a, b, delta, clockwise;
    };
    // clockwise is b - a brought into 0 ... 359, and delta is the smaller of that and 360 minus
    // it, so 0 to 181 gives 181 and 179. In the last row b - a is 4294967295, too large for
    // int32_t, and modulo 360 it leaves 255.
    const Case cases[] = {
        {350, 10, 20, 20},
        {10, 350, 20, 340},
        {0, 180, 180, 180},
        {0, 181, 179, 181},
        {181, 0, 179, 179},
        {90, 90, 0, 0},
        {359, 0, 1, 1},
        {0, 359, 1, 359},
        // Headings outside 0 ... 359 count modulo a full turn.
        {10, 400, 30, 30},
        {-10, 10, 20, 20},
        {720, 90, 90, 90},
        {kInt32Min, kInt32Max, 105, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(angleDelta(c.a, c.b), c.delta) << c.a << " " << c.b;
        EXPECT_EQ(clockwiseAngle(c.a, c.b), c.clockwise) << c.a << " " << c.b;
    }
}

TEST(PlaneGeometryTest, TurnAngleBetweenSegments) {
    struct Case {
        Segment in, out;
        int32_t angle;
    };
    // The angle is the clockwise turn from the first heading to the second. In the fifth row that
    // is from 90 to 45, so 45 - 90 + 360 = 315.
    const Case cases[] = {
        {{0, 0, 0, 10}, {0, 10, 0, 20}, 0},      // straight on
        {{0, 0, 0, 10}, {0, 10, 10, 10}, 90},    // right
        {{0, 0, 0, 10}, {0, 10, -10, 10}, 270},  // left
        {{0, 0, 0, 10}, {0, 10, 0, 0}, 180},     // reversal
        {{0, 0, 10, 0}, {10, 0, 20, 10}, 315},   // east, then half left
        {{0, 0, -30000, 0}, {-30000, 0, -30000, 100000}, 90},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            turnAngle(c.in.x1, c.in.y1, c.in.x2, c.in.y2, c.out.x1, c.out.y1, c.out.x2, c.out.y2),
            c.angle);
    }
}

TEST(PlaneGeometryTest, PolylineIndexAtDistance) {
    // Pieces of 100, 150 and 200 m.
    const int32_t xs[] = {0, 100, 250, 250};
    const int32_t ys[] = {0, 0, 0, 200};
    struct Case {
        int32_t distance;
        bool forward;
        int32_t expected;
    };
    // The answer is the index of the point at the far end of the piece reached, seen in the
    // direction of travel. Forward, 100 lies on a joint and counts for the next piece, while 450
    // is the very end and stays at 3; backward, 200 gives 1. Past the end comes the negated total
    // length, and a negative distance acts like 0.
    const Case cases[] = {
        {0, true, 1},    {99, true, 1},     {100, true, 2},  {249, true, 2},     {250, true, 3},
        {450, true, 3},  {451, true, -450}, {-5, true, 1},   {0, false, 2},      {199, false, 2},
        {200, false, 1}, {350, false, 0},   {450, false, 0}, {451, false, -450}, {-1, false, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(polylineIndexAtDistance(xs, ys, 4, c.distance, c.forward), c.expected)
            << c.distance << (c.forward ? " forward" : " backward");
    }
}

TEST(PlaneGeometryTest, PolylineIndexAtDistanceStaysInsideShortLists) {
    // With one point there is no piece to walk along, so the answer is index 0 even for 1000. A
    // count of zero or less, or null arrays, give kNoPolylineIndex.
    const int32_t one[] = {7};
    for (const bool forward : {true, false}) {
        for (const int32_t d : {-1, 0, 1, 1000}) {
            EXPECT_EQ(polylineIndexAtDistance(one, one, 1, d, forward), 0) << d;
            EXPECT_EQ(polylineIndexAtDistance(one, one, 0, d, forward), kNoPolylineIndex) << d;
            EXPECT_EQ(polylineIndexAtDistance(one, one, -3, d, forward), kNoPolylineIndex) << d;
            EXPECT_EQ(polylineIndexAtDistance(nullptr, nullptr, 2, d, forward), kNoPolylineIndex)
                << d;
        }
    }
}

TEST(PlaneGeometryTest, PolylineIndexAtDistanceOverLongPieces) {
    // Two 100 km pieces and one 30 km piece.
    const int32_t xs[] = {0, 60000, 60000, 90000};
    const int32_t ys[] = {0, 80000, -20000, -20000};
    // 150000 lies half-way along the second piece, which ends at point 2. Backward the 30 km piece
    // comes first, so 20000 stays within it and also gives point 2.
    EXPECT_EQ(polylineIndexAtDistance(xs, ys, 4, 150000, true), 2);
    EXPECT_EQ(polylineIndexAtDistance(xs, ys, 4, 20000, false), 2);
    EXPECT_EQ(polylineIndexAtDistance(xs, ys, 4, 230000, false), 0);
    EXPECT_EQ(polylineIndexAtDistance(xs, ys, 4, 230001, true), -230000);
}

}  // namespace
}  // namespace kelvor
