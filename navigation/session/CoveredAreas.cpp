/*
 * Keeps a short list of rectangles and answers whether a label's box touches one of them.
 */
#include "navigation/session/CoveredAreas.h"

#include <algorithm>

namespace kelvor {

bool CoveredAreas::add(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (left >= right || top >= bottom) {
        return true;
    }
    if (count_ >= kMax) {
        return false;
    }
    rects_[static_cast<size_t>(count_++)] = {left, top, right, bottom};
    return true;
}

bool CoveredAreas::meets(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    for (int32_t i = 0; i < count_; ++i) {
        const Rect& r = rects_[static_cast<size_t>(i)];
        // With shared rows and a rectangle from column 10 to 20, a label ending at 10 meets it and
        // one starting at 20 does not.
        if (left < r.right && right >= r.left && top < r.bottom && bottom > r.top) {
            return true;
        }
    }
    return false;
}

// Order counts, and slots past count_, left over from before a clear, are not compared.
bool CoveredAreas::operator==(const CoveredAreas& other) const {
    return count_ == other.count_ &&
           std::equal(rects_.begin(), rects_.begin() + count_, other.rects_.begin());
}

}  // namespace kelvor
