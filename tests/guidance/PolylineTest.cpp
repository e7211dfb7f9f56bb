/*
 * Checks the geometry helpers that work on a shape's points: finding the point at a distance,
 * measuring a stretch, projecting a position onto the line, and turning and scaling a polyline in
 * place. The measuring functions take a direction flag, and the cases pair forward with backward
 * to show that counting then starts from the last point. Expected values are whole numbers on
 * axis-aligned lines, so they can be worked out by hand. Null, empty and one-point shapes are
 * covered because each function answers them in its own way.
 */
#include "guidance/Polyline.h"

#include <gtest/gtest.h>

#include <vector>

#include "guidance/SegmentShape.h"

namespace kelvor {
namespace {

struct P {
    int32_t x;
    int32_t y;
};

// A shape holding the points (its arrays larger than the point count, as reused shapes are).
class Shape : public SegmentShape {
public:
    explicit Shape(std::vector<P> points) {
        // Room has to be made before the points are written by index. The three spare places lie
        // beyond pointCount, so a function that ran to the end of the arrays would take in points
        // that do not belong to the shape.
        ensurePointCapacity(static_cast<int32_t>(points.size()) + 3);
        pointCount = static_cast<int32_t>(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            xs[i] = points[i].x;
            ys[i] = points[i].y;
        }
    }
};

// On the corner, 150 forward uses up the first piece (100) and goes 50 up the second, giving (100,
// 50); 150 backward comes down the second piece and 50 along the first, giving (50, 0). A distance
// past the end stops at the last point reached, so 150 on the 100 long line gives (100, 0).
TEST(PolylineTest, PointAtDistanceWalksFromEitherEnd) {
    const Shape line({{0, 0}, {100, 0}});
    const Shape corner({{0, 0}, {100, 0}, {100, 100}});
    const Shape far({{0, 0}, {100000, 0}});  // one piece longer than 32-bit squares measure
    struct Case {
        const SegmentShape* shape;
        bool forward;
        int32_t distance;
        int32_t x;
        int32_t y;
    };
    const Case cases[] = {
        {&line, true, 30, 30, 0},   {&line, false, 30, 70, 0},     {&line, true, 0, 0, 0},
        {&line, false, 0, 100, 0},  {&line, true, 100, 100, 0},    {&line, true, 150, 100, 0},
        {&line, false, 150, 0, 0},  {&corner, true, 150, 100, 50}, {&corner, false, 150, 50, 0},
        {&corner, true, 99, 99, 0}, {&far, true, 30000, 30000, 0},
    };
    for (const Case& c : cases) {
        Polyline::Point out{-7, -7};
        ASSERT_EQ(Polyline::pointAtDistance(out, c.shape, c.forward, c.distance), &out)
            << c.distance;
        EXPECT_EQ(out.x, c.x) << c.distance << (c.forward ? " forward" : " backward");
        EXPECT_EQ(out.y, c.y) << c.distance << (c.forward ? " forward" : " backward");
    }
    Polyline::Point out;
    // A negative distance, a missing shape and a shape with fewer than two points give nullptr
    // instead of a point, even at distance 0.
    EXPECT_EQ(Polyline::pointAtDistance(out, &line, true, -1), nullptr);
    EXPECT_EQ(Polyline::pointAtDistance(out, nullptr, true, 10), nullptr);
    const Shape single({{5, 5}});
    EXPECT_EQ(Polyline::pointAtDistance(out, &single, true, 0), nullptr);
}

TEST(PolylineTest, LengthBetweenCountsPointsFromEitherEnd) {
    const Shape square({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    struct Case {
        int32_t start;
        int32_t count;
        bool forward;
        int32_t length;
    };
    // The arguments are a start index and a number of points, not an end index. Points 1 to 3 span
    // two sides, 200; backward, index 0 is the last point, so {0, 2} is the top side, 100. One
    // point measures 0, while a count of 0 or a stretch past the fourth point, such as 2 + 3 = 5,
    // gives -1.
    const Case cases[] = {
        {0, 1, true, 0},    {0, 4, true, 300},  {1, 2, true, 100},  {1, 3, true, 200},
        {0, 2, false, 100}, {1, 3, false, 200}, {0, 4, false, 300}, {2, 3, true, -1},
        {2, 3, false, -1},  {4, 1, true, -1},   {-1, 1, true, -1},  {0, 0, true, -1},
        {0, 5, true, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Polyline::lengthBetween(&square, c.start, c.count, c.forward), c.length)
            << c.start << "," << c.count << (c.forward ? " forward" : " backward");
    }
    EXPECT_EQ(Polyline::lengthBetween(nullptr, 0, 1, true), -1);
    // The square is left open, so three sides count. A missing shape has length 0 here but gives
    // -1 from lengthBetween.
    EXPECT_EQ(Polyline::length(&square), 300);
    EXPECT_EQ(Polyline::length(nullptr), 0);
    const Shape empty({});
    EXPECT_EQ(Polyline::length(&empty), 0) << "no points, no length";
}

TEST(PolylineTest, DistanceAlongFindsTheNearestPieceAndItsFoot) {
    const Shape twoPieces({{0, 0}, {100, 0}, {200, 0}});
    struct Case {
        int32_t px;
        int32_t py;
        bool forward;
        Polyline::Foot foot;
    };
    // The foot stays on the line: (260, 5) lies past the end and lands on (200, 0). Backward only
    // the distance changes, not the foot: 200 - 150 = 50 for the first position.
    const Case cases[] = {
        {150, 20, true, {150, 0, 150}}, {150, 20, false, {150, 0, 50}},
        {50, -30, true, {50, 0, 50}},   {-40, 10, true, {0, 0, 0}},
        {260, 5, true, {200, 0, 200}},  {260, 5, false, {200, 0, 0}},
    };
    for (const Case& c : cases) {
        Polyline::Foot out;
        ASSERT_TRUE(Polyline::distanceAlong(c.px, c.py, &twoPieces, c.forward, out));
        EXPECT_EQ(out.x, c.foot.x) << c.px << "," << c.py;
        EXPECT_EQ(out.y, c.foot.y) << c.px << "," << c.py;
        EXPECT_EQ(out.distance, c.foot.distance)
            << c.px << "," << c.py << (c.forward ? " forward" : " backward");
    }
}

TEST(PolylineTest, ProjectionOnShortShapesAndMissingPieces) {
    Polyline::Foot out;
    // One point: that point, nothing along.
    const Shape single({{7, 9}});
    ASSERT_TRUE(Polyline::distanceAlong(100, 100, &single, true, out));
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.y, 9);
    EXPECT_EQ(out.distance, 0);
    // No points, no shape, or a piece the shape lacks: nothing.
    const Shape empty({});
    EXPECT_FALSE(Polyline::distanceAlong(1, 1, &empty, true, out));
    EXPECT_FALSE(Polyline::distanceAlong(1, 1, nullptr, true, out));
    const Shape line({{0, 0}, {100, 0}});
    // Piece i joins points i and i + 1, so a two-point line has piece 0 only.
    EXPECT_FALSE(Polyline::projectOnSegment(1, 1, &line, 1, true, out));
    EXPECT_FALSE(Polyline::projectOnSegment(1, 1, &line, -1, true, out));
    EXPECT_EQ(out.distance, 0);
    // A piece of no length: its point, with the distance walked to it.
    const Shape stop({{0, 0}, {10, 0}, {10, 0}, {20, 0}});
    // Piece 1 joins (10, 0) to itself; the distance of 10 is all of piece 0.
    ASSERT_TRUE(Polyline::projectOnSegment(10, 5, &stop, 1, true, out));
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.distance, 10);
}

TEST(PolylineTest, TransformTurnsAndScalesAsGiven) {
    Polyline line;
    line.xs = {10, 0};
    line.ys = {20, 0};
    line.pointCount = 1;
    // c = 1024 about (5, 5): every offset doubles, plus one unit of the rounding term.
    Polyline::transform(line, 5, 5, 1024, 0, 0, 0);
    // The expected values follow 2 * (centre - anchor + turned offset) + 1. Here the offset is (5,
    // 15) and the anchor (0, 0): 2 * (5 + 5) + 1 = 21 and 2 * (5 + 15) + 1 = 41.
    EXPECT_EQ(line.xs[0], 21);
    EXPECT_EQ(line.ys[0], 41);
    EXPECT_EQ(line.xs[1], 0) << "past the point count nothing moves";
    // A quarter turn: (dx, dy) = (5, 15) goes to (-15, 5), shifting down for negatives.
    line.xs[0] = 10;
    line.ys[0] = 20;
    Polyline::transform(line, 5, 5, 0, 1024, 0, 0);
    // With the turned offset (-15, 5): 2 * (5 - 15) + 1 = -19 and 2 * (5 + 5) + 1 = 21.
    EXPECT_EQ(line.xs[0], -19);
    EXPECT_EQ(line.ys[0], 21);
    // The anchor moves the result by twice its offset.
    line.xs[0] = 5;
    line.ys[0] = 5;
    Polyline::transform(line, 5, 5, 1024, 0, 105, -45);
    // The point sits on the centre, so only the anchor counts: 2 * (5 - 105) + 1 = -199 and 2 * (5
    // + 45) + 1 = 101.
    EXPECT_EQ(line.xs[0], -199);
    EXPECT_EQ(line.ys[0], 101);
}

}  // namespace
}  // namespace kelvor
