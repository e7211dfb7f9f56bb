// The task that paints the canvas. Repaint requests only grow a dirty rectangle and wake the
// task; one run paints the current screen, the command menu and the soft-key bar as far as the
// rectangle needs, flushes the back buffer to the window and empties the rectangle.
#pragma once

#include <cstdint>

#include "foundation/Task.h"

namespace kelvor {

class Graphics;
class NavigatorCore;
class SysCanvas;

class Painter : public Task {
public:
    static constexpr int32_t kTag = 991;
    static constexpr int32_t kPriority = 10;

    explicit Painter(SysCanvas& canvas);
    ~Painter() override = default;

    // Forgets the graphics, marks everything dirty, stores the size; the first call adds the
    // task to the core's scheduler. Then takes the back buffer from the services.
    void setSize(NavigatorCore& core, int32_t width, int32_t height, bool first);
    void addDirtyRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void markAllDirty();
    // Always -1: sleeps until the next request.
    int32_t run() override;

    // Inclusive edges; empty when left > right or top > bottom.
    int32_t left() const { return left_; }
    int32_t top() const { return top_; }
    int32_t right() const { return right_; }
    int32_t bottom() const { return bottom_; }
    bool isDirty() const { return left_ <= right_ && top_ <= bottom_; }

private:
    void clearDirty();

    SysCanvas& canvas_;
    Graphics* graphics_ = nullptr;
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t right_ = 0;
    int32_t bottom_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace kelvor
