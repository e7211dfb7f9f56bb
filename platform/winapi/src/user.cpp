// User family of the stand-in Windows API: window classes and windows, message queues, timers,
// focus and capture, painting, the screen's metrics, string resources and message boxes. The
// window manager keeps the state; these calls check their arguments and hand over.

#include <windows.h>

#include "platform/winapi/src/DeviceContext.h"
#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/DeviceWindows.h"
#include "platform/winapi/src/StringTable.h"
#include "foundation/Utf8.h"
#include "platform/winapi/src/WindowInput.h"
#include "platform/winapi/src/WindowManager.h"

#include <algorithm>
#include <cstdio>
#include <string>

using kelvor::WindowManager;

namespace {

// Carries a program's window calls to the one WindowManager and turns its answers into the results
// and error codes of Windows. In a message loop, GetMessageW or PeekMessageW takes a message,
// TranslateMessage may add a WM_CHAR for it, and DispatchMessageW runs the timer or window
// procedure; what that procedure does not handle belongs in DefWindowProcW. Window text travels as
// messages too, so a window's own procedure can answer for it. A context from BeginPaint or GetDC
// goes back through EndPaint or ReleaseDC, which also report the drawing to the manager.
std::string toUtf8(const char16_t* text) {
    return text == nullptr ? std::string() : kelvor::utf8Of(text);
}

// The character a key types on the device's keyboard; 0 for keys that type none.
WCHAR characterOf(UINT key, bool shift) {
    // Letter keys carry the codes of the ASCII capitals, so the lower case is plain arithmetic:
    // key 0x41 gives 'A' with shift, and 0x41 - 0x41 + 0x61, which is 'a', without it. Caps lock
    // plays no part.
    if (key >= 'A' && key <= 'Z') {
        return static_cast<WCHAR>(shift ? key : key - 'A' + 'a');
    }
    if (key >= '0' && key <= '9') {
        // The symbols over the digits of the keyboard's top row.
        static constexpr char16_t kShifted[] = u")!@#$%^&*(";
        // The symbols are ordered by digit, starting at 0: shift with '2' reads index 2, which is
        // '@', and shift with '0' reads index 0, which is ')'.
        return static_cast<WCHAR>(shift ? kShifted[key - '0'] : key);
    }
    // Keypad digits come out the same with or without shift.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
        return static_cast<WCHAR>('0' + (key - VK_NUMPAD0));
    }
    // For the first five keys the key code is the character itself: VK_RETURN is 13, the carriage
    // return. The keypad operators need a mapping of their own.
    switch (key) {
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_SPACE:
            return static_cast<WCHAR>(key);
        case VK_MULTIPLY:
            return u'*';
        case VK_ADD:
            return u'+';
        case VK_SUBTRACT:
            return u'-';
        case VK_DECIMAL:
            return u'.';
        case VK_DIVIDE:
            return u'/';
        default:
            return 0;
    }
}

}  // namespace

// ---- Classes and windows ----

ATOM RegisterClassW(const WNDCLASSW* lpWndClass) {
    if (lpWndClass == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return WindowManager::instance().registerClass(*lpWndClass);
}

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                     int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                     HINSTANCE hInstance, LPVOID lpParam) {
    // The values follow the member order of CREATESTRUCTW, not that of the parameters: height
    // comes before width and Y before X. All four are integers, so a swapped pair would still
    // compile.
    const CREATESTRUCTW create{lpParam,
                               hInstance,
                               hMenu,
                               hWndParent,
                               nHeight,
                               nWidth,
                               Y,
                               X,
                               static_cast<LONG>(dwStyle),
                               lpWindowName,
                               lpClassName,
                               dwExStyle};
    WNDPROC procedure = nullptr;
    return WindowManager::instance().create(create, &procedure);
}

BOOL DestroyWindow(HWND hWnd) { return WindowManager::instance().destroy(hWnd); }

BOOL IsWindow(HWND hWnd) { return WindowManager::instance().exists(hWnd) ? TRUE : FALSE; }

BOOL IsChild(HWND hWndParent, HWND hWnd) {
    return WindowManager::instance().isDescendant(hWndParent, hWnd) ? TRUE : FALSE;
}

HWND GetParent(HWND hWnd) { return WindowManager::instance().parentOf(hWnd); }

BOOL ShowWindow(HWND hWnd, int nCmdShow) { return WindowManager::instance().show(hWnd, nCmdShow); }

BOOL IsWindowVisible(HWND hWnd) { return WindowManager::instance().isVisible(hWnd) ? TRUE : FALSE; }

// The place in the stacking order is not passed on; position, size and flags are.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    (void)hWndInsertAfter;
    return WindowManager::instance().setPosition(hWnd, X, Y, cx, cy, uFlags);
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
    if (lpRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The last argument picks the rectangle: false here for the client area, true in GetWindowRect
    // for the whole window.
    return WindowManager::instance().rectOf(hWnd, *lpRect, false) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    if (lpRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WindowManager::instance().rectOf(hWnd, *lpRect, true) ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
    // Checked before sending, because a 0 from the window procedure could not tell a bad handle
    // from a refused text.
    if (!WindowManager::instance().exists(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) != 0 ? TRUE
                                                                                      : FALSE;
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    if (lpString == nullptr || nMaxCount <= 0) {
        return 0;
    }
    // Makes the buffer read as an empty string even if the handle is bad or the window procedure
    // writes nothing.
    lpString[0] = 0;
    if (!WindowManager::instance().exists(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                         reinterpret_cast<LPARAM>(lpString)));
}

// With the default handling this counts UTF-16 units without the closing zero, so a buffer for
// GetWindowTextW needs one more.
int GetWindowTextLengthW(HWND hWnd) {
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    return WindowManager::instance().setLong(hWnd, nIndex, dwNewLong);
}

LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
    return WindowManager::instance().getLong(hWnd, nIndex);
}

// Serves a procedure that replaced another through SetWindowLongPtrW: it passes on here what it
// does not handle itself. The call is direct, with neither the queue nor the manager involved.
LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (lpPrevWndFunc == nullptr) {
        return 0;
    }
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    WindowManager& manager = WindowManager::instance();
    switch (Msg) {
        case WM_CLOSE:
            (void)DestroyWindow(hWnd);
            return 0;
        case WM_SETTEXT: {
            const auto* text = reinterpret_cast<const WCHAR*>(lParam);
            // A null text clears the title instead of failing.
            return manager.setText(hWnd, text == nullptr ? u"" : text) ? TRUE : FALSE;
        }
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<WCHAR*>(lParam);
            std::u16string text;
            // A wParam of 0 has to stop here: the subtraction below is unsigned and would wrap to
            // a huge count, defeating the limit.
            if (buffer == nullptr || wParam == 0 || !manager.text(hWnd, text)) {
                return 0;
            }
            // wParam counts the closing zero, the result does not: for a text of 6 units and a
            // wParam of 5, 4 units and the zero are written and 4 is returned.
            const size_t count = std::min<size_t>(text.size(), wParam - 1);
            std::copy_n(text.data(), count, buffer);
            buffer[count] = 0;
            return static_cast<LRESULT>(count);
        }
        case WM_GETTEXTLENGTH: {
            std::u16string text;
            return manager.text(hWnd, text) ? static_cast<LRESULT>(text.size()) : 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // EndPaint reads paint.hdc, which holds nothing usable until BeginPaint has succeeded,
            // so it runs just in that case.
            if (BeginPaint(hWnd, &paint) != nullptr) {
                (void)EndPaint(hWnd, &paint);
            }
            return 0;
        }
        case WM_ERASEBKGND: {
            // The class's brush paints the background; the window counts as erased when its
            // class has one.
            const HBRUSH brush = manager.classBackground(hWnd);
            // Answering 0 tells the sender that the background still has to be erased. In the
            // other case wParam carries the device context to fill.
            if (brush == nullptr) {
                return 0;
            }
            RECT client{};
            if (GetClientRect(hWnd, &client)) {
                (void)FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            }
            return 1;
        }
        default:
            return 0;
    }
}

HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
    const std::u16string className = lpClassName != nullptr ? lpClassName : u"";
    const std::u16string title = lpWindowName != nullptr ? lpWindowName : u"";
    // Null and empty stay apart: a null argument is handed on as null, meaning that this property
    // does not matter, while an empty string is handed on as a value to look for.
    return kelvor::DeviceWindows::find(lpClassName != nullptr ? &className : nullptr,
                                       lpWindowName != nullptr ? &title : nullptr);
}

BOOL SetForegroundWindow(HWND hWnd) { return kelvor::DeviceWindows::activate(hWnd) ? TRUE : FALSE; }

HWND GetForegroundWindow() { return WindowManager::instance().foreground(); }

// ---- Messages and queues ----

BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (lpMsg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // This is -1 although the type is BOOL, and -1 counts as true: a message loop has to test
        // for a result above 0, or it will go on after an error.
        return -1;
    }
    // The first flag takes the message off the queue. The second is where this call differs from
    // PeekMessageW, which must come back at once when nothing is there.
    const int got =
        WindowManager::instance().take(*lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true, true);
    if (got < 0) {
        return -1;
    }
    return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (lpMsg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int got = WindowManager::instance().take(*lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax,
                                                   (wRemoveMsg & PM_REMOVE) != 0, false);
    // Unlike in GetMessageW, WM_QUIT gives TRUE like other messages, so a loop built on this call
    // has to look for it in lpMsg. An error from the manager reads as no message.
    return got > 0 ? TRUE : FALSE;
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return WindowManager::instance().post(hWnd, Msg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return WindowManager::instance().send(hWnd, Msg, wParam, lParam);
}

BOOL TranslateMessage(const MSG* lpMsg) {
    // Characters come from WM_KEYDOWN alone; the key message itself is left as it is and still has
    // to be dispatched.
    if (lpMsg == nullptr || lpMsg->message != WM_KEYDOWN) {
        return FALSE;
    }
    const WCHAR character =
        characterOf(static_cast<UINT>(lpMsg->wParam), kelvor::WindowInput::isDownAsTaken(VK_SHIFT));
    if (character == 0) {
        return FALSE;
    }
    // The copy keeps the window, lParam and other members of the key press; just the message and
    // wParam change.
    MSG typed = *lpMsg;
    typed.message = WM_CHAR;
    typed.wParam = character;
    WindowManager::instance().postFirst(typed);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
    if (lpMsg == nullptr) {
        return 0;
    }
    // A timer with a procedure of its own carries it in lParam. This has to come before the test
    // for a null window, since such a timer may have no window.
    if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
        const auto procedure = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        procedure(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
        return 0;
    }
    // A message posted without a window has no procedure to go to. The loop that took it must
    // handle it before this point.
    if (lpMsg->hwnd == nullptr) {
        return 0;
    }
    const WNDPROC procedure = WindowManager::instance().procedureOf(lpMsg->hwnd);
    if (procedure == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return procedure(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

void PostQuitMessage(int nExitCode) { WindowManager::instance().postQuit(nExitCode); }

// ---- Timers ----

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    return WindowManager::instance().setTimer(hWnd, nIDEvent, uElapse, lpTimerFunc);
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    return WindowManager::instance().killTimer(hWnd, uIDEvent);
}

// ---- Focus, capture ----

HWND SetFocus(HWND hWnd) { return WindowManager::instance().setFocus(hWnd); }

HWND GetFocus() { return WindowManager::instance().focus(); }

HWND SetCapture(HWND hWnd) { return WindowManager::instance().setCapture(hWnd); }

// Reports success whatever the manager answers, so releasing without a capture is no error for the
// caller.
BOOL ReleaseCapture() {
    (void)WindowManager::instance().releaseCapture();
    return TRUE;
}

HWND GetCapture() { return WindowManager::instance().capture(); }

// ---- Painting ----

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    return WindowManager::instance().invalidate(hWnd, lpRect, bErase != FALSE);
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
    return WindowManager::instance().validate(hWnd, lpRect);
}

BOOL UpdateWindow(HWND hWnd) { return WindowManager::instance().update(hWnd); }

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
    // Regions are not kept: a region asks for the whole window.
    (void)hrgnUpdate;
    return WindowManager::instance().redraw(hWnd, lprcUpdate, flags);
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    if (lpPaint == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return WindowManager::instance().beginPaint(hWnd, *lpPaint);
}

// Gives back the context that BeginPaint put in lpPaint, then reports the window as drawn on. The
// report goes out even when lpPaint is null, and the result is TRUE in either case.
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
    if (lpPaint != nullptr) {
        (void)kelvor::DeviceContext::remove(lpPaint->hdc);
    }
    WindowManager::instance().frameChanged(hWnd);
    WindowManager::instance().drawnOver(hWnd);
    return TRUE;
}

HDC GetDC(HWND hWnd) { return WindowManager::instance().getDC(hWnd); }

int ReleaseDC(HWND hWnd, HDC hDC) {
    // An unknown context, such as one released before, gives 0 and no report of drawing. A null
    // hWnd still releases the context but leaves no window to report.
    if (kelvor::DeviceContext::remove(hDC) == nullptr) {
        return 0;
    }
    if (hWnd != nullptr) {
        WindowManager::instance().frameChanged(hWnd);
        WindowManager::instance().drawnOver(hWnd);
    }
    return 1;
}

// ---- The screen ----

int GetSystemMetrics(int nIndex) {
    const kelvor::DisplaySettings display = kelvor::DeviceFolder::display();
    switch (nIndex) {
        case SM_CXSCREEN:
            return display.width;
        case SM_CYSCREEN:
            return display.height;
        // Adding 48, half of 96, rounds to the nearest pixel: at 120 dots per inch, 3120 + 48 =
        // 3168, and 3168 / 96 gives 33 for the exact 32.5.
        case SM_CYCAPTION:
            // The device's caption bar: 26 pixels at 96 dots per inch.
            return (26 * display.dpi + 48) / 96;
        default:
            return 0;
    }
}

// ---- Resources and message boxes ----

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    (void)hInstance;
    if (lpBuffer == nullptr || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char16_t* text = kelvor::StringTable::find(uID);
    if (text == nullptr) {
        lpBuffer[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const size_t length = std::char_traits<char16_t>::length(text);
    // With a capacity of 0, lpBuffer is the address of a pointer, not a text buffer. It receives
    // the table's own text, which the caller must neither change nor free, and the full length is
    // returned.
    if (cchBufferMax == 0) {
        *reinterpret_cast<const char16_t**>(lpBuffer) = text;
        return static_cast<int>(length);
    }
    // One unit is kept for the zero: a text of 10 units in a buffer of 8 is cut to 7, and 7 is
    // returned.
    const size_t count = std::min<size_t>(length, static_cast<size_t>(cchBufferMax) - 1);
    std::copy_n(text, count, lpBuffer);
    lpBuffer[count] = 0;
    return static_cast<int>(count);
}

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
    (void)hInstance;
    // The resource number stands for the icon; a named icon gets a fixed handle.
    const auto value = reinterpret_cast<uintptr_t>(lpIconName);
    // Resource number 101 gives 0x20000065. Numbers end at 0xffff, so their handles stay below
    // 0x20010000, the one handle shared by named icons and a null name.
    return reinterpret_cast<HICON>(value != 0 && value <= 0xffff ? 0x20000000u + value
                                                                 : 0x20010000u);
}

namespace {
// Lies above the icon handles of LoadIconW, so a cursor handle never equals an icon handle.
constexpr uintptr_t kCursorBase = 0x20020000u;
std::atomic<HCURSOR> shownCursor{nullptr};
}  // namespace

// Knows two system cursors, which must be asked for with a null instance. The same name always
// gives the same handle, so SetCursor can compare handles by value.
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
    if (hInstance != nullptr || (lpCursorName != IDC_WAIT && lpCursorName != IDC_ARROW)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(kCursorBase + reinterpret_cast<uintptr_t>(lpCursorName));
}

HCURSOR SetCursor(HCURSOR hCursor) {
    // Exchanging in one step gives each caller the cursor it really replaced, even when threads
    // set cursors at the same time. Setting the same cursor again writes no log line.
    const HCURSOR previous = shownCursor.exchange(hCursor);
    if (previous != hCursor) {
        // A handle that is neither null nor the wait cursor is logged as the arrow.
        const char* name = hCursor == nullptr ? "none"
                           : hCursor == LoadCursorW(nullptr, IDC_WAIT) ? "wait"
                                                                        : "arrow";
        kelvor::DeviceFolder::appendLog(std::string("cursor: ") + name);
    }
    return previous;
}

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    (void)hWnd;
    (void)uType;
    // No box appears and nothing waits for the user: the text goes to stderr and the device log,
    // and the answer is IDOK whatever buttons uType asks for. Null texts read as empty, so a null
    // caption with the text "Done" logs "message box: : Done".
    const std::string line = "message box: " + toUtf8(lpCaption) + ": " + toUtf8(lpText);
    std::fprintf(stderr, "%s\n", line.c_str());
    kelvor::DeviceFolder::appendLog(line);
    return IDOK;
}
