#pragma once
// A picture the stand-in server draws for a map view: an RGB canvas of the asked size with
// thick lines and dots on it, handed out as PNG bytes.

#include <cstdint>
#include <vector>

namespace kelvor {

class MapPicture {
public:
    // The largest side the server draws: a client never asks for more than its screen, and a
    // request beyond it is refused rather than allocated.
    static constexpr int32_t kMaxSide = 2048;

    struct Colour {
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
    };

    // A canvas filled with background; a side outside 1..kMaxSide gives an empty picture.
    MapPicture(int32_t width, int32_t height, Colour background);

    bool isEmpty() const { return pixels_.empty(); }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // A line of the given thickness (pixels) between two points; the parts outside the canvas
    // are left out. Points far outside are clipped before stepping, so the work stays within
    // the canvas whatever the coordinates.
    void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t thickness, Colour colour);
    // A filled square of the given side centred on a point.
    void dot(int64_t x, int64_t y, int32_t side, Colour colour);
    Colour pixel(int32_t x, int32_t y) const;

    // The canvas as an 8-bit RGB PNG; false when it is empty or does not encode.
    [[nodiscard]] bool encodePng(std::vector<uint8_t>& out) const;

private:
    void fill(int64_t x, int64_t y, int32_t side, Colour colour);

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace kelvor
