#pragma once
// The one way input reaches the windows: the X11 display and the scripted input of runs without
// a person both call it, so that both give the same messages. Keys are queued for the focus
// window (else the foreground window) of the moment the window's thread takes them, after its
// posted messages, as WM_KEYDOWN and WM_KEYUP with the virtual-key code, bit 30 of
// lParam set on an auto-repeated press and on every release, bit 31 on a release; the window's
// thread makes WM_CHAR of them with TranslateMessage. Stylus events are posted to the window
// under the point, or to the capture window, as WM_LBUTTONDOWN, WM_MOUSEMOVE and WM_LBUTTONUP
// with x in the low and y in the high 16 bits of lParam (that window's client coordinates) and
// MK_LBUTTON in wParam while the stylus is down.

#include <windows.h>

namespace kelvor {

class WindowInput {
public:
    enum class Stylus { Down, Move, Up };

    // repeat: the key is held and this press is the keyboard's auto-repeat.
    static void key(UINT virtualKey, bool down, bool repeat);
    // (x, y) in the client coordinates of the top-level window the event happened on.
    static void stylus(HWND topLevel, Stylus action, int x, int y);
    // The window's close button: WM_CLOSE.
    static void close(HWND topLevel);
    // Whether a key is held now, as the input has told.
    static bool isDown(UINT virtualKey);
    // A key message was taken from the calling thread's queue: the thread's own key state,
    // which TranslateMessage reads, so that a character gets the shift state of its moment
    // even when later key messages already wait in the queue.
    static void taken(const MSG& message);
    static bool isDownAsTaken(UINT virtualKey);
};

}  // namespace kelvor
