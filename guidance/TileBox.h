#pragma once

#include <cstdint>

namespace kelvor {

// A tile of the route's quadtree in map units, both corners inclusive. The writer that builds the
// tree and the reader that walks it must split a tile the same way, so both use this one.
struct TileBox {
    int32_t x1, y1, x2, y2;  // no default: the walk keeps arrays of boxes it fills as it goes

    // Quadrant q: 0 and 1 the upper half (larger y), 2 and 3 the lower; 0 and 2 left. The middle
    // is taken in 64 bits so that boxes spanning the whole int32 range do not overflow.
    TileBox quadrant(uint32_t q) const {
        const auto mx = static_cast<int32_t>((int64_t{x1} + x2) >> 1);
        const auto my = static_cast<int32_t>((int64_t{y1} + y2) >> 1);
        // Chosen without branches: the walk meets quadrants in no order a predictor could learn.
        const bool right = (q & 1) != 0;
        const bool lower = (q & 2) != 0;
        return {right ? mx : x1, lower ? y1 : my, right ? x2 : mx, lower ? my : y2};
    }
};

}  // namespace kelvor
