/*
 * Builds the outlines as plain lists of corner points, without repeating the first point at the
 * end. Round and star shapes are computed from a centre and a radius, the others are written out
 * as coordinates.
 */
#pragma once
// The shapes that the raster core is compared on with cairo, both for coverage (the navigation
// tests) and for speed (bench_raster), in pixels on a 240 x 320 surface.

#include <cmath>
#include <string>
#include <vector>

namespace kelvor::rastertest {

struct PointD {
    double x;
    double y;
};

struct RasterShape {
    std::string id;     // short, for benchmark names
    std::string title;  // for test names and messages
    std::vector<PointD> points;
};

// Spreads n corners evenly over the circle, beginning at the angle phase in radians. With n = 4
// and phase = M_PI / 6 they lie at 30, 120, 210 and 300 degrees.
inline std::vector<PointD> regularPolygon(double cx, double cy, double r, int n, double phase) {
    std::vector<PointD> points;
    for (int i = 0; i < n; ++i) {
        const double a = phase + 2 * M_PI * i / n;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return points;
}

// A five-pointed star drawn in one self-crossing outline.
inline std::vector<PointD> crossingStar(double cx, double cy, double r) {
    std::vector<PointD> points;
    for (int i = 0; i < 5; ++i) {
        // Stepping by two corners makes the outline cross itself: i = 0 to 4 visits the corners 0,
        // 2, 4, 1, 3. The -M_PI / 2 puts the first one at the top, since y grows downwards.
        const double a = -M_PI / 2 + 2 * M_PI * ((2 * i) % 5) / 5;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return points;
}

// The two cut shapes reach past the surface on purpose, to x = -60 and y = -40 at one end and x =
// 300 and y = 400 at the other. The two horizontal shapes differ just in the top edge, 3 or 4
// pixels long.
inline std::vector<RasterShape> comparisonShapes() {
    return {
        {"rectangle",
         "rectangle at fractions",
         {{10.3, 12.7}, {150.6, 12.7}, {150.6, 90.2}, {10.3, 90.2}}},
        {"rotated_square", "square rotated 30 degrees", regularPolygon(120, 160, 71, 4, M_PI / 6)},
        {"sliver", "sliver triangle", {{20, 100}, {210, 140}, {20, 101}}},
        {"disc64", "64-gon disc", regularPolygon(120, 160, 90.5, 64, 0.1)},
        {"star", "self-crossing star", crossingStar(118.3, 150.6, 100)},
        {"concave_L",
         "concave L",
         {{20.4, 20.2}, {180.7, 20.2}, {180.7, 60.5}, {60.3, 60.5}, {60.3, 280.8}, {20.4, 280.8}}},
        {"label_box",
         "label box with pointer",
         {{33, 40},
          {187, 40},
          {190, 43},
          {190, 77},
          {187, 80},
          {118, 80},
          {110, 96},
          {102, 80},
          {33, 80},
          {30, 77},
          {30, 43}}},
        {"marker", "marker triangle", {{102.0, 170.0}, {120.0, 125.0}, {138.0, 170.0}}},
        {"cut_top_left", "cut by the top left", {{-60, -40}, {150, 70}, {-20, 200}}},
        {"cut_bottom_right", "cut by the bottom right", {{100, 200}, {300, 250}, {180, 400}}},
        {"horizontal_3",
         "horizontal edge of 3 columns",
         {{100, 100}, {103, 100}, {140, 180}, {63, 180}}},
        {"horizontal_4",
         "horizontal edge of 4 columns",
         {{100, 100}, {104, 100}, {140, 180}, {63, 180}}},
    };
}

}  // namespace kelvor::rastertest
