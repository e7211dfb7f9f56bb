/*
 * Checks the clipping of one segment at a time against hand-worked values and against an
 * independent clip in doubles. A case gets a fresh clipper with its bounds and scale set before
 * the two points go in, since the points are scaled and flipped with them. It then asks for the
 * outcode, the clipped segment or a cut at a distance, and reads the resulting ends from the
 * clipper. Coordinates in the case tables are half pixels with y growing downwards.
 */
#include "navigation/render/SegmentClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// A 100 x 150 view: bounds 0..198 x 0..298 in half pixels, H = 300; 3D with far and near
// half-widths of 80 and 40 pixels.
constexpr int32_t kMaxX = 198;
constexpr int32_t kMaxY = 298;
constexpr int32_t kHeight = 300;
constexpr int32_t kFar = 80;
constexpr int32_t kNear = 40;
constexpr int32_t kPen = 8;

struct HalfPoint {
    double x;
    double y;
};

SegmentClipper makeClipper(bool threeD) {
    SegmentClipper c;
    c.setBounds(0, kMaxX, 0, kMaxY, kHeight);
    c.setScale(1024);
    c.setPen(kPen);
    c.setTrapezoid(kFar, kNear, threeD ? 1 : 0);
    return c;
}

// At scale 1024 a point (x, y) of the view's doubled map units is the half pixel (x, H - y):
// the test gives screen half pixels.
void segment(SegmentClipper& c, HalfPoint a, HalfPoint b) {
    // The flip undoes the clipper's own: screen row 10 goes in as 290 and comes back as 300 - 290
    // = 10. The point given with false becomes the start, the one with true the end.
    c.setPoint(static_cast<int32_t>(a.x), static_cast<int32_t>(kHeight - a.y), false);
    c.setPoint(static_cast<int32_t>(b.x), static_cast<int32_t>(kHeight - b.y), true);
}

TEST(SegmentClipperTest, OutcodeSaysWhereEitherEndLies) {
    struct Case {
        const char* what;
        bool threeD;
        HalfPoint a;
        HalfPoint b;
        int32_t code;
    };
    // The bits of both ends are joined, so a start left and above with an end on the right gives
    // three bits. The bounds are inclusive: 198 and 298 give no bit, 199 and 299 do. The pen's
    // margin plays no part here, as -1 already counts as left.
    const std::vector<Case> cases = {
        {"inside", false, {10, 10}, {150, 200}, 0},
        {"one end left", false, {-1, 10}, {150, 200}, SegmentClipper::kLeft},
        {"one end right", false, {10, 10}, {199, 200}, SegmentClipper::kRight},
        {"one end above", false, {10, -1}, {150, 200}, SegmentClipper::kAbove},
        {"one end below", false, {10, 10}, {150, 299}, SegmentClipper::kBelow},
        {"left above and right",
         false,
         {-5, -5},
         {300, 100},
         SegmentClipper::kLeft | SegmentClipper::kAbove | SegmentClipper::kRight},
        {"on the edges", false, {0, 0}, {198, 298}, 0},
        // 3D: the top lies at H / 3 = 100; at the bottom row the half-width is the near one (80
        // half pixels about column 99), and it grows upwards.
        {"3D above the lowered top", true, {99, 99}, {99, 200}, SegmentClipper::kAbove},
        {"3D inside the trapezoid", true, {99, 100}, {99, 298}, 0},
        {"3D left of the near edge", true, {10, 290}, {99, 200}, SegmentClipper::kLeft},
        {"3D right of the near edge", true, {99, 200}, {190, 290}, SegmentClipper::kRight},
        {"3D wider at the top", true, {-50, 110}, {250, 110}, 0},
    };
    for (const Case& c : cases) {
        SegmentClipper clipper = makeClipper(c.threeD);
        segment(clipper, c.a, c.b);
        EXPECT_EQ(clipper.outcode(), c.code) << c.what;
    }
}

// The clip in doubles: the widened view as a predicate, and the first and last of many samples
// along the segment that lie in it.
bool insideWidened(bool threeD, double x, double y) {
    // Half the pen plus two: 8 / 2 + 2 = 6, so the flat view accepts columns -6..204 and rows
    // -6..304.
    const double m = kPen / 2 + 2;
    if (!threeD) {
        return x >= -m && x <= kMaxX + m && y >= -m && y <= kMaxY + m;
    }
    const double centre = kMaxX / 2.0;
    const double slope = (2.0 * kFar - 2.0 * kNear) * 2048 / kHeight;
    // The half-width grows by about 0.53 per row upwards. At row 300 it is 80 + 6 = 86, at row 150
    // it is 86 + 80 = 166.
    const double half = 2.0 * kNear + m + (kHeight - y) * slope / 1024;
    return y >= kHeight / 3 - m && y <= kMaxY + m && std::abs(x - centre) <= half;
}

// Both widened views are convex, so the samples inside form one unbroken run and its first and
// last members stand for the clipped ends, in the direction from a to b. Dividing i by the sample
// count makes the last sample fall on b itself. No sample inside means nothing is left of the
// segment.
std::optional<std::pair<HalfPoint, HalfPoint>> clipInDoubles(bool threeD, HalfPoint a,
                                                             HalfPoint b) {
    constexpr int kSamples = 40000;
    std::optional<HalfPoint> first;
    HalfPoint last{};
    for (int i = 0; i <= kSamples; ++i) {
        const double t = static_cast<double>(i) / kSamples;
        const HalfPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        if (insideWidened(threeD, p.x, p.y)) {
            if (!first) {
                first = p;
            }
            last = p;
        }
    }
    if (!first) {
        return std::nullopt;
    }
    return std::make_pair(*first, last);
}

TEST(SegmentClipperTest, ClipAgreesWithAClipInDoublesWithinHalfAPixel) {
    struct Case {
        const char* what;
        bool threeD;
        HalfPoint a;
        HalfPoint b;
    };
    // The segment across a corner has one end only left of the view and the other only above it.
    // The ends share no side, so it can be rejected only by working out where it passes.
    const std::vector<Case> cases = {
        {"inside", false, {20, 30}, {150, 250}},
        {"crossing the left side", false, {-100, 40}, {100, 80}},
        {"crossing the right side", false, {100, 40}, {400, 90}},
        {"crossing the top", false, {50, -300}, {80, 100}},
        {"crossing the bottom", false, {50, 100}, {120, 900}},
        {"through a corner", false, {-50, -60}, {250, 360}},
        {"through both sides", false, {-1000, 150}, {1000, 170}},
        {"wholly outside", false, {-100, -100}, {-20, 400}},
        {"wholly outside across a corner", false, {-60, 30}, {30, -60}},
        {"far outside and long", false, {-2000000, 150}, {3000000, 160}},
        {"3D inside", true, {99, 150}, {120, 290}},
        {"3D crossing the lowered top", true, {99, 20}, {99, 250}},
        {"3D crossing the slanted left side", true, {-200, 150}, {99, 200}},
        {"3D crossing the slanted right side", true, {99, 120}, {500, 140}},
        {"3D through both slanted sides", true, {-600, 200}, {800, 230}},
        {"3D beside the near edge", true, {0, 290}, {8, 260}},
        {"3D above the top", true, {-100, 10}, {300, 40}},
    };
    for (const Case& c : cases) {
        SegmentClipper clipper = makeClipper(c.threeD);
        segment(clipper, c.a, c.b);
        const int32_t result = clipper.clipSegment();
        const auto expected = clipInDoubles(c.threeD, c.a, c.b);
        // A nonzero result means that nothing is left to draw; the clipped ends are compared only
        // after a result of 0.
        if (!expected) {
            EXPECT_NE(result, 0) << c.what;
            continue;
        }
        ASSERT_EQ(result, 0) << c.what;
        const SegmentClipper::Point s = clipper.clippedStart();
        const SegmentClipper::Point e = clipper.clippedEnd();
        // One half pixel, plus the samples' own spacing on the long segments.
        const double length = std::hypot(c.b.x - c.a.x, c.b.y - c.a.y);
        // The far segment is 5000000 long, so its samples lie 125 apart and the tolerance is 126.
        // Its samples inside are at columns 0 and 125, while the widened view ends at -6 and 204.
        const double tolerance = 1.0 + length / 40000;
        EXPECT_NEAR(s.x, expected->first.x, tolerance) << c.what;
        EXPECT_NEAR(s.y, expected->first.y, tolerance) << c.what;
        EXPECT_NEAR(e.x, expected->second.x, tolerance) << c.what;
        EXPECT_NEAR(e.y, expected->second.y, tolerance) << c.what;
    }
}

TEST(SegmentClipperTest, PointAtDistanceCutsThePieceAtTheMark) {
    struct Case {
        const char* what;
        HalfPoint a;
        HalfPoint b;
        int32_t distance;  // map units: two half pixels each at scale 1024
        // True keeps the piece from the mark to the segment's end, false the piece from its start
        // to the mark.
        bool fromEnd;
        SegmentClipper::Point start;
        SegmentClipper::Point end;
        // The expected return value: 0 where the mark lies in the view, 1 for the mark at (-80,
        // 100), left of it.
        int32_t inside;
    };
    // A distance of 25 is 50 half pixels, so the mark on the segment from column 10 lies at 60. A
    // distance of 400 would be 800 half pixels on a segment of 100, and the mark stops at the end.
    const std::vector<Case> cases = {
        {"t below 1 gives the start", {10, 100}, {110, 100}, 0, false, {10, 100}, {10, 100}, 0},
        {"half way, the end part", {10, 100}, {110, 100}, 25, true, {60, 100}, {110, 100}, 0},
        {"half way, the start part", {10, 100}, {110, 100}, 25, false, {10, 100}, {60, 100}, 0},
        {"at the length gives the end", {10, 100}, {110, 100}, 50, true, {110, 100}, {110, 100}, 0},
        {"past the length gives the end",
         {10, 100},
         {110, 100},
         400,
         false,
         {10, 100},
         {110, 100},
         0},
        // A segment running upwards keeps the same meaning of the two ends.
        {"upwards, the start part", {40, 200}, {40, 100}, 10, false, {40, 200}, {40, 180}, 0},
        {"upwards, the end part", {40, 200}, {40, 100}, 10, true, {40, 180}, {40, 100}, 0},
        {"a point outside the view", {-100, 100}, {100, 100}, 10, true, {-80, 100}, {100, 100}, 1},
    };
    for (const Case& c : cases) {
        SegmentClipper clipper = makeClipper(false);
        segment(clipper, c.a, c.b);
        EXPECT_EQ(clipper.pointAtDistance(c.distance, 0, c.fromEnd), c.inside) << c.what;
        EXPECT_EQ(clipper.clippedStart(), c.start) << c.what;
        EXPECT_EQ(clipper.clippedEnd(), c.end) << c.what;
    }
}

TEST(SegmentClipperTest, ShortSegmentGivesItsStartOrItsEnd) {
    // Scale 512 halves the points: (0, 0) to (2, 1) in half pixels, squared length 5; one map
    // unit is one half pixel, inside the segment's rounded length of 2.
    for (const bool fromEnd : {true, false}) {
        SegmentClipper clipper;
        clipper.setBounds(-10, 10, -10, 10, 0);
        clipper.setScale(512);
        clipper.setPoint(0, 0, false);
        // Halved, the point is (2, -1); with a height of 0 the flip only changes the sign of y,
        // which gives (2, 1).
        clipper.setPoint(4, -2, true);
        ASSERT_EQ(clipper.end(), (SegmentClipper::Point{2, 1}));
        EXPECT_EQ(clipper.pointAtDistance(1, 0, fromEnd), 0);
        // The end that the cut would move must stay where it was: the start when the end part is
        // asked for, the end when the start part is. So a mark within so short a segment leaves it
        // whole.
        const SegmentClipper::Point expected = fromEnd ? clipper.start() : clipper.end();
        EXPECT_EQ(fromEnd ? clipper.clippedStart() : clipper.clippedEnd(), expected);
    }
}

}  // namespace
}  // namespace kelvor
