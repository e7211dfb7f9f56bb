/*
 * Checks where a label lands on a road's polyline and which way it points there. Small shapes with
 * round lengths are built from point lists, walked from either end, and the label's public results
 * compared with values worked out by hand. Directions are the cosine and sine times 100, so whole
 * numbers can be compared exactly.
 */
#include "guidance/LabelPlacement.h"

#include <gtest/gtest.h>

#include <vector>

#include "guidance/SegmentShape.h"

namespace kelvor {
namespace {

struct P {
    int32_t x;
    int32_t y;
};

class Shape : public SegmentShape {
public:
    explicit Shape(std::vector<P> points) {
        // Room is made before the loop writes through xs and ys, and pointCount then covers just
        // the given points, which may be none.
        ensurePointCapacity(static_cast<int32_t>(points.size()) + 2);
        pointCount = static_cast<int32_t>(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            xs[i] = points[i].x;
            ys[i] = points[i].y;
        }
    }
};

constexpr int32_t kShort = LabelPlacement::kStoppedShort;

TEST(LabelPlacementTest, PlaceAlongShapeWalksTheDistance) {
    const Shape line({{0, 0}, {100, 0}});
    const Shape corner({{0, 0}, {100, 0}, {100, 100}});
    const Shape slope({{0, 0}, {30, 40}});
    const Shape single({{7, 9}});
    const Shape empty({});
    struct Case {
        const char* what;
        const Shape* shape;
        int32_t distance;
        int32_t direction;
        // The count of whole pieces left behind, the distance into the piece reached, then the
        // position and direction there.
        int32_t passed, into, x, y, flags, cos100, sin100;
    };
    // On the corner, 150 forward uses up the first 100 and goes 50 into the second piece, giving
    // (100, 50). On the slope, 50 long, 10 along gives (6, 8) and direction 60, 80. Past the end
    // the walk is held at the last point, and that piece does not count as passed. Without a piece
    // to walk, the direction is 0, 100.
    const Case cases[] = {
        {"into the only piece", &line, 30, 1, 0, 30, 30, 0, 0, 100, 0},
        {"past the end stops at the end", &line, 150, 1, 0, 100, 100, 0, 0, 100, 0},
        {"backward past the end", &line, 150, -1, 0, 100, 0, 0, 0, -100, 0},
        {"no distance", &line, 0, 1, 0, 0, 0, 0, kShort, 100, 0},
        {"inside the first of two pieces", &corner, 50, 1, 0, 50, 50, 0, 0, 100, 0},
        {"on to the second piece", &corner, 150, 1, 1, 50, 100, 50, 0, 0, 100},
        {"backward into the second piece", &corner, 150, -1, 1, 50, 50, 0, 0, -100, 0},
        {"a slanted piece", &slope, 10, 1, 0, 10, 6, 8, 0, 60, 80},
        {"one point", &single, 10, 1, 0, 10, 7, 9, kShort, 0, 100},
        {"no points", &empty, 10, 1, 0, 10, 0, 0, kShort, 0, 100},
    };
    for (const Case& c : cases) {
        LabelPlacement label;
        // A range set beforehand shows that the placement clears it: firstPoint must read -1
        // afterwards.
        label.setPointRange(2, 3);
        label.placeAlongShape(c.distance, 200, c.direction, *c.shape);
        EXPECT_EQ(label.piecesPassed, c.passed) << c.what;
        EXPECT_EQ(label.intoPiece, c.into) << c.what;
        EXPECT_EQ(label.x, c.x) << c.what;
        EXPECT_EQ(label.y, c.y) << c.what;
        EXPECT_EQ(label.flags, c.flags) << c.what;
        EXPECT_EQ(label.cos100, c.cos100) << c.what;
        EXPECT_EQ(label.sin100, c.sin100) << c.what;
        EXPECT_EQ(label.walkDirection, c.direction) << c.what;
        // The remainder comes from the length passed in, not from the shape: 150 of 200 leaves 50
        // even where the line is just 100 long.
        EXPECT_EQ(label.remainingLength, 200 - c.distance) << c.what;
        EXPECT_EQ(label.firstPoint, -1) << c.what;
    }
}

TEST(LabelPlacementTest, DirectionNearTheStart) {
    // Out 45 and back: the road leaves the circle of 100 on the far side, within half of it.
    const Shape hairpin({{0, 0}, {45, 0}, {-300, 0}});
    const Shape shortRoad({{0, 0}, {30, 40}});
    const Shape dot({{5, 5}});
    struct Case {
        const char* what;
        const Shape* shape;
        int32_t direction;
        int32_t flags, cos100, sin100;
    };
    // The hairpin turns at 45, below half of 100, and crosses the circle at -100, hence the
    // direction -100, 0. The road of length 50 never reaches the circle, so its far end gives the
    // direction: 30 / 50 and 40 / 50.
    const Case cases[] = {
        {"bend within half the radius", &hairpin, 1, kShort | LabelPlacement::kWithinHalfRadius,
         -100, 0},
        {"ends inside the circle", &shortRoad, 1, 0, 60, 80},
        {"ends inside, walked backward", &shortRoad, -1, 0, -60, -80},
        {"a single point", &dot, 1, 0, 0, 100},
    };
    for (const Case& c : cases) {
        LabelPlacement label;
        label.directionNear(100, c.direction, *c.shape);
        EXPECT_EQ(label.flags, c.flags) << c.what;
        EXPECT_EQ(label.cos100, c.cos100) << c.what;
        EXPECT_EQ(label.sin100, c.sin100) << c.what;
    }
}

TEST(LabelPlacementTest, AssignLeavesThePointRangeUnset) {
    LabelPlacement from;
    from.placeAlongShape(30, 100, 1, Shape({{0, 0}, {100, 0}}));
    // Set after the placement, which would otherwise reset the range to -1 and leave nothing for
    // the assignment to hold back.
    from.setPointRange(1, 4);
    from.callerWords = {1, 2, 3, 4};
    from.moreCallerWords = {5, 6, 7, 8};
    from.textIndex = 9;
    LabelPlacement to;
    to.assign(from);
    EXPECT_EQ(to.x, 30);
    EXPECT_EQ(to.intoPiece, 30);
    EXPECT_EQ(to.remainingLength, 70);
    EXPECT_EQ(to.firstPoint, -1);
    EXPECT_EQ(to.lastPoint, -1);
    EXPECT_EQ(to.callerWords, from.callerWords);
    // The second group of words stays behind as the point range does, so the new label still has
    // its zeros.
    EXPECT_EQ(to.moreCallerWords, (std::array<int32_t, 4>{}));
    EXPECT_EQ(to.textIndex, 9);
    EXPECT_EQ(to.cos100, 100);
}

}  // namespace
}  // namespace kelvor
