/*
 * Holds an image as a row-by-row array of pixels and copies rectangles out of it.
 */
#include "tests/support/FakeImage.h"

#include <algorithm>

namespace kelvor {

// Negative sizes become 0, giving an empty image. The pixel count uses the clamped members, so
// they must stay declared before pixels_.
FakeImage::FakeImage(int32_t width, int32_t height, bool isMutable, bool hasAlpha)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      mutable_(isMutable),
      hasAlpha_(hasAlpha),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

void FakeImage::getRgb(std::span<uint32_t> target, int32_t offset, int32_t rowLength, int32_t x,
                       int32_t y, int32_t width, int32_t height) const {
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            const int64_t sourceX = int64_t{x} + column;
            const int64_t sourceY = int64_t{y} + row;
            // With offset 2 and rowLength 5, row 1, column 3 lands at 2 + 5 + 3 = 10. The 64-bit
            // sums keep large arguments from wrapping past the range checks.
            const int64_t place = int64_t{offset} + int64_t{row} * rowLength + column;
            if (sourceX < 0 || sourceY < 0 || sourceX >= width_ || sourceY >= height_ ||
                place < 0 || place >= static_cast<int64_t>(target.size())) {
                // Pixels outside the image or the target are skipped, leaving those target entries
                // unchanged.
                continue;
            }
            target[static_cast<size_t>(place)] =
                pixels_[static_cast<size_t>(sourceY * width_ + sourceX)];
        }
    }
}

}  // namespace kelvor
