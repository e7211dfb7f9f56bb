/*
 * Sets the buffer's size and refills it white under the lock, so no old pixels survive a resize.
 */
#include "platform/winapi/src/FrameBuffer.h"

#include <algorithm>

namespace kelvor {

void FrameBuffer::resize(int width, int height) {
    std::lock_guard<std::mutex> lock(mutex_);
    width_ = std::clamp(width, 0, kMaxSide);
    height_ = std::clamp(height, 0, kMaxSide);
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), kWhite);
}

}  // namespace kelvor
