#include "navigation/render/LineStroker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RasterFixtures.h"
#include "navigation/render/PolygonRasterizer.h"
#include "navigation/render/Surface565.h"

namespace kelvor {
namespace {

using rastertest::Canvas;
using rastertest::PointD;

constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 320;

struct Polyline {
    std::string name;
    std::vector<PointD> points;  // pixels; rounded to half pixels when drawn
    bool closed = false;
};

std::vector<PointD> halfPixels(const std::vector<PointD>& points) {
    std::vector<PointD> out;
    for (const PointD& p : points) {
        out.push_back({std::lround(p.x * 2) / 2.0, std::lround(p.y * 2) / 2.0});
    }
    return out;
}

PointD polar(PointD from, double length, double degrees) {
    const double a = degrees * M_PI / 180;
    return {from.x + length * std::cos(a), from.y + length * std::sin(a)};
}

std::vector<Polyline> polylines() {
    std::vector<PointD> shortSteps;
    for (int i = 0; i <= 60; ++i) {  // 1.5 px apart: 24 units, below 29
        const double a = i * 0.02;
        shortSteps.push_back({60 + 80 * std::sin(a), 40 + 80 * (1 - std::cos(a)) + i * 1.0});
    }
    std::vector<PointD> jittery;
    for (int i = 0; i <= 50; ++i) {
        jittery.push_back({20 + i * 4.0, 160 + ((i * 7) % 3 - 1) * 0.5 + i * 0.3});
    }
    return {
        {"straight 0 degrees", {{20, 100}, {220, 100}}},
        {"straight 30 degrees", {{30, 40}, polar({30, 40}, 180, 30)}},
        {"straight 45 degrees", {{30, 40}, polar({30, 40}, 220, 45)}},
        {"straight 90 degrees", {{120, 20}, {120, 300}}},
        {"L-turn", {{30, 60}, {170, 60}, {170, 280}}},
        {"135-degree turn", {{30, 200}, {150, 200}, polar({150, 200}, 110, 135)}},
        {"three shallow turns",
         {{20, 150},
          polar({20, 150}, 60, 3),
          polar(polar({20, 150}, 60, 3), 60, 9),
          polar(polar(polar({20, 150}, 60, 3), 60, 9), 60, 16)}},
        {"sharp turn with a bevel", {{30, 250}, {200, 250}, polar({200, 250}, 150, -120)}},
        {"U-turn fold", {{30, 120}, {200, 120}, {40, 120}}},
        {"segments shorter than 29 units", shortSteps},
        {"jittery points", jittery},
        {"closed ring", {{40, 60}, {200, 60}, {200, 260}, {40, 260}, {40, 60}}, true},
    };
}

double segmentDistance(PointD p, PointD a, PointD b, bool withinOnly) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    if (withinOnly && (t < 0 || t > 1)) {
        return 1e9;
    }
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Distance to the nearest segment, over all segments (the line with round ends) or only
// across segments (the union of the segments' rectangles).
double distanceTo(const std::vector<PointD>& line, PointD p, bool acrossOnly) {
    double best = 1e9;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        best = std::min(best, segmentDistance(p, line[i], line[i + 1], acrossOnly));
    }
    return best;
}

void stroke(Canvas& canvas, const std::vector<PointD>& points, int width, bool closed) {
    PolygonRasterizer& r = canvas.rasterizer;
    r.beginStroke(width, rastertest::kWhite, Surface565::kNoColour);
    for (size_t i = 0; i < points.size(); ++i) {
        r.addPoint(static_cast<int32_t>(std::lround(points[i].x * 2)),
                   static_cast<int32_t>(std::lround(points[i].y * 2)),
                   closed && i + 1 == points.size());
    }
    r.endPath();
}

class LineStrokerTest : public ::testing::TestWithParam<Polyline> {};

TEST_P(LineStrokerTest, CoversThePenWithoutCracksAndSpillsLittleBeyondIt) {
    const Polyline& line = GetParam();
    const std::vector<PointD> points = halfPixels(line.points);
    for (const int width : {2, 5, 12}) {
        Canvas canvas(kWidth, kHeight);
        stroke(canvas, line.points, width, line.closed);
        const double inner = std::max(width / 2.0 - 1, 0.0) + 1e-9;
        // Half the pen, a quarter pixel that the offsets are rounded out by, up to half a pixel
        // from rounding the outline's corners to whole pixels, and the anti-aliased pixel
        // beside the edge pixel: a changed pixel lies within W/2 + 2.5 of the line.
        const double outer = width / 2.0 + 2.5;
        int cracks = 0;
        int spills = 0;
        for (int y = 1; y < kHeight - 1; ++y) {
            for (int x = 1; x < kWidth - 1; ++x) {
                const PointD p{static_cast<double>(x), static_cast<double>(y)};
                const bool drawn = canvas.surface.pixel(x, y) != 0;
                if (!drawn && distanceTo(points, p, true) <= inner && ++cracks <= 3) {
                    ADD_FAILURE() << line.name << " width " << width << ": crack at " << x << ","
                                  << y;
                }
                if (!drawn || distanceTo(points, p, false) <= outer) {
                    continue;
                }
                bool nearJoin = false;
                for (size_t i = 1; i + 1 < points.size(); ++i) {
                    nearJoin =
                        nearJoin || std::hypot(x - points[i].x, y - points[i].y) <= width + 2;
                }
                if (!nearJoin && ++spills <= 3) {
                    ADD_FAILURE() << line.name << " width " << width << ": spill at " << x << ","
                                  << y;
                }
            }
        }
        EXPECT_EQ(cracks, 0) << line.name << " width " << width;
        EXPECT_EQ(spills, 0) << line.name << " width " << width;
    }
}

INSTANTIATE_TEST_SUITE_P(Polylines, LineStrokerTest, ::testing::ValuesIn(polylines()),
                         [](const ::testing::TestParamInfo<Polyline>& info) {
                             std::string name;
                             for (const char c : info.param.name) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) {
                                     name += c;
                                 }
                             }
                             return name;
                         });

TEST(LineStrokerArrowTest, ArrowHeadHasItsTipAndBaseCornersWhereTheLengthAndWidthPutThem) {
    // A 4 px line from (40, 150) to (150, 150), ended by a head 10 px wide and 8 px long: the
    // tip 8 px beyond the last point, the base corners 5 px either side of it.
    Canvas canvas(kWidth, kHeight);
    PolygonRasterizer& r = canvas.rasterizer;
    r.beginStroke(4, rastertest::kWhite, Surface565::kNoColour);
    r.addPoint(80, 300, false);
    r.addPoint(300, 300, false);
    r.endPathWithCaps(10, 8);
    auto drawn = [&](int x, int y) { return canvas.surface.pixel(x, y) != 0; };
    EXPECT_TRUE(drawn(156, 150));
    EXPECT_FALSE(drawn(161, 150));
    EXPECT_TRUE(drawn(150, 146));
    EXPECT_TRUE(drawn(150, 154));
    EXPECT_FALSE(drawn(150, 142));
    EXPECT_FALSE(drawn(150, 158));
    // Behind the base the line keeps its own width.
    EXPECT_TRUE(drawn(140, 151));
    EXPECT_FALSE(drawn(140, 146));
    EXPECT_FALSE(drawn(140, 153));
}

TEST(LineStrokerArrowTest, ArrowOnAVerticalLineReachesAThirdFurtherIn3DMode) {
    // A line down the middle column from y 60 to 150 in the tilted view, with a head 30 px
    // long: its tip lies at 150 + 30 + 10 before the perspective, which puts it at
    // Y0 + E F / (E - (190 - Q)) = -40 + 36000 / 250 = 104 on the screen (98.5 without the
    // third).
    Canvas canvas(kWidth, kHeight);
    PolygonRasterizer& r = canvas.rasterizer;
    r.setPerspective(80, 100, 360, -40, 1);
    r.beginStroke(4, rastertest::kWhite, Surface565::kNoColour);
    r.addPoint(240, 120, false);
    r.addPoint(240, 300, false);
    r.endPathWithCaps(10, 30);
    int lowest = -1;
    for (int y = 0; y < kHeight; ++y) {
        if (canvas.surface.pixel(120, y) != 0) {
            lowest = y;
        }
    }
    EXPECT_NEAR(lowest, 104, 1.5);
}

TEST(LineStrokerTest, FoldBackShorterThanThePenIsRejectedUnlessItEndsTheLine) {
    Canvas canvas(kWidth, kHeight);
    PolygonRasterizer& r = canvas.rasterizer;
    r.beginStroke(12, rastertest::kWhite, Surface565::kNoColour);
    EXPECT_EQ(r.addPoint(40, 200, false), 1);
    EXPECT_EQ(r.addPoint(300, 200, false), 1);
    EXPECT_EQ(r.addPoint(290, 204, false), 0);  // back 5 px: shorter than the 12 px pen
    EXPECT_EQ(r.addPoint(290, 204, true), 1);
    r.endPath();
}

TEST(LineStrokerTest, SecondPointTooCloseToTheFirstWaitsForTheNext) {
    Canvas canvas(60, 60);
    PolygonRasterizer& r = canvas.rasterizer;
    r.beginStroke(4, rastertest::kWhite, Surface565::kNoColour);
    EXPECT_TRUE(r.isNewPoint(40, 40));
    r.addPoint(40, 40, false);
    EXPECT_FALSE(r.isNewPoint(40, 40));
    r.addPoint(41, 40, false);  // half a pixel away
    r.endPath();
    // A lone short dash is still drawn when the path ends.
    EXPECT_NE(canvas.surface.pixel(20, 20), 0);
}

TEST(LineStrokerTest, OffsetIsHalfThePenAtRightAnglesToTheLeft) {
    PolygonRasterizer r;
    LineStroker stroker(r);
    EXPECT_STREQ(stroker.name(), "-?-");
    stroker.setWidth(192);
    const struct {
        int dx;
        int dy;
        int ox;
        int oy;
    } cases[] = {
        {160, 0, 0, -96},  // along the screen: the left is up
        {0, 160, 96, 0},   // down the screen: the left is on the right
        {-160, 0, 0, 96},
        {160, 160, 68, -68},  // 135 halved to the nearest
    };
    for (const auto& c : cases) {
        const int len = LineStroker::length(c.dx, c.dy);
        const LineStroker::Point o = stroker.offsetOf(c.dx, c.dy, len);
        EXPECT_EQ(o.x, c.ox) << c.dx << "," << c.dy;
        EXPECT_EQ(o.y, c.oy) << c.dx << "," << c.dy;
    }
    EXPECT_EQ(LineStroker::unitStep(100, 50, 17), (LineStroker::Point{17, 8}));  // 854 / 100
    EXPECT_EQ(LineStroker::unitStep(-30, -90, 24), (LineStroker::Point{-8, -24}));
}

}  // namespace
}  // namespace kelvor
