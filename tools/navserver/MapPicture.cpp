/*
 * Draws squares and thick lines into one RGB byte buffer and encodes it with libpng. Rows are
 * stored top down, three bytes a pixel with no padding, and drawing, reading back and encoding all
 * rely on that layout. A line is first cut to the canvas, then stepped pixel by pixel, stamping a
 * square at each step; a dot is a single stamp. Later drawing overwrites earlier, so the order of
 * calls decides what stays visible.
 */
#include "tools/navserver/MapPicture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelvor {

namespace {

// Clips the segment to the box [lo, hi] in both axes (Liang-Barsky, in doubles: the ends
// may lie far outside 32 bits' worth of pixels). False when nothing of it is inside.
bool clip(double& x0, double& y0, double& x1, double& y1, double lo, double hiX, double hiY) {
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - lo, hiX - x0, y0 - lo, hiY - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: the segment is either wholly beyond it or not limited by it, and
        // dividing by zero is avoided.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this side, so t0 rises; otherwise it leaves
        // and t1 falls. From x = -10 to 10 with lo = 0, p is -20 and q is -10, so t0 becomes 0.5
        // and the new start is x = 0.
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    const double sx = x0;
    const double sy = y0;
    x0 = sx + t0 * dx;
    y0 = sy + t0 * dy;
    x1 = sx + t1 * dx;
    y1 = sy + t1 * dy;
    return true;
}

}  // namespace

MapPicture::MapPicture(int32_t width, int32_t height, Colour background) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        // Both sides stay 0 and the buffer empty, which is what isEmpty() reports.
        return;
    }
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0; i < pixels_.size(); i += 3) {
        pixels_[i] = background.r;
        pixels_[i + 1] = background.g;
        pixels_[i + 2] = background.b;
    }
}

void MapPicture::fill(int64_t x, int64_t y, int32_t side, Colour colour) {
    // An even side reaches one pixel further left and up: side 4 at x = 10 covers 8 to 11, side 3
    // covers 9 to 11.
    const int64_t half = side / 2;
    const int64_t left = std::max<int64_t>(0, x - half);
    const int64_t top = std::max<int64_t>(0, y - half);
    const int64_t right = std::min<int64_t>(width_ - 1, x - half + side - 1);
    const int64_t bottom = std::min<int64_t>(height_ - 1, y - half + side - 1);
    for (int64_t row = top; row <= bottom; ++row) {
        for (int64_t col = left; col <= right; ++col) {
            const size_t at = (static_cast<size_t>(row) * static_cast<size_t>(width_) +
                               static_cast<size_t>(col)) *
                              3;
            pixels_[at] = colour.r;
            pixels_[at + 1] = colour.g;
            pixels_[at + 2] = colour.b;
        }
    }
}

void MapPicture::line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t thickness,
                      Colour colour) {
    if (isEmpty()) return;
    // The brush may reach a line just outside the canvas: clip to the canvas grown by it.
    const double margin = thickness;
    double ax = static_cast<double>(x0);
    double ay = static_cast<double>(y0);
    double bx = static_cast<double>(x1);
    double by = static_cast<double>(y1);
    if (!clip(ax, ay, bx, by, -margin, width_ - 1 + margin, height_ - 1 + margin)) return;
    int64_t cx = std::llround(ax);
    int64_t cy = std::llround(ay);
    const int64_t ex = std::llround(bx);
    const int64_t ey = std::llround(by);
    const int64_t dx = std::llabs(ex - cx);
    const int64_t dy = -std::llabs(ey - cy);
    const int64_t stepX = cx < ex ? 1 : -1;
    const int64_t stepY = cy < ey ? 1 : -1;
    // Bresenham's error term, with dy kept negative. Both tests below use the same doubled value,
    // so one pass may step diagonally: (0,0) to (2,1) visits (1,1), then (2,1).
    int64_t error = dx + dy;
    for (;;) {
        fill(cx, cy, thickness, colour);
        if (cx == ex && cy == ey) break;
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            cx += stepX;
        }
        if (twice <= dx) {
            error += dx;
            cy += stepY;
        }
    }
}

void MapPicture::dot(int64_t x, int64_t y, int32_t side, Colour colour) {
    // Dropping distant points here also keeps the subtraction in fill from overflowing on extreme
    // coordinates.
    if (isEmpty() || x < -side || y < -side || x > width_ + side || y > height_ + side) return;
    fill(x, y, side, colour);
}

MapPicture::Colour MapPicture::pixel(int32_t x, int32_t y) const {
    // Outside the canvas the answer is black, the same as for a black pixel.
    if (isEmpty() || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const size_t at =
        (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
}

bool MapPicture::encodePng(std::vector<uint8_t>& out) const {
    if (isEmpty()) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed; a failure here leaves out untouched.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels_.data(), 0, nullptr) == 0) {
        return false;
    }
    out.resize(size);
    if (png_image_write_to_memory(&image, out.data(), &size, 0, pixels_.data(), 0, nullptr) == 0) {
        out.clear();
        return false;
    }
    // The second call sets size to the bytes really written.
    out.resize(size);
    return true;
}

}  // namespace kelvor
