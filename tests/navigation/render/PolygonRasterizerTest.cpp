#include "navigation/render/PolygonRasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RasterFixtures.h"
#include "navigation/render/Surface565.h"

namespace kelvor {
namespace {

using rastertest::Canvas;
using rastertest::PointD;

constexpr uint16_t kWhite565 = 0xFFFF;

TEST(PolygonRasterizerTest, PolygonOfTwoPointsDrawsNothing) {
    Canvas canvas(60, 60);
    canvas.fillPolygon({{10, 10}, {50, 40}});
    EXPECT_EQ(canvas.changedPixels(), 0);
}

TEST(PolygonRasterizerTest, TriangleEndingOnItsFirstPointIsClosedOnce) {
    Canvas open(60, 60);
    open.fillPolygon({{10, 10}, {50, 20}, {20, 50}});
    Canvas closed(60, 60);
    PolygonRasterizer& r = closed.rasterizer;
    r.beginLine(rastertest::kWhite, Surface565::kNoColour, 0);
    r.beginPolygon(0, false);
    for (const PointD& p : std::vector<PointD>{{10, 10}, {50, 20}, {20, 50}, {10, 10}}) {
        r.addPolygonPoint(static_cast<int32_t>(p.x * 16), static_cast<int32_t>(p.y * 16));
    }
    EXPECT_EQ(r.edgeCount(), 3);
    r.closePolygon();
    EXPECT_GT(open.changedPixels(), 300);
    EXPECT_EQ(std::vector<uint16_t>(closed.surface.pixels(), closed.surface.pixels() + 3600),
              std::vector<uint16_t>(open.surface.pixels(), open.surface.pixels() + 3600));
}

TEST(PolygonRasterizerTest, HorizontalEdgeAddsNoRecordButWidensTheRowsTouched) {
    for (const int columns : {1, 3, -3, 4, -9, 0}) {
        Canvas canvas(60, 60);
        PolygonRasterizer& r = canvas.rasterizer;
        r.beginPolygon(0, false);
        r.addEdge(20 * 16, 30 * 16, (20 + columns) * 16, 30 * 16, PolygonRasterizer::kPolygonEdge);
        EXPECT_EQ(r.edgeCount(), 0) << columns;
        EXPECT_EQ(r.lowestRow(), 29) << columns;
        EXPECT_EQ(r.highestRow(), 30) << columns;
    }
}

TEST(PolygonRasterizerTest, VerticalEdgesHalfCoverTheirPixelsAndNothingBeyond) {
    Canvas canvas(60, 60);
    canvas.fillPolygon({{20, 10}, {40, 10}, {40, 50}, {20, 50}});
    // The edges run through the centres of columns 20 and 40: half of each is inside.
    EXPECT_NEAR(canvas.coverage(20, 30), 0.5, 1.0 / 32);
    EXPECT_NEAR(canvas.coverage(40, 30), 0.5, 1.0 / 32);
    EXPECT_EQ(canvas.surface.pixel(19, 30), 0);
    EXPECT_EQ(canvas.surface.pixel(41, 30), 0);
    EXPECT_EQ(canvas.surface.pixel(21, 30), kWhite565);
    EXPECT_EQ(canvas.surface.pixel(39, 30), kWhite565);
    // Rows 10 .. 49: the top row is in, the bottom row out.
    EXPECT_EQ(canvas.surface.pixel(30, 10), kWhite565);
    EXPECT_EQ(canvas.surface.pixel(30, 9), 0);
    EXPECT_EQ(canvas.surface.pixel(30, 49), kWhite565);
    EXPECT_EQ(canvas.surface.pixel(30, 50), 0);
}

TEST(PolygonRasterizerTest, SlantedEdgesCoverWhatLiesInsideTheExactLine) {
    // A steep and a shallow right edge of a shape that reaches past the left side: each pixel
    // on the rows between gets the part of it left of the exact line, within a coverage step.
    const struct {
        PointD a;
        PointD b;
    } cases[] = {{{30, 10}, {40, 50}}, {{10, 20}, {55, 35}}, {{40, 10}, {25, 50}}};
    for (const auto& c : cases) {
        Canvas canvas(60, 60);
        canvas.fillPolygon({{-5, c.a.y}, c.a, c.b, {-5, c.b.y}});
        const double slope = (c.b.x - c.a.x) / (c.b.y - c.a.y);
        for (int y = static_cast<int>(c.a.y) + 1; y < static_cast<int>(c.b.y) - 1; ++y) {
            for (int x = 0; x < 60; ++x) {
                // The area of the pixel left of the line, sampled 16 x 16.
                double inside = 0;
                for (int i = 0; i < 16; ++i) {
                    for (int j = 0; j < 16; ++j) {
                        const double px = x - 0.5 + (i + 0.5) / 16;
                        const double py = y - 0.5 + (j + 0.5) / 16;
                        inside += px < c.a.x + (py - c.a.y) * slope ? 1.0 / 256 : 0;
                    }
                }
                EXPECT_NEAR(canvas.coverage(x, y), inside, 0.15) << x << "," << y;
            }
        }
    }
}

TEST(PolygonRasterizerTest, OutlinedStrokeHasAPixelOfOutlineOnEachSide) {
    // Green with a blue outline over black, 8 px wide, crossing the surface at several angles
    // from the vertical. On every row away from the ends each side holds about a pixel of the
    // outline across the line (0.85 to 1.15, what the coverage steps of the edge pixels
    // allow), and the fill lies between.
    for (const int degrees : {0, 20, 45, 60}) {
        Canvas canvas(100, 100);
        PolygonRasterizer& r = canvas.rasterizer;
        r.beginStroke(8, 0x00FF00, 0x0000FF);
        const double a = degrees * M_PI / 180;
        const double dx = std::sin(a) * 60;
        const double dy = std::cos(a) * 60;
        r.addPoint(static_cast<int32_t>(std::lround(2 * (50 - dx))),
                   static_cast<int32_t>(std::lround(2 * (50 - dy))), false);
        r.addPoint(static_cast<int32_t>(std::lround(2 * (50 + dx))),
                   static_cast<int32_t>(std::lround(2 * (50 + dy))), false);
        r.endPath();
        const double across = 1 / std::cos(a);
        for (int y = 40; y <= 60; ++y) {
            const double centre = 50 + (y - 50) * std::tan(a);
            double green = 0;
            double blue[2] = {0, 0};
            for (int x = 0; x < 100; ++x) {
                const uint16_t p = canvas.surface.pixel(x, y);
                green += ((p >> 5) & 0x3F) / 63.0;
                blue[x < centre ? 0 : 1] += (p & 0x1F) / 31.0;
            }
            for (const double side : blue) {
                EXPECT_GE(side, 0.85 * across) << degrees << " degrees, row " << y;
                EXPECT_LE(side, 1.15 * across) << degrees << " degrees, row " << y;
            }
            EXPECT_GE(green, 4 * across) << degrees << " degrees, row " << y;
        }
    }
}

TEST(PolygonRasterizerTest, AClosedLineIsJoinedAtEveryCorner) {
    // A square of 30 px sides drawn with an 8 px pen, plain and outlined, from each of its
    // corners in turn: the corner where the line starts and ends is joined as the other three
    // are, so each outer corner quadrant (4 x 4 pixels beyond the square's sides) is covered
    // the same whichever corner the line starts at.
    const int32_t corners[4][2] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}};
    const int32_t quadrants[4][2] = {{6, 6}, {40, 6}, {40, 40}, {6, 40}};
    for (const uint32_t outline : {Surface565::kNoColour, 0x00FF00u}) {
        std::vector<double> fromFirstCorner;
        for (int32_t first = 0; first < 4; ++first) {
            SCOPED_TRACE(std::to_string(first) + (outline == 0x00FF00u ? " outlined" : ""));
            Canvas canvas(50, 50);
            PolygonRasterizer& r = canvas.rasterizer;
            r.beginStroke(8, rastertest::kWhite, outline);
            for (int32_t k = 0; k <= 4; ++k) {
                const int32_t* at = corners[(first + k) % 4];
                r.addPoint(2 * at[0], 2 * at[1], k == 4);
            }
            r.endPath();
            std::vector<double> covered(4, 0.0);
            for (int32_t q = 0; q < 4; ++q) {
                for (int32_t y = quadrants[q][1]; y < quadrants[q][1] + 4; ++y) {
                    for (int32_t x = quadrants[q][0]; x < quadrants[q][0] + 4; ++x) {
                        covered[static_cast<size_t>(q)] += canvas.coverage(x, y);
                    }
                }
            }
            if (first == 0) {
                fromFirstCorner = covered;
            }
            for (size_t q = 0; q < 4; ++q) {
                EXPECT_NEAR(covered[q], fromFirstCorner[q], 0.25) << "corner " << q;
                EXPECT_GT(covered[q], 4.0) << "corner " << q;
            }
        }
    }
    // A line whose closing point is not its first stays open: its ends keep their caps.
    Canvas marked(50, 50);
    Canvas plain(50, 50);
    for (Canvas* canvas : {&marked, &plain}) {
        canvas->rasterizer.beginStroke(8, rastertest::kWhite, Surface565::kNoColour);
        for (int32_t k = 0; k < 4; ++k) {
            canvas->rasterizer.addPoint(2 * corners[k][0], 2 * corners[k][1],
                                        canvas == &marked && k == 3);
        }
        canvas->rasterizer.endPath();
    }
    for (int32_t y = 0; y < 50; ++y) {
        for (int32_t x = 0; x < 50; ++x) {
            ASSERT_EQ(marked.surface.pixel(x, y), plain.surface.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(PolygonRasterizerTest, AClosedOutlineOfUnequalSidesIsTheSameFromEachCorner) {
    // A 30 x 3 rectangle, plain and outlined, with a thin and a wide pen: whichever corner the
    // line starts at, every pixel is the same (the line is stroked round from the middle of a
    // long side, where its halves meet straight; a short side is too short to split).
    const int32_t corners[4][2] = {{10, 10}, {40, 10}, {40, 13}, {10, 13}};
    for (const int32_t pen : {2, 6}) {
        for (const uint32_t outline : {Surface565::kNoColour, 0x00FF00u}) {
            std::vector<uint16_t> fromFirstCorner;
            for (int32_t first = 0; first < 4; ++first) {
                SCOPED_TRACE("pen " + std::to_string(pen) + ", corner " + std::to_string(first) +
                             (outline == 0x00FF00u ? ", outlined" : ""));
                Canvas canvas(50, 24);
                canvas.rasterizer.beginStroke(pen, rastertest::kWhite, outline);
                for (int32_t k = 0; k <= 4; ++k) {
                    const int32_t* at = corners[(first + k) % 4];
                    canvas.rasterizer.addPoint(2 * at[0], 2 * at[1], k == 4);
                }
                canvas.rasterizer.endPath();
                const std::vector<uint16_t> pixels(canvas.surface.pixels(),
                                                   canvas.surface.pixels() + 50 * 24);
                if (first == 0) {
                    fromFirstCorner = pixels;
                    EXPECT_GT(canvas.changedPixels(), 60);
                    continue;
                }
                int32_t differing = 0;
                for (size_t i = 0; i < pixels.size(); ++i) {
                    differing += pixels[i] != fromFirstCorner[i] ? 1 : 0;
                }
                EXPECT_EQ(differing, 0);
            }
        }
    }
}

TEST(PolygonRasterizerTest, PathsWhollyAboveOrBelowTheBandFillNothing) {
    const std::vector<std::vector<PointD>> shapes = {
        {{10, -50}, {50, -40}, {30, -2}},
        {{10, 62}, {50, 70}, {30, 120}},
        {{-50, 10}, {-10, 10}, {-20, 50}},
    };
    for (const auto& shape : shapes) {
        Canvas canvas(60, 60);
        canvas.fillPolygon(shape);
        EXPECT_EQ(canvas.changedPixels(), 0);
    }
    for (const int y : {-40, 100}) {
        Canvas canvas(60, 60);
        PolygonRasterizer& r = canvas.rasterizer;
        r.beginStroke(6, rastertest::kWhite, Surface565::kNoColour);
        r.addPoint(20, 2 * y, false);
        r.addPoint(100, 2 * y + 10, false);
        r.endPath();
        EXPECT_EQ(canvas.changedPixels(), 0) << y;
    }
}

TEST(PolygonRasterizerTest, StrokeStartingAboveTheBandIsStillFilled) {
    Canvas canvas(60, 60);
    PolygonRasterizer& r = canvas.rasterizer;
    r.beginStroke(6, rastertest::kWhite, Surface565::kNoColour);
    r.addPoint(60, -100, false);  // half pixels: (30, -50) to (30, 40)
    r.addPoint(60, 80, false);
    r.endPath();
    EXPECT_EQ(canvas.surface.pixel(30, 20), kWhite565);
    EXPECT_EQ(canvas.surface.pixel(30, 50), 0);
}

TEST(PolygonRasterizerTest, RectangleIn3DModeBecomesItsPerspectiveTrapezoid) {
    const int w = 240;
    const int h = 320;
    const int q = h / 4;
    const int f = 100;
    const int e = h + h / 8;
    const int y0 = -40;
    Canvas canvas(w, h);
    PolygonRasterizer& r = canvas.rasterizer;
    r.setPerspective(q, f, e, y0, 1);
    r.beginLine(rastertest::kWhite, Surface565::kNoColour, 0);
    r.beginPolygon(0, true);
    const double xs[2] = {90, 150};
    const double ys[2] = {60, 200};
    for (const PointD& p :
         std::vector<PointD>{{xs[0], ys[0]}, {xs[1], ys[0]}, {xs[1], ys[1]}, {xs[0], ys[1]}}) {
        r.addPolygonPoint(static_cast<int32_t>(p.x * 16), static_cast<int32_t>(p.y * 16));
    }
    r.closePolygon();
    EXPECT_EQ(r.mode3d(), 1);
    // Corners in doubles: D = E - (y - Q), x' = (x - w/2) E / D + w/2, y' = Y0 + E F / D.
    auto project = [&](double x, double y) {
        const double d = e - (y - q);
        return PointD{(x - w / 2.0) * e / d + w / 2.0, y0 + static_cast<double>(e) * f / d};
    };
    const PointD farLeft = project(xs[0], ys[0]);
    const PointD farRight = project(xs[1], ys[0]);
    const PointD nearLeft = project(xs[0], ys[1]);
    const PointD nearRight = project(xs[1], ys[1]);
    const int topRow = static_cast<int>(std::lround(farLeft.y));
    const int bottomRow = static_cast<int>(std::lround(nearLeft.y));
    ASSERT_LT(topRow + 6, bottomRow);
    ASSERT_LT(bottomRow, h - 2);
    auto litColumns = [&](int row, int& first, int& last) {
        first = -1;
        last = -1;
        for (int x = 0; x < w; ++x) {
            if (canvas.surface.pixel(x, row) == kWhite565) {
                last = x;
                if (first < 0) {
                    first = x;
                }
            }
        }
    };
    int first = 0;
    int last = 0;
    litColumns(topRow + 1, first, last);
    EXPECT_NEAR(first, farLeft.x, 1.5);
    EXPECT_NEAR(last, farRight.x, 1.5);
    litColumns(bottomRow - 1, first, last);
    EXPECT_NEAR(first, nearLeft.x, 1.5);
    EXPECT_NEAR(last, nearRight.x, 1.5);
    for (int x = 0; x < w; ++x) {
        EXPECT_NE(canvas.surface.pixel(x, topRow - 3), kWhite565);
        EXPECT_NE(canvas.surface.pixel(x, bottomRow + 2), kWhite565);
    }
}

TEST(PolygonRasterizerTest, PointAtOrBehindTheEyeIsClampedInFrontOfIt) {
    Canvas canvas(120, 160);
    PolygonRasterizer& r = canvas.rasterizer;
    // E - (y - Q) is 0 at y = 230 and negative beyond.
    r.setPerspective(40, 50, 190, 0, 1);
    r.beginLine(rastertest::kWhite, Surface565::kNoColour, 0);
    r.beginPolygon(0, true);
    r.addPolygonPoint(20 * 16, 100 * 16);
    r.addPolygonPoint(100 * 16, 230 * 16);
    r.addPolygonPoint(40 * 16, 400 * 16);
    r.closePolygon();
    EXPECT_GT(canvas.changedPixels(), 0);
}

TEST(PolygonRasterizerTest, SavesAndRestoresThe3DModeAroundAFlatPolygon) {
    Canvas canvas(60, 60);
    PolygonRasterizer& r = canvas.rasterizer;
    r.setPerspective(15, 30, 70, 0, 1);
    r.beginPolygon(0, false);
    EXPECT_EQ(r.mode3d(), 0);
    r.endPolygon();
    EXPECT_EQ(r.mode3d(), 1);
}

TEST(PolygonRasterizerTest, EdgeIdsRestartWithEachPathAndNeverTakeTheHiddenId) {
    Canvas canvas(60, 60);
    PolygonRasterizer& r = canvas.rasterizer;
    r.beginPolygon(0, false);
    for (int i = 0; i < 1002; ++i) {
        r.addPolygonPoint((i % 2) * 160, i * 16);
    }
    ASSERT_EQ(r.edgeCount(), 1001);
    EXPECT_GE(r.edgeCapacity(), 1001);
    for (int i = 0; i < r.edgeCount(); ++i) {
        EXPECT_NE(r.edge(i).id, PolygonRasterizer::kHiddenId) << i;
    }
    EXPECT_EQ(r.edge(1000).id, 1002);
    const int capacity = r.edgeCapacity();
    r.endPolygon();
    r.beginPolygon(0, false);
    r.addPolygonPoint(0, 0);
    r.addPolygonPoint(160, 160);
    EXPECT_EQ(r.edge(0).id, 1);
    EXPECT_EQ(r.edgeCapacity(), capacity);  // the table is kept for the next path
}

TEST(PolygonRasterizerTest, EdgeTableStartsAt30AndGrowsBy18) {
    Canvas canvas(60, 60);
    PolygonRasterizer& r = canvas.rasterizer;
    r.beginPolygon(0, false);
    EXPECT_EQ(r.edgeCapacity(), 30);
    for (int i = 0; i < 31; ++i) {
        r.addEdge(0, i * 32, 32, i * 32 + 16, PolygonRasterizer::kPolygonEdge);
    }
    EXPECT_EQ(r.edgeCapacity(), 48);
}

TEST(PolygonRasterizerTest, EdgesThousandsOfPixelsLongFillTheirInside) {
    // Bresenham terms of edges some 32000 px across do not fit 16 bits. The diagonal y = x
    // crosses the surface; the inside lies below it.
    Canvas canvas(100, 100);
    canvas.fillPolygon({{-16000, -16000}, {16000, 16000}, {-16000, 16000}});
    EXPECT_EQ(canvas.surface.pixel(20, 80), kWhite565);
    EXPECT_EQ(canvas.surface.pixel(48, 52), kWhite565);
    EXPECT_EQ(canvas.surface.pixel(52, 48), 0);
    EXPECT_EQ(canvas.surface.pixel(80, 20), 0);
}

TEST(PolygonRasterizerTest, DrawsNothingIntoASurfaceWithoutBuffers) {
    Surface565 surface;
    EXPECT_EQ(surface.resize(0, 10), Surface565::kErrSize);
    PolygonRasterizer r;
    r.bindSurface(surface);
    r.beginLine(rastertest::kWhite, Surface565::kNoColour, 0);
    r.beginPolygon(0, false);
    r.addPolygonPoint(0, 0);
    r.addPolygonPoint(160, 0);
    r.addPolygonPoint(160, 160);
    r.closePolygon();
    r.beginStroke(4, rastertest::kWhite, Surface565::kNoColour);
    r.addPoint(0, 0, false);
    r.addPoint(40, 40, false);
    r.endPath();
    EXPECT_FALSE(surface.hasBuffers());
}

}  // namespace
}  // namespace kelvor
