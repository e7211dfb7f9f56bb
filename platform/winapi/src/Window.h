#pragma once
// One window: what the window manager keeps for a handle. Every field is guarded by the window
// manager's mutex.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/winapi/src/EditControl.h"
#include "platform/winapi/src/FrameBuffer.h"
#include "platform/winapi/src/MessageQueue.h"
#include "platform/winapi/src/WindowClass.h"

namespace kelvor {

class Window {
public:
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    // Null for a top-level window.
    HWND parent = nullptr;
    std::vector<HWND> children;
    // The queue of the thread that made the window, which handles its messages.
    std::shared_ptr<MessageQueue> queue;
    HINSTANCE instance = nullptr;
    UINT_PTR id = 0;
    LONG_PTR userData = 0;
    // In the parent's client coordinates; in screen coordinates for a top-level window. The
    // client area is the whole window.
    RECT rect{};
    std::u16string text;
    bool visible = false;
    // The update region, kept as its bounding rectangle in client coordinates.
    bool invalid = false;
    RECT update{};
    bool erase = false;
    bool destroying = false;
    // A top-level window's pixels; null for a child, which draws into its top-level window's.
    std::shared_ptr<FrameBuffer> frame;
    // The state of an EDIT control; null for other windows.
    std::shared_ptr<EditControl> edit;

    int width() const { return rect.right - rect.left; }
    int height() const { return rect.bottom - rect.top; }
};

}  // namespace kelvor
