#pragma once
// What the picture tests of the views share: where their PNGs go, the RGB565 form of a colour,
// the four shades of a cleared surface and the distance of a pixel from a projected line.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "navigation/render/Surface565.h"
#include "tests/support/TestPictures.h"

namespace kelvor::test {

// A pixel position with its fraction.
struct PixelD {
    double x;
    double y;
};

inline uint16_t rgb565(uint32_t rgb) { return Surface565::toRgb565(rgb); }

// The four shades of a cleared surface, as the surface makes them.
inline std::set<uint16_t> backgroundShades(uint32_t colour, uint32_t tint) {
    std::set<uint16_t> shades;
    for (const auto& [a, b] : {std::pair{256, 0}, {239, 16}, {247, 8}, {237, 18}}) {
        uint32_t mixed = 0;
        for (const int shift : {16, 8, 0}) {
            const uint32_t c = (colour >> shift) & 0xFF;
            const uint32_t t = (tint >> shift) & 0xFF;
            mixed |= ((a * c + b * t) >> 8) << shift;
        }
        shades.insert(rgb565(mixed));
    }
    return shades;
}

inline double distanceToSegment(PixelD p, PixelD a, PixelD b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace kelvor::test
