#include "navigation/render/PolylinePainter.h"

#include <gtest/gtest.h>

#include <vector>

#include "guidance/Polyline.h"
#include "navigation/render/PolygonRasterizer.h"
#include "navigation/render/SegmentClipper.h"
#include "navigation/render/Surface565.h"

namespace kelvor {
namespace {

constexpr int32_t kW = 120;
constexpr int32_t kH = 60;
constexpr int32_t kPen = 6;  // pixels
constexpr uint16_t kWhite = 0xFFFF;

struct Picture {
    Surface565 surface;
    PolygonRasterizer rasterizer;
    SegmentClipper clipper;

    Picture() {
        EXPECT_EQ(surface.resize(kW, kH), Surface565::kOk);
        surface.clear(0xFFFFFF, 0xFFFFFF, 1);
        rasterizer.bindSurface(surface);
        rasterizer.beginStroke(kPen, 0x000000, 0x000000);
        clipper.setBounds(2 * surface.clipMinX(), 2 * surface.clipMaxX(), 2 * surface.clipMinY(),
                          2 * surface.clipMaxY(), 2 * kH);
        clipper.setScale(1024);
        clipper.setPen(2 * kPen);
    }

    bool untouched(int32_t x, int32_t y) const { return surface.pixel(x, y) == kWhite; }
};

// A polyline through pixel points: at scale 1024 the pixel (x, y) is (2x, 2h - 2y).
Polyline through(const std::vector<std::pair<int32_t, int32_t>>& pixels, int32_t direction = 1) {
    Polyline p;
    for (const auto& [x, y] : pixels) {
        p.xs.push_back(2 * x);
        p.ys.push_back(2 * kH - 2 * y);
    }
    p.pointCount = static_cast<int32_t>(pixels.size());
    p.walkDirection = direction;
    return p;
}

TEST(PolylinePainterTest, OnePointDrawsNothingAndAnswersZero) {
    Picture picture;
    const Polyline dot = through({{50, 30}});
    EXPECT_EQ(PolylinePainter::draw(dot, picture.clipper, picture.rasterizer), 0);
    EXPECT_EQ(
        PolylinePainter::drawBetween(dot, picture.clipper, picture.rasterizer, {0, 0}, {0, 10}), 0);
    picture.rasterizer.endPath();
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            ASSERT_TRUE(picture.untouched(x, y)) << x << "," << y;
        }
    }
}

TEST(PolylinePainterTest, AnswersTheOutcodeOfTheLastSegment) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> points;
        int32_t direction;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"inside", {{10, 10}, {50, 20}, {100, 30}}, 1, 0},
        {"ending below", {{10, 10}, {50, 20}, {60, 200}}, 1, SegmentClipper::kBelow},
        {"walked backwards, ending left",
         {{-30, 10}, {50, 20}, {60, 200}},
         -1,
         SegmentClipper::kLeft},
    };
    for (const Case& c : cases) {
        Picture picture;
        EXPECT_EQ(PolylinePainter::draw(through(c.points, c.direction), picture.clipper,
                                        picture.rasterizer),
                  c.code)
            << c.what;
    }
}

TEST(PolylinePainterTest, DrawBetweenLeavesEverythingBeyondItsMarksUntouched) {
    // A line along row 30 from x 10 to 110 in two segments; the marks at 10 map units (10
    // pixels) into the first and 20 into the second: pixels 20 and 80.
    Picture picture;
    const Polyline line = through({{10, 30}, {60, 30}, {110, 30}});
    EXPECT_EQ(
        PolylinePainter::drawBetween(line, picture.clipper, picture.rasterizer, {0, 10}, {1, 20}),
        0);
    picture.rasterizer.endPath();
    // The caps reach half the pen past each mark, their anti-aliased edge one pixel more.
    const int32_t reach = kPen / 2 + 1;
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            if (x > 80 + reach || x < 20 - reach) {
                ASSERT_TRUE(picture.untouched(x, y)) << x << "," << y;
            }
        }
    }
    for (const int32_t x : {24, 50, 60, 76}) {
        EXPECT_EQ(picture.surface.pixel(x, 30), 0) << x;
    }
}

TEST(PolylinePainterTest, AShapeThatLeavesTheViewComesBackAsANewLine) {
    // Out through the left side, round the corner outside the view and back in through the top:
    // the two visible pieces must not be joined by a line across the corner.
    Picture picture;
    const Polyline hook = through({{30, 20}, {-200, 20}, {20, -200}, {20, 40}});
    (void)PolylinePainter::draw(hook, picture.clipper, picture.rasterizer);
    picture.rasterizer.endPath();
    EXPECT_EQ(picture.surface.pixel(10, 20), 0);
    EXPECT_EQ(picture.surface.pixel(20, 10), 0);
    for (int32_t d = 4; d <= 12; ++d) {
        EXPECT_TRUE(picture.untouched(d, d)) << d;
    }
}

}  // namespace
}  // namespace kelvor
