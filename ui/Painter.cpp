/*
 * Gathers repaint requests into one bounding rectangle and, when the scheduler runs the task,
 * draws the canvas' screen, menu and bar through that clip and flushes the result. Requests only
 * widen the rectangle; drawing waits for run(), which empties it afterwards and returns to waiting
 * for a wake. setSize() must come first, since it supplies the back buffer and the bounds that the
 * rectangle is clamped to.
 */
#include "ui/Painter.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "foundation/Scheduler.h"
#include "platform/Graphics.h"
#include "platform/SysServices.h"
#include "ui/CanvasBar.h"
#include "ui/CanvasMenu.h"
#include "ui/CanvasPopup.h"
#include "ui/KeyRepeatTimer.h"
#include "ui/SysCanvas.h"
#include "ui/UiComponent.h"

namespace kelvor {

Painter::Painter(SysCanvas& canvas) : Task("Painter", kTag), canvas_(canvas) {}

void Painter::setSize(NavigatorCore& core, int32_t width, int32_t height, bool first) {
    // While this is null, run() returns early and keeps the pending rectangle.
    graphics_ = nullptr;
    width_ = width;
    height_ = height;
    markAllDirty();
    if (first) {
        core.scheduler().addTask(*this, kPriority);
    }
    graphics_ = core.sysServices().GetBackBuffer();
}

void Painter::addDirtyRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    left_ = std::min(left_, x);
    top_ = std::min(top_, y);
    // Edges are inclusive: x 10 with w 20 ends at 29.
    right_ = std::max(right_, x + w - 1);
    bottom_ = std::max(bottom_, y + h - 1);
}

void Painter::markAllDirty() {
    left_ = 0;
    top_ = 0;
    right_ = width_ - 1;
    bottom_ = height_ - 1;
}

void Painter::clearDirty() {
    // Empty is stored inverted so that the next min/max union takes over the new edges: at width
    // 240, 239..0 joined with 10..29 gives 10..29.
    left_ = width_ - 1;
    top_ = height_ - 1;
    right_ = 0;
    bottom_ = 0;
}

int32_t Painter::run() {
    UiComponent* screen = canvas_.currentScreen();
    if (graphics_ == nullptr || screen == nullptr || !graphics_->isDoubleBuffered()) {
        return kWaitForWake;
    }
    Graphics& g = *graphics_;
    // Requests may reach past the surface; the clip never does.
    const int32_t left = std::max(left_, 0);
    const int32_t top = std::max(top_, 0);
    const int32_t right = std::min(right_, width_ - 1);
    const int32_t bottom = std::min(bottom_, height_ - 1);
    bool full = false;
    if (left <= right && top <= bottom) {
        g.setClip(left, top, right - left + 1, bottom - top + 1);
        CanvasMenu* menu = canvas_.menuInUse();
        CanvasBar* bar = canvas_.barInUse();
        const bool menuOpen = menu != nullptr && menu->isOpen();
        int32_t paintedBottom = bottom;
        if (menuOpen && menu->isFullScreen()) {
            menu->paint(g);
        } else {
            bool paintScreen = !menuOpen;
            if (menuOpen && bar != nullptr && bar->wantsFullRepaint()) {
                markAllDirty();
                paintedBottom = height_ - 1;
                g.setClip(0, 0, width_, height_);
                paintScreen = true;
            } else if (menuOpen) {
                // The screen can be left alone only if the open menu covers the whole clip. A menu
                // at x 10 of width 100 covers 10 to 109, so a right edge of 110 repaints the
                // screen beneath.
                const bool inside = left >= menu->x() && top >= menu->y() &&
                                    right < menu->x() + menu->width() &&
                                    bottom < menu->y() + menu->height();
                paintScreen = !inside;
            }
            if (paintScreen) {
                screen->paint(g);
                // Means that the screen was drawn, even if only through a small clip.
                full = true;
            }
            if (menuOpen) {
                menu->paint(g);
            }
        }
        if (bar != nullptr && !bar->isHidden() &&
            (bar->isPlacedAtTop() || paintedBottom >= bar->top())) {
            bar->paint(g);
        }
        g.flush();
    }
    if (full) {
        screen->onPainted(true);
    }
    // Popup and key repeat advance here even when nothing was dirty.
    if (CanvasPopup* popup = canvas_.popupBox(); popup != nullptr && popup->isRunning()) {
        popup->resume();
    }
    if (canvas_.keyRepeatTimer().kind() != KeyRepeatTimer::kStopped) {
        canvas_.keyRepeatTimer().resume();
    }
    clearDirty();
    return kWaitForWake;
}

}  // namespace kelvor
