#pragma once
// The process's windows, window classes, message queues, timers, focus and capture: the state
// behind the user family of the stand-in Windows API, guarded by one mutex. Window procedures are
// always called with the mutex released, so that they may call back into the window manager;
// only the window's own thread calls them, except for SendMessageW from the same thread.

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/winapi/src/EditControl.h"
#include "platform/winapi/src/FrameBuffer.h"
#include "platform/winapi/src/MessageQueue.h"
#include "platform/winapi/src/Window.h"
#include "platform/winapi/src/WindowClass.h"

namespace kelvor {

class WindowManager {
public:
    static WindowManager& instance();

    // What the display and the device's window list read of a top-level window.
    struct TopLevel {
        HWND handle = nullptr;
        std::u16string className;
        std::u16string title;
        bool visible = false;
        std::shared_ptr<FrameBuffer> frame;
    };

    // ---- Classes and windows ----
    ATOM registerClass(const WNDCLASSW& windowClass);
    HWND create(const CREATESTRUCTW& create, WNDPROC* procedure);
    BOOL destroy(HWND window);
    bool exists(HWND window);
    bool isDescendant(HWND ancestor, HWND window);
    HWND parentOf(HWND window);
    BOOL show(HWND window, int command);
    bool isVisible(HWND window);
    BOOL setPosition(HWND window, int x, int y, int cx, int cy, UINT flags);
    bool rectOf(HWND window, RECT& rect, bool screen);
    // The window's own text, as DefWindowProcW keeps it.
    bool text(HWND window, std::u16string& text);
    bool setText(HWND window, const std::u16string& text);
    LONG_PTR setLong(HWND window, int index, LONG_PTR value);
    LONG_PTR getLong(HWND window, int index);
    WNDPROC procedureOf(HWND window);
    std::shared_ptr<EditControl> editOf(HWND window);
    // The class's background brush, null when it has none.
    HBRUSH classBackground(HWND window);
    std::vector<TopLevel> topLevels();
    bool topLevel(HWND window, TopLevel& view);
    HWND findLocal(const std::u16string* className, const std::u16string* title);

    // ---- Messages ----
    bool post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Posted ahead of the others: the character that TranslateMessage makes comes next.
    void postFirst(const MSG& message);
    LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // 1 with a message, 0 without (only when not waiting), -1 for a filter window that is not
    // valid.
    int take(MSG& message, HWND filter, UINT first, UINT last, bool remove, bool wait);
    void postQuit(int code);

    // ---- Timers ----
    UINT_PTR setTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure);
    BOOL killTimer(HWND window, UINT_PTR id);
    // The period of the window's timer id; false when no such timer is set. For tests, which
    // check what a window armed without waiting for it.
    bool timerPeriod(HWND window, UINT_PTR id, UINT& elapseMs);

    // ---- Focus, capture, foreground ----
    HWND setFocus(HWND window);
    HWND focus();
    HWND setCapture(HWND window);
    HWND releaseCapture();
    HWND capture();
    bool setForeground(HWND window);
    HWND foreground();

    // ---- Painting ----
    BOOL invalidate(HWND window, const RECT* rect, bool erase);
    BOOL validate(HWND window, const RECT* rect);
    BOOL update(HWND window);
    BOOL redraw(HWND window, const RECT* rect, UINT flags);
    HDC beginPaint(HWND window, PAINTSTRUCT& paint);
    HDC getDC(HWND window);
    // The drawing of a window device context is done: its top-level window's frame is shown.
    void frameChanged(HWND window);
    // A window's drawing is done and may have covered its children, which share its pixels:
    // its visible children are painted again.
    void drawnOver(HWND window);

    // ---- Input ----
    // The window that gets a stylus event at (x, y) of the top-level window's client area, and
    // the point in that window's client coordinates: the capture when there is one, else the
    // deepest visible window under the point. False when neither is there.
    bool stylusTarget(HWND topLevel, int x, int y, HWND& target, POINT& point);
    // Keys go to the focus window, else to the foreground window.
    HWND keyTarget();
    // Queues a key message for the key target's thread; the window it reaches is the key
    // target when the thread takes it. False when there is no target.
    bool postKey(UINT message, WPARAM wParam, LPARAM lParam);
    // True while key messages wait in the key target's queue.
    bool keyInputPending();
    void setLastPoint(POINT point);

    // The thread has ended: its windows, timers and queue go, its pending senders get 0.
    void threadEnded(const std::shared_ptr<MessageQueue>& queue);

private:
    WindowManager();

    std::shared_ptr<Window> findLocked(HWND window) const;
    std::shared_ptr<MessageQueue> queueLocked();
    // The queue of the window's thread, or the calling thread's for no window; null (and
    // ERROR_INVALID_WINDOW_HANDLE) for a window that does not exist.
    std::shared_ptr<MessageQueue> queueOfLocked(HWND window);
    bool isDescendantLocked(HWND ancestor, HWND window) const;
    bool visibleLocked(const Window& window) const;
    POINT screenOriginLocked(const Window& window) const;
    std::shared_ptr<Window> topLevelLocked(const Window& window) const;
    void invalidateLocked(Window& window, const RECT* rect, bool erase);
    void collectTreeLocked(const Window& window, std::vector<HWND>& tree) const;
    void handleSent(std::unique_lock<std::mutex>& lock, MessageQueue& queue);
    bool matchesLocked(HWND filter, UINT first, UINT last, HWND window, UINT message) const;
    HWND keyTargetLocked() const;
    // The first queued key message of the queue that matches, addressed to the key target of
    // now (or, when that is another thread's window, to the window it was queued for); keys
    // whose windows are all gone are dropped.
    bool takeInputLocked(MessageQueue& queue, MSG& message, HWND filter, UINT first, UINT last,
                         bool remove);
    HDC makeDcLocked(const Window& window, const RECT* paint);
    void removeLocked(HWND window);
    // The display and the device's window list learn of a change of a top-level window.
    void topLevelChanged(HWND window);

    std::mutex mutex_;
    std::map<std::u16string, std::shared_ptr<WindowClass>> classes_;
    // Ordered by handle, which is the order of creation: a parent comes before its children.
    std::map<uintptr_t, std::shared_ptr<Window>> windows_;
    uintptr_t nextWindow_ = 1;
    UINT_PTR nextThreadTimer_ = 1;
    HWND focus_ = nullptr;
    HWND capture_ = nullptr;
    HWND foreground_ = nullptr;
    POINT lastPoint_{};
};

}  // namespace kelvor
