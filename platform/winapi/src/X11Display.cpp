/*
 * Mirrors the window manager's top-level windows as X windows, and feeds keys, stylus events and
 * close requests from the X server back through WindowInput. Callers on any thread only note a
 * window handle in a shared set and write a byte to a pipe, without waiting for the drawing. One
 * detached thread wakes on that byte or on X traffic, reads the window's present state from
 * WindowManager and brings the X window into line with it. That thread is started by the first
 * noted change that finds a usable display; until then changes are dropped and the program runs
 * without a screen.
 */
#include "platform/winapi/src/X11Display.h"

#include "foundation/Utf8.h"
#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/WindowInput.h"
#include "platform/winapi/src/WindowManager.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

// What the callers hand to the display thread, and what it tells back.
struct Shared {
    // Guards every other member. The display thread holds it only to swap the sets or to edit
    // shown, never during an X call.
    std::mutex mutex;
    // DISPLAY and KELVOR_HEADLESS when it was last decided whether to show windows: a program
    // that changes them before it shows a window is heard.
    std::string decidedFor = "-";
    // Set when the thread is launched and not cleared again, so startLocked() is not called after
    // that.
    bool running = false;
    // A pipe: tell() writes to [1], the display thread polls and drains [0].
    int wake[2] = {-1, -1};
    // Sets, so that many changes to one window before the thread wakes cost a single refresh.
    std::set<HWND> changed;
    std::set<HWND> raised;
    // The X window ids again, for xWindowOf() on other threads; the display thread's own map is
    // not locked.
    std::map<HWND, unsigned long> shown;
};

// Allocated and never deleted, because the detached thread may still use it while static objects
// are destroyed at exit.
Shared& shared() {
    static Shared* const instance = new Shared();
    return *instance;
}

// The virtual-key code of a key of the X keyboard; 0 for keys the device has not.
UINT virtualKeyOf(XKeyEvent& event) {
    // The keypad's digits are its second symbols.
    const KeySym keypad = XLookupKeysym(&event, 1);
    // Tested before the first symbol, which for these keys is a navigation key such as Home.
    // XK_KP_7 gives VK_NUMPAD0 + 7, whatever the state of Num Lock.
    if (keypad >= XK_KP_0 && keypad <= XK_KP_9) {
        return VK_NUMPAD0 + static_cast<UINT>(keypad - XK_KP_0);
    }
    // Symbol 0 is the one without Shift, so a key gives the same code whether or not Shift is
    // held: the q key gives 'A' + 16, which is 'Q'.
    const KeySym symbol = XLookupKeysym(&event, 0);
    if (symbol >= XK_a && symbol <= XK_z) {
        return 'A' + static_cast<UINT>(symbol - XK_a);
    }
    if (symbol >= XK_A && symbol <= XK_Z) {
        return 'A' + static_cast<UINT>(symbol - XK_A);
    }
    if (symbol >= XK_0 && symbol <= XK_9) {
        return '0' + static_cast<UINT>(symbol - XK_0);
    }
    if (symbol >= XK_F1 && symbol <= XK_F12) {
        return VK_F1 + static_cast<UINT>(symbol - XK_F1);
    }
    switch (symbol) {
        case XK_Left:
            return VK_LEFT;
        case XK_Up:
            return VK_UP;
        case XK_Right:
            return VK_RIGHT;
        case XK_Down:
            return VK_DOWN;
        case XK_Return:
        case XK_KP_Enter:
            return VK_RETURN;
        case XK_Escape:
            return VK_ESCAPE;
        case XK_BackSpace:
            return VK_BACK;
        case XK_Tab:
            return VK_TAB;
        case XK_space:
            return VK_SPACE;
        case XK_Delete:
            return VK_DELETE;
        case XK_Home:
            return VK_HOME;
        case XK_End:
            return VK_END;
        case XK_Shift_L:
        case XK_Shift_R:
            return VK_SHIFT;
        case XK_KP_Multiply:
            return VK_MULTIPLY;
        case XK_KP_Divide:
            return VK_DIVIDE;
        case XK_KP_Add:
            return VK_ADD;
        case XK_KP_Subtract:
            return VK_SUBTRACT;
        case XK_Menu:
            return VK_APPS;
        // handle() passes nothing on for 0.
        default:
            return 0;
    }
}

// The thread that owns the X connection.
class DisplayThread {
public:
    DisplayThread(::Display* display, int wake) : display_(display), wake_(wake) {
        zoom_ = DeviceFolder::display().zoom;
        deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        // Held keys then repeat as presses without releases between them.
        Bool supported = False;
        // The answer is not read: the KeyRelease branch of handle() also copes with a server that
        // lacks this.
        XkbSetDetectableAutoRepeat(display_, True, &supported);
    }

    // Each turn handles the waiting X events, then the changes noted by tell(), and then sleeps
    // until either source has more.
    void run() {
        const int connection = ConnectionNumber(display_);
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                handle(event);
            }
            std::set<HWND> changed;
            std::set<HWND> raised;
            {
                // The sets are taken out under the lock and worked through without it: refresh()
                // and forget() lock the same mutex, which is not recursive, and callers of tell()
                // need not wait for the drawing.
                Shared& state = shared();
                std::lock_guard<std::mutex> lock(state.mutex);
                changed.swap(state.changed);
                raised.swap(state.raised);
            }
            for (const HWND window : changed) {
                refresh(window);
            }
            // After the refreshes, because a window shown for the first time gets its X window
            // there. A handle that still has none, being hidden or gone, is skipped.
            for (const HWND window : raised) {
                const auto found = windows_.find(window);
                if (found != windows_.end()) {
                    XRaiseWindow(display_, found->second.x);
                }
            }
            XFlush(display_);
            // The calls above may have read events from the socket into Xlib's own queue, where
            // poll() cannot see them; sleeping now would leave them unhandled until something else
            // arrived.
            if (XPending(display_) > 0) {
                continue;
            }
            pollfd waits[2] = {{connection, POLLIN, 0}, {wake_, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0 && errno != EINTR) {
                return;
            }
            char drained[64];
            // The read end does not block, so this stops once the pipe is empty. Draining comes
            // before the sets are swapped on the next turn: a change noted after the swap leaves
            // its byte in the pipe and ends the next poll() at once.
            while (::read(wake_, drained, sizeof(drained)) > 0) {
            }
        }
    }

private:
    // What was last sent to the X server for a window; refresh() compares against it and sends
    // only the differences.
    struct Shown {
        ::Window x = 0;
        GC gc = nullptr;
        int width = 0;
        int height = 0;
        // Follows this thread's own map and unmap requests, not the server's events.
        bool mapped = false;
        // Differs from an empty title, so that a new window without a title still has its name
        // set.
        std::string title = "\n";
    };

    // Drops the X window and its published id; does nothing for a window that was never shown.
    void forget(HWND window) {
        const auto found = windows_.find(window);
        if (found == windows_.end()) {
            return;
        }
        XFreeGC(display_, found->second.gc);
        XDestroyWindow(display_, found->second.x);
        windows_.erase(found);
        Shared& state = shared();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.shown.erase(window);
    }

    // Works from the window's state as it is now, not from what changed, so merged or late notices
    // give the same result.
    void refresh(HWND window) {
        WindowManager::TopLevel view;
        if (!WindowManager::instance().topLevel(window, view) || view.frame == nullptr) {
            forget(window);
            return;
        }
        auto found = windows_.find(window);
        // A hidden window keeps its X window, only unmapped, and one that was never visible gets
        // none yet.
        if (!view.visible) {
            if (found != windows_.end() && found->second.mapped) {
                XUnmapWindow(display_, found->second.x);
                found->second.mapped = false;
            }
            return;
        }
        int width = 0;
        int height = 0;
        {
            // Held only to read the size, and released before any X call; draw() locks again and
            // reads the size afresh.
            std::lock_guard<std::mutex> lock(view.frame->mutex());
            width = view.frame->width();
            height = view.frame->height();
        }
        // X does not allow windows of zero width or height.
        if (width == 0 || height == 0) {
            return;
        }
        if (found == windows_.end()) {
            found = windows_.emplace(window, create(width, height)).first;
            Shared& state = shared();
            std::lock_guard<std::mutex> lock(state.mutex);
            state.shown[window] = found->second.x;
        }
        Shown& shown = found->second;
        if (shown.width != width || shown.height != height) {
            // The hints go first: the old ones still pin the window to its old size, and a window
            // manager could refuse the new one.
            fixSize(shown.x, width, height);
            XResizeWindow(display_, shown.x, static_cast<unsigned>(width * zoom_),
                          static_cast<unsigned>(height * zoom_));
            shown.width = width;
            shown.height = height;
        }
        const std::string title = utf8Of(view.title);
        if (title != shown.title) {
            // The window manager reads the UTF-8 name; XStoreName's is for older ones.
            XStoreName(display_, shown.x, title.c_str());
            XChangeProperty(display_, shown.x, XInternAtom(display_, "_NET_WM_NAME", False),
                            XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()),
                            static_cast<int>(title.size()));
            shown.title = title;
        }
        // Mapped after size and title are set, so that it appears with both.
        if (!shown.mapped) {
            XMapRaised(display_, shown.x);
            shown.mapped = true;
        }
        // The server discards drawing to a window that is not viewable yet. If that happens just
        // after mapping, the Expose event that follows brings handle() back here to draw again.
        draw(shown, *view.frame);
    }

    // The new X window is left unmapped; refresh() maps it.
    Shown create(int width, int height) {
        const int screen = DefaultScreen(display_);
        Shown shown;
        shown.x = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0,
                                      static_cast<unsigned>(width * zoom_),
                                      static_cast<unsigned>(height * zoom_), 0,
                                      BlackPixel(display_, screen), WhitePixel(display_, screen));
        // StructureNotifyMask brings the MapNotify on which the window takes the focus. Motion is
        // reported only while button 1 is down, as a stylus moves only when touching.
        XSelectInput(display_, shown.x,
                     KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                         Button1MotionMask | ExposureMask | StructureNotifyMask);
        // With this protocol the window manager sends a ClientMessage when the user closes the
        // window, instead of cutting the connection.
        XSetWMProtocols(display_, shown.x, &deleteAtom_, 1);
        shown.gc = XCreateGC(display_, shown.x, 0, nullptr);
        fixSize(shown.x, width, height);
        shown.width = width;
        shown.height = height;
        return shown;
    }

    // The device's screen does not change size by hand.
    void fixSize(::Window x, int width, int height) {
        XSizeHints hints{};
        // Equal minimum and maximum leave no room to resize: a 240 by 320 frame at zoom 2 is
        // pinned to 480 by 640.
        hints.flags = PMinSize | PMaxSize;
        hints.min_width = hints.max_width = width * zoom_;
        hints.min_height = hints.max_height = height * zoom_;
        XSetWMNormalHints(display_, x, &hints);
    }

    // The frame widened from RGB565 to the X server's 24 bits and zoomed.
    void draw(const Shown& shown, const FrameBuffer& frame) {
        const int screen = DefaultScreen(display_);
        std::unique_lock<std::mutex> lock(frame.mutex());
        const int width = frame.width() * zoom_;
        const int height = frame.height() * zoom_;
        if (width == 0 || height == 0) {
            return;
        }
        // From malloc because XDestroyImage releases the pixels with free. Four bytes a pixel
        // match the 32-bit padding given to XCreateImage.
        char* data = static_cast<char*>(
            std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4));
        if (data == nullptr) {
            return;
        }
        XImage* image =
            XCreateImage(display_, DefaultVisual(display_, screen),
                         static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, 0, data,
                         static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        // No image has taken over the buffer, so it is freed here.
        if (image == nullptr) {
            std::free(data);
            return;
        }
        const uint16_t* pixels = frame.pixels();
        for (int y = 0; y < height; ++y) {
            // Each frame pixel becomes a square of zoom_ by zoom_: at zoom 2, x of 6 and 7 both
            // read column 3. Rows are taken to follow each other without padding.
            const uint16_t* row = pixels + static_cast<size_t>(y / zoom_) * frame.width();
            for (int x = 0; x < width; ++x) {
                const uint32_t pixel = row[x / zoom_];
                // The top bits are repeated at the bottom so that full intensity stays full: red
                // 31 gives 248 | 7 = 255, where a plain shift would stop at 248. Green has six
                // bits, so 63 gives 252 | 3 = 255.
                const uint32_t r = (pixel >> 11) & 0x1f;
                const uint32_t g = (pixel >> 5) & 0x3f;
                const uint32_t b = pixel & 0x1f;
                XPutPixel(image, x, y,
                          (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) |
                              ((b << 3) | (b >> 2)));
            }
        }
        // Sent without the frame: a server that stops reading, or is lost while it is sent,
        // must not keep the program from drawing its next frame.
        lock.unlock();
        XPutImage(display_, shown.x, shown.gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
        // Frees the pixel buffer as well.
        XDestroyImage(image);
    }

    // Null for an X window already forgotten, whose last events may still be in the queue.
    HWND windowOf(::Window x) const {
        for (const auto& [window, shown] : windows_) {
            if (shown.x == x) {
                return window;
            }
        }
        return nullptr;
    }

    // Without a window manager nothing gives a window the keyboard: keys would reach it only
    // while the pointer is over it. Only a window still mapped by this thread's own requests
    // may take the focus (the server refuses it to an unmapped one).
    void takeFocus(HWND window, Time time) {
        const auto found = windows_.find(window);
        if (found != windows_.end() && found->second.mapped) {
            XSetInputFocus(display_, found->second.x, RevertToParent, time);
        }
    }

    void handle(XEvent& event) {
        // May be null. The stylus, expose and close branches check it; keys are passed on without
        // a window.
        const HWND window = windowOf(event.xany.window);
        switch (event.type) {
            case MapNotify:
                takeFocus(window, CurrentTime);
                break;
            case KeyPress: {
                const UINT key = virtualKeyOf(event.xkey);
                if (key != 0) {
                    // A press of a key not yet released is a repeat. X keycodes are kept rather
                    // than virtual keys, so the two Shift keys, which share VK_SHIFT, are told
                    // apart.
                    const bool repeat = held_.count(event.xkey.keycode) != 0;
                    held_.insert(event.xkey.keycode);
                    WindowInput::key(key, true, repeat);
                }
                break;
            }
            case KeyRelease: {
                const UINT key = virtualKeyOf(event.xkey);
                // Without detectable repeat a held key gives a release and a press at the same
                // time: that release is no release.
                if (XEventsQueued(display_, QueuedAfterReading) > 0) {
                    // XPeekEvent would block on an empty queue, hence the count before it.
                    XEvent next;
                    XPeekEvent(display_, &next);
                    if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode &&
                        next.xkey.time == event.xkey.time) {
                        // The keycode stays in held_, so the press that follows is reported as a
                        // repeat.
                        break;
                    }
                }
                held_.erase(event.xkey.keycode);
                if (key != 0) {
                    WindowInput::key(key, false, false);
                }
                break;
            }
            case ButtonPress:
                takeFocus(window, event.xbutton.time);
                if (window != nullptr && event.xbutton.button == Button1) {
                    // Back from zoomed to frame pixels: at zoom 2, x = 101 becomes 50.
                    WindowInput::stylus(window, WindowInput::Stylus::Down, event.xbutton.x / zoom_,
                                        event.xbutton.y / zoom_);
                }
                break;
            case ButtonRelease:
                if (window != nullptr && event.xbutton.button == Button1) {
                    WindowInput::stylus(window, WindowInput::Stylus::Up, event.xbutton.x / zoom_,
                                        event.xbutton.y / zoom_);
                }
                break;
            case MotionNotify:
                // X keeps the pointer grabbed while the button is down, so the point may lie
                // outside the window and be negative.
                if (window != nullptr && (event.xmotion.state & Button1Mask) != 0) {
                    WindowInput::stylus(window, WindowInput::Stylus::Move, event.xmotion.x / zoom_,
                                        event.xmotion.y / zoom_);
                }
                break;
            case Expose:
                // The count says how many Expose events are still to follow; as the whole frame is
                // redrawn, the last one is enough.
                if (window != nullptr && event.xexpose.count == 0) {
                    refresh(window);
                }
                break;
            case ClientMessage:
                if (window != nullptr &&
                    static_cast<Atom>(event.xclient.data.l[0]) == deleteAtom_) {
                    // The X window itself stays until refresh() finds the top-level window gone.
                    WindowInput::close(window);
                }
                break;
            default:
                break;
        }
    }

    ::Display* const display_;
    const int wake_;
    int zoom_ = 1;
    Atom deleteAtom_ = 0;
    // Touched by the display thread alone, so it needs no lock.
    std::map<HWND, Shown> windows_;
    std::set<unsigned int> held_;
};

// A lost X server ends the display thread's work, not the program: it runs on headless.
int onLostServer(::Display*) {
    // Xlib ends the process if this handler returns, so the thread is parked here for good. Any
    // mutex it held would stay locked, which is why X calls are made with none held.
    for (;;) {
        ::pause();
    }
}

// Decides whether there is a display; starts its thread when there is.
void startLocked(Shared& state) {
    // The caller holds the state's mutex.
    const char* name = std::getenv("DISPLAY");
    const char* headless = std::getenv("KELVOR_HEADLESS");
    const std::string settings =
        std::string(name == nullptr ? "" : name) + "\n" + (headless == nullptr ? "" : headless);
    // Settings that were already tried are not tried again, so a display that cannot be opened
    // costs one attempt and one message. The first call always decides, since the initial "-"
    // lacks the newline that every settings string has.
    if (settings == state.decidedFor) {
        return;
    }
    state.decidedFor = settings;
    // KELVOR_HEADLESS unset, empty or "0" leaves the windows on the screen; any other value
    // keeps them off it.
    const bool keptOff =
        headless != nullptr && headless[0] != '\0' && std::string_view(headless) != "0";
    if (name == nullptr || name[0] == '\0' || keptOff) {
        return;
    }
    ::Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the X display \"%s\": running without a screen\n", name);
        return;
    }
    // Not blocking on either end: the drain loop in run() must come to an end, and tell() must not
    // stall on a full pipe while it holds the mutex.
    if (::pipe2(state.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        XCloseDisplay(display);
        return;
    }
    // Installed before the thread starts, so that it covers the thread's very first requests.
    XSetIOErrorHandler(onLostServer);
    state.running = true;
    const int wake = state.wake[0];
    std::thread([display, wake] {
        // A write to a server that has gone then fails (and onLostServer stops the thread)
        // instead of ending the program with SIGPIPE.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        DisplayThread thread(display, wake);
        thread.run();
    }).detach();
}

void tell(HWND window, bool raise) {
    Shared& state = shared();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.running) {
        startLocked(state);
    }
    if (!state.running) {
        return;
    }
    // Noted before the byte is written, so the woken thread finds it. A raised window goes into
    // both sets, as it may have no X window yet.
    state.changed.insert(window);
    if (raise) {
        state.raised.insert(window);
    }
    // A failed write to a full pipe may be ignored: the bytes already in it will wake the thread.
    const char wake = 1;
    (void)!::write(state.wake[1], &wake, 1);
}

}  // namespace

void X11Display::windowChanged(HWND topLevel) { tell(topLevel, false); }

void X11Display::raise(HWND topLevel) { tell(topLevel, true); }

// Gives 0 until the display thread has made the X window, and again once the window is gone; a
// window that is merely hidden keeps its id.
unsigned long X11Display::xWindowOf(HWND topLevel) {
    Shared& state = shared();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.shown.find(topLevel);
    return found == state.shown.end() ? 0 : found->second;
}

}  // namespace kelvor
