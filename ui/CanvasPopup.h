// The popup box that all screens share, as the canvas, the screens and the painter use it.
#pragma once

#include <cstdint>

namespace kelvor {

class Graphics;
class NavigatorCore;
class PopupListener;
class String;

class CanvasPopup {
public:
    virtual ~CanvasPopup() = default;

    virtual void init(NavigatorCore& core) = 0;
    // The listener that the next layout keeps (null: none); it is told when the user
    // dismisses the popup. A box without listeners ignores it.
    virtual void setNextListener(PopupListener* listener) { (void)listener; }
    // Lays the box out for a text (and an optional second text, null for none) on a screen of
    // width x height, or in the given area.
    virtual void layoutText(const String& text, const String& second, int32_t width,
                            int32_t height) = 0;
    virtual void layoutInArea(const String& text, int32_t x, int32_t y, int32_t width,
                              int32_t height) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Advances after a paint.
    virtual void resume() = 0;
    virtual void dismiss() = 0;
    virtual bool isRunning() const = 0;
    // Phase 0 is the underlay (true when it painted the whole screen), 1 the overlay.
    virtual bool paint(Graphics& graphics, int32_t phase) = 0;
};

}  // namespace kelvor
