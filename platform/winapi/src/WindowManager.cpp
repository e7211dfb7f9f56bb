/*
 * Keeps the windows of the process in one table and moves messages, focus and paint requests
 * between the threads that own them. Each window belongs to the queue of the thread that made it;
 * posted, sent and key messages wait in that queue until the thread calls take(), which itself
 * makes up quit, paint and timer messages from stored state. One mutex guards the shared state,
 * and methods ending in Locked expect it to be held. It is released before a window procedure
 * runs, as procedures may call back in. Handles are therefore looked up again after a message has
 * been sent. Invalidation gathers one update rectangle per window, which beginPaint() hands out
 * and clears.
 */
#include "platform/winapi/src/WindowManager.h"

#include "platform/winapi/src/DeviceContext.h"
#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/DeviceWindows.h"
#include "platform/winapi/src/FrameLog.h"
#include "platform/winapi/src/InputScript.h"
#include "platform/winapi/src/Screenshots.h"
#include "platform/winapi/src/WindowInput.h"
#include "platform/winapi/src/X11Display.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace kelvor {
namespace {

using Clock = std::chrono::steady_clock;

// Folds just A to Z, so class names that differ in ASCII case share one key: "Edit" and "EDIT"
// both become "edit". Other letters stay as they are.
std::u16string lowerAscii(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return text;
}

// The thread's queue, made on first use; when the thread ends its windows go with it.
struct QueueHolder {
    // Null until queueLocked() fills it, so a thread that needed no queue has nothing to hand
    // back.
    std::shared_ptr<MessageQueue> queue;
    // The member is destroyed after this body, so the queue is still alive while threadEnded()
    // empties it.
    ~QueueHolder() {
        if (queue != nullptr) {
            WindowManager::instance().threadEnded(queue);
        }
    }
};
thread_local QueueHolder threadQueue;

// Right and bottom edges are exclusive, so rectangles that merely touch do not meet: 0..10 and
// 10..20 give left 10 and right 10, hence false. On false, out holds those crossed edges and must
// not be used as an area.
bool intersect(const RECT& a, const RECT& b, RECT& out) {
    out.left = std::max(a.left, b.left);
    out.top = std::max(a.top, b.top);
    out.right = std::min(a.right, b.right);
    out.bottom = std::min(a.bottom, b.bottom);
    return out.left < out.right && out.top < out.bottom;
}

// The smallest rectangle around both, which may take in ground that neither covers: {0,0,10,10}
// and {20,20,30,30} give {0,0,30,30}.
RECT unite(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace

// The local static is initialised once even if several threads arrive together, so no start-up
// call is needed.
WindowManager& WindowManager::instance() {
    // Never destroyed: threads that end after main still hand their queues back.
    static WindowManager* const manager = new WindowManager();
    return *manager;
}

// The edit class is entered by hand, so a program can create such windows without registering, and
// registering "edit" in any letter case fails as a duplicate.
WindowManager::WindowManager() {
    auto edit = std::make_shared<WindowClass>();
    edit->name = u"EDIT";
    edit->procedure = EditControl::procedure;
    // create() gives each window of a class with this flag its own EditControl.
    edit->edit = true;
    classes_.emplace(lowerAscii(edit->name), edit);
}

// Hands back a shared owner, so the Window outlives its removal from the table while a caller
// holds it. Handles contain the process id and are not 0, so a null handle finds nothing; the
// walks up the parents end on that.
std::shared_ptr<Window> WindowManager::findLocked(HWND window) const {
    const auto found = windows_.find(reinterpret_cast<uintptr_t>(window));
    return found == windows_.end() ? nullptr : found->second;
}

// Has to run on the thread that will own the queue, as both the thread-local holder and the thread
// id are the caller's.
std::shared_ptr<MessageQueue> WindowManager::queueLocked() {
    if (threadQueue.queue == nullptr) {
        threadQueue.queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
    }
    return threadQueue.queue;
}

// A null handle stands for the calling thread's own queue. For an unknown window the last error is
// set here, so callers just return their failure value.
std::shared_ptr<MessageQueue> WindowManager::queueOfLocked(HWND window) {
    if (window == nullptr) {
        return queueLocked();
    }
    const auto found = findLocked(window);
    if (found == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return found->queue;
}

// Strict: a window is not its own descendant, so matchesLocked() compares for equality first. With
// A holding B holding C, asking for A and C compares B, then A, and answers true.
bool WindowManager::isDescendantLocked(HWND ancestor, HWND window) const {
    // Parents are made before their children and never change, so the walk ends.
    std::shared_ptr<Window> current = findLocked(window);
    while (current != nullptr && current->parent != nullptr) {
        if (current->parent == ancestor) {
            return true;
        }
        current = findLocked(current->parent);
    }
    return false;
}

// A hidden ancestor hides the window without touching its own flag, so showing the ancestor again
// brings back the children that were visible before.
bool WindowManager::visibleLocked(const Window& window) const {
    if (!window.visible) {
        return false;
    }
    for (auto parent = findLocked(window.parent); parent != nullptr;
         parent = findLocked(parent->parent)) {
        if (!parent->visible) {
            return false;
        }
    }
    return true;
}

// Each rect is relative to the parent, so the corners add up: a top-level window at (10,20), a
// child at (5,5) and a grandchild at (1,2) put the grandchild at (16,27).
POINT WindowManager::screenOriginLocked(const Window& window) const {
    POINT origin{window.rect.left, window.rect.top};
    for (auto parent = findLocked(window.parent); parent != nullptr;
         parent = findLocked(parent->parent)) {
        origin.x += parent->rect.left;
        origin.y += parent->rect.top;
    }
    return origin;
}

// A window without a parent is its own top-level window. The lookup by handle turns the plain
// reference into a shared owner.
std::shared_ptr<Window> WindowManager::topLevelLocked(const Window& window) const {
    std::shared_ptr<Window> current = findLocked(window.handle);
    while (current != nullptr && current->parent != nullptr) {
        current = findLocked(current->parent);
    }
    return current;
}

// Lists a parent before its children. destroy() depends on this order: it sends forwards through
// the list and removes backwards.
void WindowManager::collectTreeLocked(const Window& window, std::vector<HWND>& tree) const {
    tree.push_back(window.handle);
    for (const HWND child : window.children) {
        if (const auto found = findLocked(child)) {
            collectTreeLocked(*found, tree);
        }
    }
}

// ---- Classes and windows ----

ATOM WindowManager::registerClass(const WNDCLASSW& windowClass) {
    // The first character is read only once the pointer is known not to be null, and an empty name
    // is refused like a missing one.
    if (windowClass.lpszClassName == nullptr || windowClass.lpszClassName[0] == 0 ||
        windowClass.lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto registered = std::make_shared<WindowClass>();
    registered->name = windowClass.lpszClassName;
    registered->style = windowClass.style;
    registered->procedure = windowClass.lpfnWndProc;
    registered->instance = windowClass.hInstance;
    registered->icon = windowClass.hIcon;
    registered->background = windowClass.hbrBackground;
    std::lock_guard<std::mutex> lock(mutex_);
    // On a duplicate name emplace leaves the earlier class in place, so its windows are
    // unaffected. The atom comes from the table size: the first class registered after the
    // built-in one makes the size 2 and gets 0xC002.
    const auto [it, added] = classes_.emplace(lowerAscii(registered->name), registered);
    if (!added) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Atoms of registered classes lie in 0xC000..0xFFFF.
    return static_cast<ATOM>(0xc000 + (classes_.size() & 0x3fff));
}

// Works in two phases: the window is built and entered in the table under the lock, then it hears
// WM_CREATE and WM_SIZE with the lock released, and only then is it shown.
HWND WindowManager::create(const CREATESTRUCTW& create, WNDPROC* procedure) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (create.lpszClass == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const auto found = classes_.find(lowerAscii(create.lpszClass));
    if (found == classes_.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const DWORD style = static_cast<DWORD>(create.style);
    // Only a child needs an existing parent. For other windows hwndParent is passed on in the
    // WM_CREATE data but not stored, so their parent field marks them as top-level.
    const bool child = (style & WS_CHILD) != 0;
    std::shared_ptr<Window> parent;
    if (child) {
        parent = findLocked(create.hwndParent);
        if (parent == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    auto window = std::make_shared<Window>();
    // The process id fills the upper half and the counter, shifted by two, the lower: process 5
    // and counter 3 give 0x50000000C. Windows of different processes thus get different handles.
    window->handle =
        reinterpret_cast<HWND>((static_cast<uintptr_t>(::getpid()) << 32) | (nextWindow_++ << 2));
    window->windowClass = found->second;
    window->procedure = found->second->procedure;
    // The visible bit is held back until show() runs at the end; were the window already visible,
    // show() would see no change and return without painting or announcing it.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = create.dwExStyle;
    // Ties the window to the creating thread: that thread runs its procedure for sent messages,
    // and destroy() refuses the others.
    window->queue = queueLocked();
    window->instance = create.hInstance;
    // For a child the menu field carries the control id; a top-level window gets 0.
    window->id = child ? reinterpret_cast<UINT_PTR>(create.hMenu) : 0;
    window->text = create.lpszName != nullptr ? create.lpszName : u"";
    if (found->second->edit) {
        window->edit = std::make_shared<EditControl>();
    }
    if (child) {
        window->parent = parent->handle;
        // Later children go to the back of the list, and stylusTarget() searches from the back, so
        // the newest one lies on top.
        parent->children.push_back(window->handle);
        // For a child each default value becomes 0 on its own, and a negative size becomes 0,
        // which leaves an empty rectangle rather than a reversed one.
        const int x = create.x == CW_USEDEFAULT ? 0 : create.x;
        const int y = create.y == CW_USEDEFAULT ? 0 : create.y;
        const int cx = create.cx == CW_USEDEFAULT ? 0 : std::max(create.cx, 0);
        const int cy = create.cy == CW_USEDEFAULT ? 0 : std::max(create.cy, 0);
        window->rect = RECT{x, y, x + cx, y + cy};
    } else {
        // Here x decides for y and cx for cy: a default x with y of 50 places the window at (0,0),
        // and a default cx takes both sides of the screen. Given sizes are limited because a frame
        // buffer of that size is made.
        const DisplaySettings screen = DeviceFolder::display();
        const int x = create.x == CW_USEDEFAULT ? 0 : create.x;
        const int y = create.x == CW_USEDEFAULT ? 0 : create.y;
        const int cx = create.cx == CW_USEDEFAULT ? screen.width
                                                  : std::clamp(create.cx, 0, FrameBuffer::kMaxSide);
        const int cy = create.cx == CW_USEDEFAULT ? screen.height
                                                  : std::clamp(create.cy, 0, FrameBuffer::kMaxSide);
        window->rect = RECT{x, y, x + cx, y + cy};
        // Only top-level windows own pixels; children draw into this frame through the offset that
        // makeDcLocked() works out.
        window->frame = std::make_shared<FrameBuffer>(cx, cy);
    }
    // Must come before WM_CREATE, since send() finds the window by its handle in this table.
    windows_.emplace(reinterpret_cast<uintptr_t>(window->handle), window);
    const HWND handle = window->handle;
    const int width = window->width();
    const int height = window->height();
    *procedure = window->procedure;
    // The procedure called below may use any method that locks, and a std::mutex must not be
    // locked again by the thread that holds it.
    lock.unlock();

    // The program sees the resolved place and size, not the default markers or sizes beyond the
    // limit that it passed in.
    CREATESTRUCTW message = create;
    message.hwndParent = child ? parent->handle : create.hwndParent;
    message.x = window->rect.left;
    message.y = window->rect.top;
    message.cx = width;
    message.cy = height;
    // A reply of -1 refuses the creation. The error is set after destroy(), so that nothing done
    // during the teardown replaces it.
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&message)) == -1) {
        (void)destroy(handle);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The WM_CREATE handler may have destroyed the window itself, and then its handle must not be
    // returned.
    if (!exists(handle)) {
        return nullptr;
    }
    // The size travels in one value, width in the low word and height in the high word: 240 by 320
    // becomes 0x014000F0.
    SendMessageW(handle, WM_SIZE, SIZE_RESTORED,
                 MAKELONG(static_cast<WORD>(width), static_cast<WORD>(height)));
    // show() announces a top-level window itself, so the other branch is needed only for one that
    // starts hidden.
    if ((style & WS_VISIBLE) != 0) {
        (void)show(handle, SW_SHOW);
    } else if (!child) {
        topLevelChanged(handle);
    }
    return handle;
}

// Marks the whole tree under the lock, sends WM_DESTROY without it, then takes the lock again to
// remove the windows.
BOOL WindowManager::destroy(HWND window) {
    std::vector<HWND> tree;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = findLocked(window);
        // The flag makes a second destroy() from within a WM_DESTROY handler fail instead of
        // starting over on the same tree.
        if (found == nullptr || found->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Only the owning thread may destroy a window.
        if (found->queue != queueLocked()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        collectTreeLocked(*found, tree);
        // The whole tree is marked and stripped of focus, capture and foreground before the first
        // message goes out, so no handler finds a dying member still holding one of them.
        for (const HWND member : tree) {
            const auto each = findLocked(member);
            each->destroying = true;
            each->visible = false;
            if (focus_ == member) {
                focus_ = nullptr;
            }
            if (capture_ == member) {
                capture_ = nullptr;
            }
            if (foreground_ == member) {
                foreground_ = nullptr;
            }
        }
        // The child's rect is already in the parent's client coordinates, so it names exactly the
        // area that the child uncovers.
        if (const auto parent = findLocked(found->parent)) {
            invalidateLocked(*parent, &found->rect, true);
        }
    }
    // The window first, then its children, as each still exists while it hears of its end.
    for (const HWND member : tree) {
        SendMessageW(member, WM_DESTROY, 0, 0);
    }
    // Asked before the removal, because afterwards parentOf() would return null for a child as
    // well.
    const bool topLevel = parentOf(window) == nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Backwards means children first, so each window still finds its parent and can take
        // itself off the parent's list.
        for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
            removeLocked(*it);
        }
    }
    if (topLevel) {
        topLevelChanged(window);
    }
    return TRUE;
}

// Clears the window from its parent, its queue's timers and posted messages, and the table. Key
// messages stay behind; takeInputLocked() re-aims or drops them.
void WindowManager::removeLocked(HWND handle) {
    const auto window = findLocked(handle);
    if (window == nullptr) {
        return;
    }
    if (const auto parent = findLocked(window->parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    }
    // The local shared pointer keeps the Window, and through it this queue, alive until the notify
    // below, although the table entry is erased before that.
    MessageQueue& queue = *window->queue;
    queue.timers.erase(std::remove_if(queue.timers.begin(), queue.timers.end(),
                                      [handle](const WindowTimer& t) { return t.window == handle; }),
                       queue.timers.end());
    queue.posted.erase(std::remove_if(queue.posted.begin(), queue.posted.end(),
                                      [handle](const MSG& m) { return m.hwnd == handle; }),
                       queue.posted.end());
    windows_.erase(reinterpret_cast<uintptr_t>(handle));
    // A sender waiting on this window is answered by the window's thread with 0.
    queue.changed.notify_all();
}

// A snapshot only: once the lock is released another thread may destroy the window, so later calls
// still have to cope with an unknown handle.
bool WindowManager::exists(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    return findLocked(window) != nullptr;
}

// The walk compares handles without looking the ancestor up, so its existence is checked
// separately.
bool WindowManager::isDescendant(HWND ancestor, HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    return findLocked(ancestor) != nullptr && isDescendantLocked(ancestor, window);
}

// Null means either a top-level window or an unknown one; callers that care have to know that the
// window exists.
HWND WindowManager::parentOf(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    return found == nullptr ? nullptr : found->parent;
}

// Returns the earlier visibility, not success: showing a hidden window gives FALSE. Any command
// other than SW_HIDE counts as showing.
BOOL WindowManager::show(HWND window, int command) {
    bool topLevel = false;
    bool was = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = findLocked(window);
        if (found == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        was = found->visible;
        const bool now = command != SW_HIDE;
        // Without a change nothing is repainted or announced.
        if (was == now) {
            return was ? TRUE : FALSE;
        }
        found->visible = now;
        // A shown window repaints itself; a hidden child leaves its area to the parent. A hidden
        // top-level window has no parent to repaint.
        if (now) {
            invalidateLocked(*found, nullptr, true);
        } else if (const auto parent = findLocked(found->parent)) {
            invalidateLocked(*parent, &found->rect, true);
        }
        topLevel = found->parent == nullptr;
        // Showing activates a top-level window: with none in the foreground it becomes the
        // foreground window, which the keys reach while no window holds the focus (a program
        // that never sets a focus still hears its keys, as on the phone).
        if (now && topLevel && findLocked(foreground_) == nullptr) {
            foreground_ = window;
        }
    }
    if (topLevel) {
        topLevelChanged(window);
        // An unchanged state has returned above, so not visible before means that the window has
        // just been shown.
        if (!was) {
            InputScript::windowShown(window);
        }
    }
    return was ? TRUE : FALSE;
}

bool WindowManager::isVisible(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    return found != nullptr && visibleLocked(*found);
}

// Changes place, size and visibility in one locked step, then sends WM_SIZE and announces
// top-level windows with the lock released.
BOOL WindowManager::setPosition(HWND window, int x, int y, int cx, int cy, UINT flags) {
    bool resized = false;
    bool topLevel = false;
    int width = 0;
    int height = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = findLocked(window);
        if (found == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        const RECT before = found->rect;
        // A hidden window shows nothing where it was or goes: moving it repaints nothing.
        const bool wasVisible = visibleLocked(*found);
        // Starts from the old rectangle so that flagged-off parts keep their value: {10,10,110,60}
        // moved to (30,40) without resizing keeps 100 by 50 and becomes {30,40,130,90}.
        RECT after = before;
        if ((flags & SWP_NOMOVE) == 0) {
            after.left = x;
            after.top = y;
        }
        width = (flags & SWP_NOSIZE) == 0 ? std::clamp(cx, 0, FrameBuffer::kMaxSide)
                                          : before.right - before.left;
        height = (flags & SWP_NOSIZE) == 0 ? std::clamp(cy, 0, FrameBuffer::kMaxSide)
                                           : before.bottom - before.top;
        after.right = after.left + width;
        after.bottom = after.top + height;
        found->rect = after;
        resized = width != before.right - before.left || height != before.bottom - before.top;
        topLevel = found->parent == nullptr;
        // The frame is resized under the same lock as the rect, so makeDcLocked() on another
        // thread sees the two in step.
        if (resized && found->frame != nullptr) {
            found->frame->resize(width, height);
        }
        // If both flags are set, showing wins.
        if ((flags & SWP_SHOWWINDOW) != 0) {
            found->visible = true;
        } else if ((flags & SWP_HIDEWINDOW) != 0) {
            found->visible = false;
        }
        // Visibility is tested before and after the change, so a window that moves and hides in
        // one call still has its old place repainted.
        if ((flags & SWP_NOREDRAW) == 0 && (wasVisible || visibleLocked(*found)) &&
            (resized || after.left != before.left || after.top != before.top)) {
            invalidateLocked(*found, nullptr, true);
            if (const auto parent = findLocked(found->parent)) {
                // The old rectangle, since that is the part of the parent that the move uncovers.
                invalidateLocked(*parent, &before, true);
            }
        }
    }
    // Sent only on a real change of size, so a handler that sets the same size again does not call
    // itself without end.
    if (resized) {
        SendMessageW(window, WM_SIZE, SIZE_RESTORED,
                     MAKELONG(static_cast<WORD>(width), static_cast<WORD>(height)));
    }
    if (topLevel) {
        topLevelChanged(window);
    }
    return TRUE;
}

// Client coordinates start at the window's own corner, so without the screen flag the result is
// {0, 0, width, height}. On failure the caller's rect is left as it was.
bool WindowManager::rectOf(HWND window, RECT& rect, bool screen) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    if (found == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (!screen) {
        rect = RECT{0, 0, found->width(), found->height()};
        return true;
    }
    const POINT origin = screenOriginLocked(*found);
    rect = RECT{origin.x, origin.y, origin.x + found->width(), origin.y + found->height()};
    return true;
}

bool WindowManager::text(HWND window, std::u16string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    if (found == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    text = found->text;
    return true;
}

bool WindowManager::setText(HWND window, const std::u16string& text) {
    bool topLevel = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = findLocked(window);
        if (found == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        found->text = text;
        // The title of a top-level window is part of what topLevels() lists, so a change has to be
        // announced once the lock is released.
        topLevel = found->parent == nullptr;
    }
    if (topLevel) {
        topLevelChanged(window);
    }
    return true;
}

// The old value may itself be 0, so success also clears the last error; a caller tells failure
// from an old value of 0 by that.
LONG_PTR WindowManager::setLong(HWND window, int index, LONG_PTR value) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    if (found == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR previous = 0;
    switch (index) {
        case GWLP_WNDPROC:
            // Refused because send() and handleSent() would otherwise find no procedure to call.
            if (value == 0) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            previous = reinterpret_cast<LONG_PTR>(found->procedure);
            // Takes effect with the next message: the procedure is read under the lock before each
            // call, so a call already running finishes in the old one.
            found->procedure = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_USERDATA:
            previous = found->userData;
            found->userData = value;
            break;
        case GWLP_ID:
            previous = static_cast<LONG_PTR>(found->id);
            found->id = static_cast<UINT_PTR>(value);
            break;
        case GWL_STYLE:
            // Visibility is kept apart from the style bits.
            previous = static_cast<LONG_PTR>(found->style | (found->visible ? WS_VISIBLE : 0));
            // A visible bit in the new style is dropped; visibility changes through show(),
            // setPosition() and destroy().
            found->style = static_cast<DWORD>(value) & ~WS_VISIBLE;
            break;
        case GWL_EXSTYLE:
            previous = static_cast<LONG_PTR>(found->exStyle);
            found->exStyle = static_cast<DWORD>(value);
            break;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
    SetLastError(ERROR_SUCCESS);
    return previous;
}

// Also answers for the instance and the parent, which setLong() rejects. Unlike setLong() it
// leaves the last error alone on success.
LONG_PTR WindowManager::getLong(HWND window, int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    if (found == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(found->procedure);
        case GWLP_USERDATA:
            return found->userData;
        case GWLP_ID:
            return static_cast<LONG_PTR>(found->id);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(found->instance);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(found->parent);
        case GWL_STYLE:
            return static_cast<LONG_PTR>(found->style | (found->visible ? WS_VISIBLE : 0));
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(found->exStyle);
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

WNDPROC WindowManager::procedureOf(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    return found == nullptr ? nullptr : found->procedure;
}

// Null for an unknown window and for one that is no edit control. The shared owner lets the caller
// use the control after the lock is released, even if the window goes.
std::shared_ptr<EditControl> WindowManager::editOf(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    return found == nullptr ? nullptr : found->edit;
}

// Null either for an unknown window or for a class registered without a background.
HBRUSH WindowManager::classBackground(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    return found != nullptr ? found->windowClass->background : nullptr;
}

std::vector<WindowManager::TopLevel> WindowManager::topLevels() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<TopLevel> list;
    for (const auto& [value, window] : windows_) {
        // Hidden windows are listed with their flag. Windows being destroyed stay in the table
        // until their WM_DESTROY has been handled, so they are left out by hand.
        if (window->parent == nullptr && !window->destroying) {
            list.push_back(TopLevel{window->handle, window->windowClass->name, window->text,
                                    window->visible, window->frame});
        }
    }
    return list;
}

// Applies the same test as topLevels() to one window and leaves the view untouched when it returns
// false.
bool WindowManager::topLevel(HWND window, TopLevel& view) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    if (found == nullptr || found->parent != nullptr || found->destroying) {
        return false;
    }
    view = TopLevel{found->handle, found->windowClass->name, found->text, found->visible,
                    found->frame};
    return true;
}

// A null argument matches any window. The class is compared without regard to ASCII case but the
// title exactly, and the first match in table order wins.
HWND WindowManager::findLocal(const std::u16string* className, const std::u16string* title) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [value, window] : windows_) {
        if (window->parent != nullptr || window->destroying) {
            continue;
        }
        if (className != nullptr &&
            lowerAscii(window->windowClass->name) != lowerAscii(*className)) {
            continue;
        }
        if (title != nullptr && window->text != *title) {
            continue;
        }
        return window->handle;
    }
    return nullptr;
}

// ---- Messages ----

bool WindowManager::post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::shared_ptr<MessageQueue> queue = queueOfLocked(window);
    if (queue == nullptr) {
        return false;
    }
    // An ended queue is no longer read, so a message added to it would stay there.
    if (queue->ended) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // The time and the last pointer position are fixed when the message is posted, not when it is
    // taken.
    queue->posted.push_back(MSG{window, message, wParam, lParam, GetTickCount(), lastPoint_});
    queue->changed.notify_all();
    return true;
}

// Puts a message ahead of the posted ones, with its time and point unchanged. One for a window
// that no longer exists is dropped without an error.
void WindowManager::postFirst(const MSG& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<MessageQueue> queue = queueLocked();
    if (message.hwnd != nullptr) {
        const auto found = findLocked(message.hwnd);
        if (found == nullptr) {
            return;
        }
        queue = found->queue;
    }
    queue->posted.push_front(message);
    queue->changed.notify_all();
}

// Answers the oldest sent message. It needs the lock held and at least one message waiting, and it
// returns with the lock held again; in between, the procedure may have changed anything.
void WindowManager::handleSent(std::unique_lock<std::mutex>& lock, MessageQueue& queue) {
    const std::shared_ptr<SentMessage> sent = queue.sent.front();
    // Taken off before the lock is released, or a procedure that itself calls take() or send()
    // would answer the same message again.
    queue.sent.pop_front();
    const auto window = findLocked(sent->window);
    // The window may have gone since the message was sent; the sender then gets 0.
    const WNDPROC procedure = window == nullptr ? nullptr : window->procedure;
    lock.unlock();
    const LRESULT result = procedure == nullptr
                               ? 0
                               : procedure(sent->window, sent->message, sent->wParam, sent->lParam);
    lock.lock();
    sent->result = result;
    sent->done = true;
    // The sender waits on its own queue's condition, not on this queue's.
    sent->sender->changed.notify_all();
}

// Calls the procedure directly when the window belongs to this thread. Otherwise it queues the
// message with the owner and blocks until the owner has answered it from take() or from its own
// send().
LRESULT WindowManager::send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    if (found == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::shared_ptr<MessageQueue> own = queueLocked();
    if (found->queue == own) {
        const WNDPROC procedure = found->procedure;
        lock.unlock();
        return procedure(window, message, wParam, lParam);
    }
    const std::shared_ptr<MessageQueue> target = found->queue;
    // A thread that has ended would never answer, and the wait below would not finish.
    if (target->ended) {
        return 0;
    }
    auto sent = std::make_shared<SentMessage>();
    *sent = SentMessage{window, message, wParam, lParam, 0, false, own};
    target->sent.push_back(sent);
    target->changed.notify_all();
    // The flag is tested again after each wake-up, because the same condition also signals posted
    // messages, timers and paint requests.
    while (!sent->done) {
        // Answer what is sent to this thread meanwhile, so that two threads sending to each
        // other do not wait for ever.
        if (!own->sent.empty()) {
            handleSent(lock, *own);
            continue;
        }
        own->changed.wait(lock);
    }
    // Stays 0 when the target thread ended before it answered, as threadEnded() sets only the done
    // flag.
    return sent->result;
}

// A filter window also lets through messages for its descendants, but none without a window. A
// range of 0 to 0 means no limit; otherwise both ends are included, so 0x100 to 0x109 accepts
// 0x109.
bool WindowManager::matchesLocked(HWND filter, UINT first, UINT last, HWND window,
                                  UINT message) const {
    if (filter != nullptr && window != filter && !isDescendantLocked(filter, window)) {
        return false;
    }
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// Returns 1 with a message, 0 when there is none and waiting is off, and -1 for a bad filter
// window. Each pass looks in a fixed order: sent, posted, keys, quit, paint, timers. WM_QUIT also
// returns 1, so the caller has to look at the message itself.
int WindowManager::take(MSG& message, HWND filter, UINT first, UINT last, bool remove, bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::shared_ptr<MessageQueue> queue = queueLocked();
    for (;;) {
        // Checked on each pass, since the filter window can be destroyed during a wait or by a
        // sent message.
        if (filter != nullptr && findLocked(filter) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
        // Sent messages are answered whatever the filter says, as their senders are blocked. The
        // pass then starts over because the lock was released meanwhile.
        if (!queue->sent.empty()) {
            handleSent(lock, *queue);
            continue;
        }
        for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
            if (matchesLocked(filter, first, last, it->hwnd, it->message)) {
                message = *it;
                if (remove) {
                    queue->posted.erase(it);
                    // Runs only for a message that is really removed, not for a peek. The lock is
                    // held here, so this callee must not call a method that takes it.
                    WindowInput::taken(message);
                }
                return 1;
            }
        }
        if (takeInputLocked(*queue, message, filter, first, last, remove)) {
            return 1;
        }
        // Quit is a flag, not a queued message, so matching posted and key messages are delivered
        // first. A window filter holds it back, and a peek leaves it set.
        if (queue->quit && filter == nullptr &&
            matchesLocked(nullptr, first, last, nullptr, WM_QUIT)) {
            message = MSG{nullptr, WM_QUIT,        static_cast<WPARAM>(queue->quitCode),
                          0,       GetTickCount(), lastPoint_};
            if (remove) {
                queue->quit = false;
            }
            return 1;
        }
        // Paint messages are made up from the invalid flag and not queued, so the same window
        // comes up again on each call until beginPaint() or validate() clears the flag.
        for (const auto& [value, window] : windows_) {
            // A hidden window keeps its invalid flag and is painted once it can be seen.
            if (window->queue == queue && window->invalid && visibleLocked(*window) &&
                matchesLocked(filter, first, last, window->handle, WM_PAINT)) {
                message = MSG{window->handle, WM_PAINT, 0, 0, GetTickCount(), lastPoint_};
                return 1;
            }
        }
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        for (WindowTimer& timer : queue->timers) {
            if (!matchesLocked(filter, first, last, timer.window, WM_TIMER)) {
                continue;
            }
            if (timer.due <= now) {
                message = MSG{timer.window,   WM_TIMER,
                              timer.id,       reinterpret_cast<LPARAM>(timer.procedure),
                              GetTickCount(), lastPoint_};
                if (remove) {
                    // Counted from now and not from the missed time, so late ticks do not pile up:
                    // with a period of 100 ms and due at 0, a tick taken at 250 is followed by one
                    // at 350.
                    timer.due = now + std::chrono::milliseconds(timer.elapseMs);
                }
                return 1;
            }
            // Keeps the earliest time among the timers that pass the filter; the wait below must
            // not last beyond it.
            next = std::min(next, timer.due);
        }
        if (!wait) {
            return 0;
        }
        // The maximum means that no timer matched, so only a notification can end the wait.
        if (next == Clock::time_point::max()) {
            queue->changed.wait(lock);
        } else {
            queue->changed.wait_until(lock, next);
        }
    }
}

void WindowManager::postQuit(int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto queue = queueLocked();
    // Calling this again before the quit is taken just replaces the code; there is still one
    // WM_QUIT.
    queue->quit = true;
    queue->quitCode = code;
    queue->changed.notify_all();
}

// ---- Timers ----

UINT_PTR WindowManager::setTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::shared_ptr<MessageQueue> queue = queueOfLocked(window);
    if (queue == nullptr) {
        return 0;
    }
    if (window == nullptr) {
        // A timer without a window keeps the caller's id only if that id already names such a
        // timer. Otherwise a fresh one is given, which the caller must keep for killTimer().
        const bool known =
            std::any_of(queue->timers.begin(), queue->timers.end(),
                        [id](const WindowTimer& t) { return t.window == nullptr && t.id == id; });
        if (!known) {
            id = nextThreadTimer_++;
        }
    }
    // Raises very short periods to the minimum, and caps long ones at 0x7fffffff ms, a little
    // under 25 days.
    const UINT elapse = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, 0x7fffffff);
    const WindowTimer timer{window, id, elapse, procedure,
                      Clock::now() + std::chrono::milliseconds(elapse)};
    // Window and id together name a timer, so setting it again restarts it with the new period
    // instead of adding a second.
    const auto same =
        std::find_if(queue->timers.begin(), queue->timers.end(),
                     [window, id](const WindowTimer& t) { return t.window == window && t.id == id; });
    if (same != queue->timers.end()) {
        *same = timer;
    } else {
        queue->timers.push_back(timer);
    }
    // The owner may be waiting without a limit or for a later timer, so it has to wake and work
    // out its wait again.
    queue->changed.notify_all();
    // Because 0 means failure, a window timer with id 0 returns 1. It is still stored under 0,
    // which is the id that its messages and killTimer() use.
    return window == nullptr || id != 0 ? id : 1;
}

BOOL WindowManager::killTimer(HWND window, UINT_PTR id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::shared_ptr<MessageQueue> queue = queueOfLocked(window);
    if (queue == nullptr) {
        return FALSE;
    }
    const auto same =
        std::find_if(queue->timers.begin(), queue->timers.end(),
                     [window, id](const WindowTimer& t) { return t.window == window && t.id == id; });
    if (same == queue->timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Timer messages are made from this list when taken, so erasing the entry leaves none behind
    // in the queue.
    queue->timers.erase(same);
    return TRUE;
}

// Gives the period after limiting, which may differ from the one asked for in setTimer(). The
// output is untouched when the timer is not found.
bool WindowManager::timerPeriod(HWND window, UINT_PTR id, UINT& elapseMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::shared_ptr<MessageQueue> queue = queueOfLocked(window);
    if (queue == nullptr) {
        return false;
    }
    for (const WindowTimer& timer : queue->timers) {
        if (timer.window == window && timer.id == id) {
            elapseMs = timer.elapseMs;
            return true;
        }
    }
    return false;
}

// ---- Focus, capture, foreground ----

HWND WindowManager::setFocus(HWND window) {
    HWND old = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (window != nullptr && findLocked(window) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        old = focus_;
        // Setting the same focus again sends no messages.
        if (old == window) {
            return old;
        }
        // Stored before the messages go out, so a handler that asks for the focus already sees the
        // new window.
        focus_ = window;
    }
    if (old != nullptr && exists(old)) {
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    // Checked again, because the WM_KILLFOCUS handler that just ran may have destroyed the window
    // that was to gain the focus.
    if (window != nullptr && exists(window)) {
        SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND WindowManager::focus() {
    std::lock_guard<std::mutex> lock(mutex_);
    return focus_;
}

// Null counts as an unknown window here and leaves the capture as it was; releaseCapture() is the
// way to clear it. The earlier holder is returned in both cases.
HWND WindowManager::setCapture(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const HWND old = capture_;
    if (findLocked(window) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return old;
    }
    capture_ = window;
    return old;
}

HWND WindowManager::releaseCapture() {
    std::lock_guard<std::mutex> lock(mutex_);
    const HWND old = capture_;
    capture_ = nullptr;
    return old;
}

HWND WindowManager::capture() {
    std::lock_guard<std::mutex> lock(mutex_);
    return capture_;
}

bool WindowManager::setForeground(HWND window) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = findLocked(window);
        if (found == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        // A child may be passed in, but the foreground is kept as a top-level handle, and that
        // handle is also the one raised.
        const auto top = topLevelLocked(*found);
        foreground_ = top->handle;
        window = top->handle;
    }
    X11Display::raise(window);
    return true;
}

HWND WindowManager::foreground() {
    std::lock_guard<std::mutex> lock(mutex_);
    return foreground_;
}

// ---- Painting ----

void WindowManager::invalidateLocked(Window& window, const RECT* rect, bool erase) {
    // Without a rectangle the whole client area is meant; a given one is cut to it, and one lying
    // wholly outside changes nothing.
    const RECT client{0, 0, window.width(), window.height()};
    RECT area = client;
    if (rect != nullptr && !intersect(*rect, client, area)) {
        return;
    }
    if (area.left >= area.right || area.top >= area.bottom) {
        return;
    }
    // The old rectangle counts only while the window is invalid. {0,0,10,10} joined by
    // {20,0,30,10} becomes {0,0,30,10}, gap included.
    window.update = window.invalid ? unite(window.update, area) : area;
    window.invalid = true;
    // Once asked for, erasing stays due even if later calls do not ask for it.
    window.erase = window.erase || erase;
    // Wakes the owning thread, whose take() then finds the window and makes the WM_PAINT.
    window.queue->changed.notify_all();
}

BOOL WindowManager::invalidate(HWND window, const RECT* rect, bool erase) {
    // A null window means all top-level windows and their children, with the rectangle in screen
    // coordinates.
    if (window == nullptr) {
        return redraw(nullptr, rect, RDW_INVALIDATE | (erase ? RDW_ERASE : 0) | RDW_ALLCHILDREN);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    if (found == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    invalidateLocked(*found, rect, erase);
    return TRUE;
}

BOOL WindowManager::validate(HWND window, const RECT* rect) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    if (found == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The update region is one rectangle: validating part of it keeps all of it, unless the
    // part covers it.
    RECT covered{};
    // With an update of {0,0,50,50}, validating {0,0,50,20} changes nothing, while {-5,-5,60,60}
    // is first cut to the update, then equals it and clears it.
    if (rect == nullptr ||
        (intersect(*rect, found->update, covered) && covered.left == found->update.left &&
         covered.top == found->update.top && covered.right == found->update.right &&
         covered.bottom == found->update.bottom)) {
        found->invalid = false;
        found->erase = false;
        found->update = RECT{};
    }
    return TRUE;
}

// Sends WM_PAINT at once instead of leaving it to take(). Nothing to paint counts as success; the
// invalid flag is left for the handler's beginPaint() to clear.
BOOL WindowManager::update(HWND window) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = findLocked(window);
        if (found == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (!found->invalid || !visibleLocked(*found)) {
            return TRUE;
        }
    }
    SendMessageW(window, WM_PAINT, 0, 0);
    return TRUE;
}

// Marks the targets under one lock, then sends whatever is due right away with the lock released.
BOOL WindowManager::redraw(HWND window, const RECT* rect, UINT flags) {
    std::vector<HWND> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<HWND> roots;
        if (window == nullptr) {
            for (const auto& [value, each] : windows_) {
                if (each->parent == nullptr && !each->destroying) {
                    roots.push_back(each->handle);
                }
            }
        } else if (findLocked(window) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        } else {
            roots.push_back(window);
        }
        // The defaults differ: for the desktop children are included unless the flags exclude
        // them, for a single window only if the flags ask for them.
        const bool children =
            window == nullptr ? (flags & RDW_NOCHILDREN) == 0 : (flags & RDW_ALLCHILDREN) != 0;
        for (const HWND root : roots) {
            const auto found = findLocked(root);
            if (children) {
                collectTreeLocked(*found, targets);
            } else {
                targets.push_back(root);
            }
        }
        // A desktop rectangle is in screen coordinates, a window's in its client coordinates.
        const POINT base =
            window == nullptr ? POINT{0, 0} : screenOriginLocked(*findLocked(window));
        for (const HWND target : targets) {
            const auto found = findLocked(target);
            const POINT origin = screenOriginLocked(*found);
            RECT local{};
            const RECT* area = nullptr;
            if (rect != nullptr) {
                // Goes through screen coordinates into each target's own. For a window at
                // (100,100) with a child at (110,120), {15,25,30,40} becomes {5,5,20,20} in the
                // child.
                local = RECT{rect->left + base.x - origin.x, rect->top + base.y - origin.y,
                             rect->right + base.x - origin.x, rect->bottom + base.y - origin.y};
                area = &local;
            }
            if ((flags & RDW_INVALIDATE) != 0) {
                invalidateLocked(*found, area, (flags & RDW_ERASE) != 0);
            } else if ((flags & RDW_VALIDATE) != 0) {
                found->invalid = false;
                found->erase = false;
            }
            // Comes last, so it cancels an erase asked for in the same call.
            if ((flags & RDW_NOERASE) != 0) {
                found->erase = false;
            }
        }
    }
    for (const HWND target : targets) {
        // The lock was released, so a handler run for one target may have destroyed the next; both
        // branches look the handle up again.
        if ((flags & RDW_UPDATENOW) != 0) {
            (void)update(target);
        } else if ((flags & RDW_ERASENOW) != 0) {
            bool erase = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                const auto found = findLocked(target);
                erase = found != nullptr && found->erase && visibleLocked(*found);
                if (erase) {
                    // Cleared before the message goes out, so that beginPaint() does not erase the
                    // same background again.
                    found->erase = false;
                }
            }
            if (erase) {
                // getDC() takes the lock itself, so it is called outside the block above.
                const HDC dc = getDC(target);
                SendMessageW(target, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
                (void)ReleaseDC(target, dc);
            }
        }
    }
    return TRUE;
}

// Makes a context that draws into the top-level frame, shifted to the window's place in it. A
// child at (10,20) with a paint area of {0,0,5,5} gets the clip {10,20,15,25}, wherever the
// top-level window stands on the screen.
HDC WindowManager::makeDcLocked(const Window& window, const RECT* paint) {
    const auto top = topLevelLocked(window);
    const POINT screen = screenOriginLocked(window);
    const POINT topScreen = screenOriginLocked(*top);
    const POINT origin{screen.x - topScreen.x, screen.y - topScreen.y};
    const RECT frame{0, 0, top->frame->width(), top->frame->height()};
    const RECT client{origin.x, origin.y, origin.x + window.width(), origin.y + window.height()};
    RECT bounds{};
    // A window wholly outside the frame still gets a context, but an empty one; the crossed edges
    // left by intersect() must not serve as bounds.
    if (!intersect(client, frame, bounds)) {
        bounds = RECT{};
    }
    RECT clip = bounds;
    // A null paint area leaves the whole visible part open to drawing, while an empty one closes
    // all of it.
    if (paint != nullptr) {
        const RECT area{origin.x + paint->left, origin.y + paint->top, origin.x + paint->right,
                        origin.y + paint->bottom};
        if (!intersect(bounds, area, clip)) {
            clip = RECT{};
        }
    }
    return DeviceContext::add(
        std::make_shared<DeviceContext>(window.handle, top->frame, origin, bounds, clip));
}

HDC WindowManager::beginPaint(HWND window, PAINTSTRUCT& paint) {
    paint = PAINTSTRUCT{};
    bool erase = false;
    HDC dc = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = findLocked(window);
        if (found == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // The update is taken and cleared before any drawing, so an invalidation made during
        // painting starts a new one and leads to another WM_PAINT. If nothing was invalid, the
        // context has an empty clip.
        const RECT area = found->invalid ? found->update : RECT{};
        erase = found->erase;
        found->invalid = false;
        found->erase = false;
        found->update = RECT{};
        dc = makeDcLocked(*found, &area);
        paint.rcPaint = area;
    }
    // The erase message below carries this context, so erasing is confined to the update area. It
    // is sent after the lock is released.
    paint.hdc = dc;
    // The background still needs erasing when the window did not erase it.
    paint.fErase =
        erase && SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    return dc;
}

HDC WindowManager::getDC(HWND window) {
    if (window == nullptr) {
        // The screen has no frame of its own: drawing on it is dropped.
        return DeviceContext::add(
            std::make_shared<DeviceContext>(nullptr, nullptr, POINT{}, RECT{}, RECT{}));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    if (found == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return makeDcLocked(*found, nullptr);
}

// A child's pixels live in the top-level frame, so the listeners are told of that window instead
// of the one drawn on.
void WindowManager::frameChanged(HWND window) {
    HWND top = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = findLocked(window);
        if (found == nullptr) {
            return;
        }
        top = topLevelLocked(*found)->handle;
    }
    X11Display::windowChanged(top);
    Screenshots::frameChanged(top);
    FrameLog::frameChanged(top);
}

// Parent and children share one frame, so drawing on the parent can paint over its children; the
// visible direct ones are marked for repainting in full.
void WindowManager::drawnOver(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = findLocked(window);
    if (found == nullptr) {
        return;
    }
    for (const HWND child : found->children) {
        const auto each = findLocked(child);
        if (each != nullptr && !each->destroying && visibleLocked(*each)) {
            invalidateLocked(*each, nullptr, true);
        }
    }
}

// Call it without the lock. destroy() and threadEnded() call it after the removal, so the handle
// may name a window that is already gone.
void WindowManager::topLevelChanged(HWND window) {
    X11Display::windowChanged(window);
    DeviceWindows::publish();
}

// ---- Input ----

bool WindowManager::stylusTarget(HWND topLevel, int x, int y, HWND& target, POINT& point) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto top = findLocked(topLevel);
    if (top == nullptr) {
        return false;
    }
    const POINT topOrigin = screenOriginLocked(*top);
    const POINT screen{topOrigin.x + x, topOrigin.y + y};
    // A window holding the capture gets the point wherever it lies, even outside the top-level
    // window, so the resulting client coordinates can be negative.
    std::shared_ptr<Window> hit = findLocked(capture_);
    if (hit == nullptr) {
        // Right and bottom are exclusive: in a window 240 wide, x of 239 hits and 240 misses.
        if (x < 0 || y < 0 || x >= top->width() || y >= top->height()) {
            return false;
        }
        hit = top;
        // The last made child under the point lies on top.
        for (bool deeper = true; deeper;) {
            deeper = false;
            // Goes down one level per round: a hit becomes the new start and its own children are
            // searched next, until none lies under the point. A hidden child is passed over with
            // all that it holds.
            for (auto it = hit->children.rbegin(); it != hit->children.rend(); ++it) {
                const auto child = findLocked(*it);
                if (child == nullptr || !child->visible) {
                    continue;
                }
                const POINT origin = screenOriginLocked(*child);
                if (screen.x >= origin.x && screen.y >= origin.y &&
                    screen.x < origin.x + child->width() && screen.y < origin.y + child->height()) {
                    hit = child;
                    deeper = true;
                    break;
                }
            }
        }
    }
    const POINT origin = screenOriginLocked(*hit);
    target = hit->handle;
    // Turns the screen point into the target's client coordinates: (60,80) on a window at (50,50)
    // gives (10,30).
    point = POINT{screen.x - origin.x, screen.y - origin.y};
    // Kept in screen coordinates and stamped on the messages made later, key and timer messages
    // included.
    lastPoint_ = screen;
    return true;
}

HWND WindowManager::keyTarget() {
    std::lock_guard<std::mutex> lock(mutex_);
    return keyTargetLocked();
}

// The focus window comes first, then the foreground window. Both handles are looked up, so one
// that names no window counts as unset.
HWND WindowManager::keyTargetLocked() const {
    if (findLocked(focus_) != nullptr) {
        return focus_;
    }
    return findLocked(foreground_) != nullptr ? foreground_ : nullptr;
}

bool WindowManager::postKey(UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(mutex_);
    const HWND target = keyTargetLocked();
    // The null test matters, as queueOfLocked() would take a null target for the calling thread's
    // own queue.
    const std::shared_ptr<MessageQueue> queue = target != nullptr ? queueOfLocked(target) : nullptr;
    if (queue == nullptr || queue->ended) {
        return false;
    }
    // Keys have a list of their own, apart from posted messages, so that takeInputLocked() can
    // still change their target.
    queue->input.push_back(MSG{target, message, wParam, lParam, GetTickCount(), lastPoint_});
    queue->changed.notify_all();
    return true;
}

// Looks only at the queue of the thread that would get a key now; keys waiting for other threads
// do not count.
bool WindowManager::keyInputPending() {
    std::lock_guard<std::mutex> lock(mutex_);
    const HWND target = keyTargetLocked();
    const std::shared_ptr<MessageQueue> queue = target != nullptr ? queueOfLocked(target) : nullptr;
    return queue != nullptr && !queue->ended && !queue->input.empty();
}

bool WindowManager::takeInputLocked(MessageQueue& queue, MSG& message, HWND filter, UINT first,
                                    UINT last, bool remove) {
    const HWND now = keyTargetLocked();
    const auto current = findLocked(now);
    for (auto it = queue.input.begin(); it != queue.input.end();) {
        // The target is settled when the key is taken: if handling one key moves the focus from A
        // to B on the same thread, the next waiting key goes to B. If the current target belongs
        // to another thread, the key keeps the window it was queued for.
        const HWND window = current != nullptr && current->queue.get() == &queue ? now : it->hwnd;
        // The window that the key was meant for is gone and no other on this thread takes over, so
        // the key is dropped even on a peek.
        if (findLocked(window) == nullptr) {
            it = queue.input.erase(it);
            continue;
        }
        if (matchesLocked(filter, first, last, window, it->message)) {
            // Only the copy gets the new target. A peeked key keeps its first one in the queue and
            // is aimed afresh next time.
            message = *it;
            message.hwnd = window;
            if (remove) {
                queue.input.erase(it);
                WindowInput::taken(message);
            }
            return true;
        }
        ++it;
    }
    return false;
}

void WindowManager::setLastPoint(POINT point) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastPoint_ = point;
}

// Runs as the thread ends: releases blocked senders, removes the thread's windows without sending
// WM_DESTROY, and empties the queue.
void WindowManager::threadEnded(const std::shared_ptr<MessageQueue>& queue) {
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock together with the clean-up, so a sender either is released below or
        // sees the flag and does not wait.
        queue->ended = true;
        for (const auto& sent : queue->sent) {
            // The result stays 0, which is what the blocked sender returns.
            sent->done = true;
            sent->sender->changed.notify_all();
        }
        queue->sent.clear();
        std::vector<HWND> gone;
        // Handles are gathered first because removeLocked() erases from this table, which would
        // break the loop over it.
        for (const auto& [value, window] : windows_) {
            if (window->queue == queue) {
                gone.push_back(window->handle);
                if (window->parent == nullptr) {
                    tops.push_back(window->handle);
                }
            }
        }
        for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
            if (focus_ == *it) {
                focus_ = nullptr;
            }
            if (capture_ == *it) {
                capture_ = nullptr;
            }
            if (foreground_ == *it) {
                foreground_ = nullptr;
            }
            removeLocked(*it);
        }
        queue->timers.clear();
        queue->posted.clear();
        queue->input.clear();
    }
    // The handles are already out of the table here, so the listeners find these windows gone.
    for (const HWND top : tops) {
        topLevelChanged(top);
    }
}

}  // namespace kelvor
