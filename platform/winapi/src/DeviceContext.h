#pragma once
// A device context and its drawing state. A window's context (BeginPaint, GetDC) draws into the
// frame buffer of the window's top-level window: the window's client area starts at origin
// within it, bounds is the part of the client area that lies in the frame, and drawing is kept
// inside clip (bounds narrowed to the paint rectangle for BeginPaint); all in frame buffer
// coordinates. A memory context (CreateCompatibleDC) draws into the bitmap selected into it.
// Both keep the selected objects, a clip region, colours, background mode and text alignment.
// The drawing calls find the context by its HDC through this table. A context is used by one
// thread at a time, as on Windows; the frame buffer's mutex guards its pixels.

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/winapi/src/FrameBuffer.h"
#include "platform/winapi/src/GdiObject.h"
#include "platform/winapi/src/PixelView.h"

namespace kelvor {

class DeviceContext {
public:
    // A window's context; a null surface is the screen's, where drawing is dropped.
    DeviceContext(HWND window, std::shared_ptr<FrameBuffer> surface, POINT origin, RECT bounds,
                  RECT clip);
    // A memory context with the 1 x 1 bitmap selected.
    DeviceContext();
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    HWND window() const { return window_; }
    bool isMemory() const { return memory_; }
    const std::shared_ptr<FrameBuffer>& surface() const { return surface_; }
    POINT origin() const { return origin_; }
    RECT clip() const { return clip_; }

    // ---- Selected objects ----
    // Returns the handle of the object of the same kind that it replaces; null when the object
    // cannot be selected here (a bitmap into a window's context, a bitmap in use elsewhere, a
    // region or palette, which have calls of their own).
    HGDIOBJ select(const std::shared_ptr<GdiObject>& object);
    const std::shared_ptr<GdiObject>& bitmap() const { return bitmap_; }
    const std::shared_ptr<GdiObject>& brush() const { return brush_; }
    const std::shared_ptr<GdiObject>& font() const { return font_; }
    // The clip region in the context's coordinates; none removes it.
    void setClipRegion(const RECT* region);

    // ---- The pixels ----
    // The mutex to hold while touching the pixels: the frame buffer's, null for a memory
    // context (its bits are the caller's, as a DIB section's are on Windows).
    std::mutex* pixelMutex() const;
    // With pixelMutex() held: the surface's pixels (empty for the screen's context), and where
    // drawing may go in surface coordinates (inside the surface, the clip and the clip region).
    PixelView pixels() const;
    RECT drawable() const;
    // With pixelMutex() held: the area a blit may read from, in surface coordinates.
    RECT readable() const;
    // What the log of drawn texts names as the surface: the window or the bitmap.
    std::string surfaceName() const;

    // ---- State ----
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backgroundColor = RGB(255, 255, 255);
    int backgroundMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;

    // The process's contexts by handle. Values are never reused.
    static HDC add(std::shared_ptr<DeviceContext> context);
    static std::shared_ptr<DeviceContext> find(HDC handle);
    static std::shared_ptr<DeviceContext> remove(HDC handle);

private:
    void selectDefaults();

    const HWND window_ = nullptr;
    const bool memory_ = false;
    const std::shared_ptr<FrameBuffer> surface_;
    const POINT origin_{};
    const RECT bounds_{};
    const RECT clip_{};
    std::shared_ptr<GdiObject> bitmap_;
    std::shared_ptr<GdiObject> pen_;
    std::shared_ptr<GdiObject> brush_;
    std::shared_ptr<GdiObject> font_;
    bool hasRegion_ = false;
    RECT region_{};
};

}  // namespace kelvor
