// The polygon rasterizer's coverage against cairo's, shape by shape, white on black.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "RasterFixtures.h"
#include "navigation/render/Surface565.h"

namespace kelvor {
namespace {

using rastertest::Canvas;
using rastertest::PointD;

constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 320;

using Shape = rastertest::RasterShape;

// cairo's coverage (0..255) of the shape, even-odd, its pixel centres on half coordinates.
std::vector<uint8_t> cairoCoverage(const std::vector<PointD>& points) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (size_t i = 0; i < points.size(); ++i) {
        // Our points are rounded to 1/16 pixel before they reach the rasterizer.
        const double x = std::lround(points[i].x * 16) / 16.0 + 0.5;
        const double y = std::lround(points[i].y * 16) / 16.0 + 0.5;
        if (i == 0) {
            cairo_move_to(cr, x, y);
        } else {
            cairo_line_to(cr, x, y);
        }
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            out[static_cast<size_t>(y) * kWidth + x] = data[y * stride + x];
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

double distanceToOutline(const std::vector<PointD>& points, double px, double py) {
    double best = 1e9;
    for (size_t i = 0; i < points.size(); ++i) {
        const PointD a{std::lround(points[i].x * 16) / 16.0, std::lround(points[i].y * 16) / 16.0};
        const PointD& n = points[(i + 1) % points.size()];
        const PointD b{std::lround(n.x * 16) / 16.0, std::lround(n.y * 16) / 16.0};
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        const double t =
            len2 == 0 ? 0 : std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0);
        best = std::min(best, std::hypot(px - a.x - t * dx, py - a.y - t * dy));
    }
    return best;
}

class CairoCoverage : public ::testing::TestWithParam<Shape> {};

TEST_P(CairoCoverage, AgreesAwayFromTheEdgesAndNeitherFatterNorThinnerAlongThem) {
    const Shape& shape = GetParam();
    Canvas canvas(kWidth, kHeight);
    canvas.fillPolygon(shape.points);
    const std::vector<uint8_t> reference = cairoCoverage(shape.points);
    auto ref = [&](int x, int y) { return reference[static_cast<size_t>(y) * kWidth + x]; };

    // Pixels within 2 px of a pixel that cairo covers partly, or of the exact outline: our
    // rasterizer rounds corners to whole pixels, which moves an edge that lies on cairo's pixel
    // boundaries (no partial pixels there) or the thin end of a sliver by up to half a pixel.
    std::vector<bool> nearEdge(reference.size(), false);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            nearEdge[static_cast<size_t>(y) * kWidth + x] =
                distanceToOutline(shape.points, x, y) <= 2.0;
        }
    }
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (ref(x, y) == 0 || ref(x, y) == 255) {
                continue;
            }
            for (int v = -2; v <= 2; ++v) {
                for (int u = -2; u <= 2; ++u) {
                    const int nx = x + u;
                    const int ny = y + v;
                    if (nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight && u * u + v * v <= 4) {
                        nearEdge[static_cast<size_t>(ny) * kWidth + nx] = true;
                    }
                }
            }
        }
    }
    double ours = 0;
    double theirs = 0;
    double apart = 0;
    int mismatches = 0;
    // Every pixel, the surface's border rows and columns too: shapes cut by the border reach it.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double c = canvas.coverage(x, y);
            ours += c;
            theirs += ref(x, y) / 255.0;
            apart += std::abs(c - ref(x, y) / 255.0);
            if (!nearEdge[static_cast<size_t>(y) * kWidth + x]) {
                const double expected = ref(x, y) == 255 ? 1.0 : 0.0;
                if (c != expected && ++mismatches <= 5) {
                    ADD_FAILURE() << shape.title << ": pixel " << x << "," << y << " is " << c
                                  << ", cairo " << int{ref(x, y)};
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << shape.title;
    const double perimeter = rastertest::perimeter(shape.points);
    // Per pixel of perimeter: the signed difference says whether the shape comes out fatter
    // (positive) or thinner; rounding the corners to whole pixels moves edges both ways and
    // must not add up to either. The absolute one sums every pixel's difference.
    const double signedPerPixel = (ours - theirs) / perimeter;
    const double absolutePerPixel = apart / perimeter;
    std::printf("[ coverage ] %-28s ours %9.1f cairo %9.1f perimeter %7.1f -> %+.3f, %.3f\n",
                shape.title.c_str(), ours, theirs, perimeter, signedPerPixel, absolutePerPixel);
    EXPECT_LE(std::abs(signedPerPixel), 0.3) << shape.title;
    EXPECT_LE(absolutePerPixel, 1.0) << shape.title;
}

TEST(CairoCoverageBorder, APolygonPastTheSurfaceCoversEveryPixel) {
    Canvas canvas(kWidth, kHeight);
    canvas.fillPolygon({{-7.5, -9.25}, {251.5, -3}, {246, 333.5}, {-12, 329}});
    int uncovered = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (canvas.coverage(x, y) != 1.0 && ++uncovered <= 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << canvas.coverage(x, y);
            }
        }
    }
    EXPECT_EQ(uncovered, 0);
}

// Our stroke and cairo's of an 8 px pen along a line across the whole surface (its caps lie
// beyond it), the line's ends in half pixels: the summed coverage of each and the summed
// difference per pixel.
struct StrokeSums {
    double ours = 0;
    double theirs = 0;
    double apart = 0;
};
constexpr int32_t kPen = 8;

StrokeSums strokeSums(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Canvas canvas(kWidth, kHeight);
    canvas.rasterizer.beginStroke(kPen, rastertest::kWhite, Surface565::kNoColour);
    canvas.rasterizer.addPoint(x0, y0, false);
    canvas.rasterizer.addPoint(x1, y1, false);
    canvas.rasterizer.endPath();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, kPen);
    cairo_move_to(cr, x0 / 2.0 + 0.5, y0 / 2.0 + 0.5);
    cairo_line_to(cr, x1 / 2.0 + 0.5, y1 / 2.0 + 0.5);
    cairo_stroke(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    StrokeSums sums;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double c = canvas.coverage(x, y);
            const double r = data[y * stride + x] / 255.0;
            sums.ours += c;
            sums.theirs += r;
            sums.apart += std::abs(c - r);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return sums;
}

TEST(CairoCoverageStroke, ALineIsAsWideAsItsPenAtEveryAngle) {
    // At each angle from the upright the line lies at the four half-pixel places of its ends:
    // rounding the corners to whole pixels moves the sides by up to half a pixel at one place
    // and back at another, and over the four the line must be neither fatter nor thinner than
    // cairo's. The limits per pixel of the line's two sides are those of the shapes.
    for (const int degrees : {0, 20, 45, 60}) {
        const double a = degrees * M_PI / 180;
        const auto dx = static_cast<int32_t>(std::lround(2 * std::sin(a) * 400));
        const auto dy = static_cast<int32_t>(std::lround(2 * std::cos(a) * 400));
        StrokeSums all;
        for (const auto& [sx, sy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
            const StrokeSums s = strokeSums(kWidth + sx - dx, kHeight + sy - dy, kWidth + sx + dx,
                                            kHeight + sy + dy);
            const double sides = 2 * s.theirs / kPen;
            EXPECT_LE(s.apart / sides, 1.0) << degrees << " degrees";
            all.ours += s.ours;
            all.theirs += s.theirs;
            all.apart += s.apart;
        }
        const double sides = 2 * all.theirs / kPen;
        std::printf("[ stroke ] %2d degrees ours %8.1f cairo %8.1f -> %+.3f, %.3f\n", degrees,
                    all.ours, all.theirs, (all.ours - all.theirs) / sides, all.apart / sides);
        EXPECT_LE(std::abs(all.ours - all.theirs) / sides, 0.3) << degrees << " degrees";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, CairoCoverage, ::testing::ValuesIn(rastertest::comparisonShapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             std::string name;
                             for (const char c : info.param.title) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) {
                                     name += c;
                                 }
                             }
                             return name;
                         });

}  // namespace
}  // namespace kelvor
