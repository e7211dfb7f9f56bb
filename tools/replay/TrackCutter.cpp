/*
 * Checks, cuts and counts track points one by one, with the last accepted point as the only
 * position kept between calls.
 */
#include "tools/replay/TrackCutter.h"

#include <algorithm>
#include <cstdlib>

namespace kelvor {

bool TrackCutter::add(Point p, std::vector<Point>* out) {
    if (p.x < 0 || p.y < 0 || p.x > kMaxCoordinate || p.y > kMaxCoordinate) {
        return false;
    }
    if (count_ > 0) {
        if (last_.x == p.x && last_.y == p.y) {
            return true;
        }
        const Point from = last_;
        // The longer axis decides: 300 m gives 3 parts of 100, and exactly 127 already gives 2.
        const int32_t parts =
            std::max(std::abs(p.x - from.x), std::abs(p.y - from.y)) / kMaxStep + 1;
        for (int32_t k = 1; k < parts && out != nullptr; ++k) {
            out->push_back({static_cast<int32_t>(from.x + int64_t{p.x - from.x} * k / parts),
                            static_cast<int32_t>(from.y + int64_t{p.y - from.y} * k / parts)});
        }
        // Counted even without out, so a dry pass yields the same count.
        count_ += parts - 1;
    }
    if (out != nullptr) {
        out->push_back(p);
    }
    ++count_;
    last_ = p;
    return true;
}

}  // namespace kelvor
