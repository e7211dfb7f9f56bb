#pragma once
// A device context that draws into a window: BeginPaint and GetDC make one, EndPaint and
// ReleaseDC end it. Its surface is the frame buffer of the window's top-level window; the
// window's client area starts at origin within it and drawing is kept inside clip (frame buffer
// coordinates; the part of the client area that lies in the frame, narrowed to the paint
// rectangle for BeginPaint). The drawing calls of the drawing layer find the context by its HDC
// through this table.

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/winapi/src/FrameBuffer.h"

namespace kelvor {

class DeviceContext {
public:
    DeviceContext(HWND window, std::shared_ptr<FrameBuffer> surface, POINT origin, RECT clip)
        : window_(window), surface_(std::move(surface)), origin_(origin), clip_(clip) {}
    virtual ~DeviceContext() = default;

    HWND window() const { return window_; }
    const std::shared_ptr<FrameBuffer>& surface() const { return surface_; }
    POINT origin() const { return origin_; }
    RECT clip() const { return clip_; }

    // The process's contexts by handle. Values are never reused.
    static HDC add(std::shared_ptr<DeviceContext> context);
    static std::shared_ptr<DeviceContext> find(HDC handle);
    static std::shared_ptr<DeviceContext> remove(HDC handle);

private:
    const HWND window_;
    const std::shared_ptr<FrameBuffer> surface_;
    const POINT origin_;
    const RECT clip_;
};

}  // namespace kelvor
