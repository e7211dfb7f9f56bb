#pragma once
// Encodes 32-bit pixels (0xAARRGGBB, not premultiplied) as an 8-bit RGBA PNG in memory through
// libpng. The encoding carries nothing but the pixels (no time, no text), so the same pixels
// always give the same bytes.

#include <cstdint>
#include <span>
#include <vector>

namespace kelvor {

class RgbaPngWriter {
public:
    // False, with out empty, when a side is not positive, the pixels are fewer than
    // width x height, or libpng fails.
    [[nodiscard]] static bool encode(std::span<const uint32_t> pixels, int32_t width,
                                     int32_t height, std::vector<uint8_t>& out);
};

}  // namespace kelvor
