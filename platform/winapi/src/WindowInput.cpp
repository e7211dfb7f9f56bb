#include "platform/winapi/src/WindowInput.h"

#include "platform/winapi/src/WindowManager.h"

#include <atomic>

namespace kelvor {
namespace {

std::atomic<bool> held[256];
thread_local bool heldAsTaken[256];

}  // namespace

void WindowInput::key(UINT virtualKey, bool down, bool repeat) {
    if (virtualKey < 256) {
        held[virtualKey].store(down);
    }
    // A repeat count of 1; bit 30: the key was down before; bit 31: it is being released.
    DWORD flags = 1;
    if (!down) {
        flags |= (1u << 30) | (1u << 31);
    } else if (repeat) {
        flags |= 1u << 30;
    }
    // Without a window to take it the key is lost, as on the phone.
    (void)WindowManager::instance().postKey(down ? WM_KEYDOWN : WM_KEYUP, virtualKey,
                                            static_cast<LPARAM>(flags));
}

void WindowInput::stylus(HWND topLevel, Stylus action, int x, int y) {
    HWND target = nullptr;
    POINT point{};
    if (!WindowManager::instance().stylusTarget(topLevel, x, y, target, point)) {
        return;
    }
    UINT message = WM_MOUSEMOVE;
    WPARAM buttons = MK_LBUTTON;
    if (action == Stylus::Down) {
        message = WM_LBUTTONDOWN;
    } else if (action == Stylus::Up) {
        message = WM_LBUTTONUP;
        buttons = 0;
    }
    // Each coordinate as a signed 16-bit word, so that a point left of or above a captured
    // window reads back negative.
    const LPARAM position = MAKELONG(static_cast<WORD>(static_cast<int16_t>(point.x)),
                                     static_cast<WORD>(static_cast<int16_t>(point.y)));
    (void)PostMessageW(target, message, buttons, position);
}

void WindowInput::close(HWND topLevel) { (void)PostMessageW(topLevel, WM_CLOSE, 0, 0); }

bool WindowInput::isDown(UINT virtualKey) { return virtualKey < 256 && held[virtualKey].load(); }

void WindowInput::taken(const MSG& message) {
    if ((message.message == WM_KEYDOWN || message.message == WM_KEYUP) && message.wParam < 256) {
        heldAsTaken[message.wParam] = message.message == WM_KEYDOWN;
    }
}

bool WindowInput::isDownAsTaken(UINT virtualKey) {
    return virtualKey < 256 && heldAsTaken[virtualKey];
}

}  // namespace kelvor
