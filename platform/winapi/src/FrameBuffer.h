#pragma once
// The pixels of one top-level window's client area: RGB565, one 16-bit word per pixel, rows from
// the top, width words per row. The window's thread draws into it through window device
// contexts (DeviceContext); the display thread reads it to show the window. Both hold mutex()
// while they touch the pixels, and a drawer calls WindowManager::frameChanged when it is done,
// so that the display shows the new frame.

#include <cstdint>
#include <mutex>
#include <vector>

namespace kelvor {

class FrameBuffer {
public:
    FrameBuffer(int width, int height) { resize(width, height); }

    int width() const { return width_; }
    int height() const { return height_; }
    std::mutex& mutex() const { return mutex_; }
    // Row-major pixels, width() x height(); hold mutex() while reading or writing them.
    uint16_t* pixels() { return pixels_.data(); }
    const uint16_t* pixels() const { return pixels_.data(); }
    // A new size; the pixels become white. Takes mutex() itself.
    void resize(int width, int height);

    static constexpr uint16_t kWhite = 0xffff;
    // Negative sizes are taken as 0; a size is bounded so that a window can never ask for more
    // than kMaxSide x kMaxSide pixels.
    static constexpr int kMaxSide = 4096;

private:
    mutable std::mutex mutex_;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint16_t> pixels_;
};

}  // namespace kelvor
