#pragma once
// Helpers of the raster tests: white-on-black surfaces, polygons given in pixels, and the
// coverage of a pixel read back from its green channel.

#include <cmath>
#include <cstdint>
#include <vector>

#include "navigation/render/PolygonRasterizer.h"
#include "navigation/render/Surface565.h"
#include "tests/support/RasterShapes.h"

namespace kelvor::rastertest {

inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0x000000;

// A w x h surface cleared to black with the curve flag 1, the rasterizer bound to it.
struct Canvas {
    Surface565 surface;
    PolygonRasterizer rasterizer;

    Canvas(int32_t w, int32_t h) {
        if (surface.resize(w, h) == Surface565::kOk) {
            surface.clear(kBlack, kBlack, 1);
        }
        rasterizer.bindSurface(surface);
    }

    // 0.0 (black) .. 1.0 (white), from the 6-bit green channel.
    double coverage(int32_t x, int32_t y) const {
        return static_cast<double>((surface.pixel(x, y) >> 5) & 0x3F) / 63.0;
    }

    // A polygon in pixels (1/16 pixel after rounding), white, opaque, mask test off.
    void fillPolygon(const std::vector<PointD>& points, uint32_t colour = kWhite) {
        rasterizer.beginLine(colour, Surface565::kNoColour, 0);
        rasterizer.beginPolygon(static_cast<int32_t>(points.size()), false);
        for (const PointD& p : points) {
            rasterizer.addPolygonPoint(static_cast<int32_t>(std::lround(p.x * 16)),
                                       static_cast<int32_t>(std::lround(p.y * 16)));
        }
        rasterizer.closePolygon();
    }

    int32_t changedPixels() const {
        int32_t count = 0;
        for (int32_t y = 0; y < surface.height(); ++y) {
            for (int32_t x = 0; x < surface.width(); ++x) {
                count += surface.pixel(x, y) != 0 ? 1 : 0;
            }
        }
        return count;
    }
};

inline double perimeter(const std::vector<PointD>& points) {
    double sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const PointD& a = points[i];
        const PointD& b = points[(i + 1) % points.size()];
        sum += std::hypot(b.x - a.x, b.y - a.y);
    }
    return sum;
}

}  // namespace kelvor::rastertest
