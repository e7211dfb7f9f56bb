#pragma once
// Helpers of the drawing tests: a headless device, an off-screen WinGraphics, and reading its
// pixels back.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>

#include "platform/wince/WinGraphics.h"

namespace kelvor::test {

using Pixel = std::pair<int, int>;

inline std::unique_ptr<WinGraphics> makeSurface(int width, int height, uint16_t background) {
    ::setenv("KELVOR_HEADLESS", "1", 1);
    auto g = WinGraphics::create(nullptr, width, height, false);
    if (g) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                g->getPixelBuffer()[y * g->getRowStride() + x] = background;
            }
        }
    }
    return g;
}

inline uint16_t at(const WinGraphics& g, int x, int y) {
    return g.pixels()[y * g.getRowStride() + x];
}

// Every pixel that differs from the background.
inline std::set<Pixel> changed(const WinGraphics& g, uint16_t background) {
    std::set<Pixel> out;
    for (int y = 0; y < g.height(); ++y) {
        for (int x = 0; x < g.width(); ++x) {
            if (at(g, x, y) != background) {
                out.insert({x, y});
            }
        }
    }
    return out;
}

// The blend written out once more, apart from the product's code.
inline uint16_t blendOf(uint16_t pixel, int rgb, int alpha) {
    alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
    const int channels[3] = {(rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff};
    const int under[3] = {(pixel >> 8) & 0xf8, (pixel >> 3) & 0xfc, (pixel & 0x1f) << 3};
    int out[3];
    for (int i = 0; i < 3; ++i) {
        out[i] = alpha == 255 ? channels[i]
                 : alpha == 0 ? under[i]
                              : (channels[i] * alpha + under[i] * (255 - alpha)) >> 8;
    }
    return static_cast<uint16_t>(((out[0] & 0xf8) << 8) | ((out[1] & 0xfc) << 3) | (out[2] >> 3));
}

}  // namespace kelvor::test
