#include <windows.h>

#include "platform/winapi/src/DeviceContext.h"
#include "platform/winapi/src/X11Display.h"
#include "tests/platform_winapi/MessageRecorder.h"
#include "tests/support/TempDeviceFolder.h"
#include "tests/support/VirtualServer.h"

#include <gtest/gtest.h>
// After the test framework, whose names the X headers' macros (None, Bool) would change.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

// Bound of the waits for another process (a frame or an event shown): long enough for a loaded
// machine many times slower than a quiet one.
constexpr DWORD kBoundMs = 30000;
constexpr int kZoom = 2;
constexpr int kWidth = 40;
constexpr int kHeight = 30;

int ignoreErrors(::Display*, XErrorEvent*) { return 0; }

// Pumps the thread's messages until done says so or the bound has passed.
bool pumpUntil(const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > kBoundMs) {
            return false;
        }
        MessageRecorder::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

uint16_t patternAt(int x, int y) {
    return static_cast<uint16_t>((((x * 3) & 31) << 11) | (((y * 5) & 63) << 5) | ((x + y) & 31));
}

uint32_t widened(uint16_t pixel) {
    const uint32_t r = (pixel >> 11) & 31;
    const uint32_t g = (pixel >> 5) & 63;
    const uint32_t b = pixel & 31;
    return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

class X11WindowTest : public ::testing::Test {
protected:
    // One server for every test of the process: the window's display thread stays with the
    // server it first met. It ends with the process.
    static const VirtualServer& server() {
        static const VirtualServer instance("320x240x24");
        return instance;
    }

    void SetUp() override {
        ASSERT_FALSE(server().name().empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", server().name().c_str(), 1);
        ::unsetenv("KELVOR_HEADLESS");
        ASSERT_TRUE(device_.write("display.txt", "width " + std::to_string(kWidth) + "\nheight " +
                                                     std::to_string(kHeight) + "\nzoom " +
                                                     std::to_string(kZoom) + "\n"));
        XSetErrorHandler(ignoreErrors);
        display_ = XOpenDisplay(server().name().c_str());
        ASSERT_NE(display_, nullptr);
        MessageRecorder::instance().clear();
        window_ = MessageRecorder::makeTopLevel();
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(pumpUntil([this] { return X11Display::xWindowOf(window_) != 0; }));
        shown_ = X11Display::xWindowOf(window_);
        // Keys go to the window once it is on the screen and has the X server's focus, which
        // the window's display thread asks for when the server says it is mapped. Waited for
        // here rather than given: a request of that thread's still on its way would take the
        // focus back from a test that moved it.
        ASSERT_TRUE(pumpUntil([this] {
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            return focus == shown_;
        }));
        // The first paint is done before the tests look at what arrives.
        MessageRecorder::pump();
    }
    void TearDown() override {
        if (IsWindow(window_)) {
            DestroyWindow(window_);
        }
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

    bool screenshotEqualsFrame() {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, shown_, &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            return false;
        }
        XImage* image =
            XGetImage(display_, shown_, 0, 0, kWidth * kZoom, kHeight * kZoom, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return false;
        }
        bool same = true;
        for (int y = 0; y < kHeight * kZoom && same; ++y) {
            for (int x = 0; x < kWidth * kZoom && same; ++x) {
                same =
                    (XGetPixel(image, x, y) & 0xffffff) == widened(patternAt(x / kZoom, y / kZoom));
            }
        }
        XDestroyImage(image);
        return same;
    }

    void sendKey(KeySym symbol, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), down ? True : False, 0);
        XFlush(display_);
    }

    // The root coordinates of a point of the X window.
    void click(int x, int y, bool down) {
        int rootX = 0;
        int rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates(display_, shown_, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                              &child);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, 0);
        XTestFakeButtonEvent(display_, 1, down ? True : False, 0);
        XFlush(display_);
    }

    TempDeviceFolder device_;
    ::Display* display_ = nullptr;
    HWND window_ = nullptr;
    unsigned long shown_ = 0;
};

TEST_F(X11WindowTest, ShowsTheFrameBufferWidenedAndZoomed) {
    const HDC dc = GetDC(window_);
    const auto context = DeviceContext::find(dc);
    ASSERT_NE(context, nullptr);
    {
        FrameBuffer& frame = *context->surface();
        std::lock_guard<std::mutex> lock(frame.mutex());
        ASSERT_EQ(frame.width(), kWidth);
        ASSERT_EQ(frame.height(), kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                frame.pixels()[y * kWidth + x] = patternAt(x, y);
            }
        }
    }
    ASSERT_EQ(ReleaseDC(window_, dc), 1);
    EXPECT_TRUE(pumpUntil([this] { return screenshotEqualsFrame(); }));

    // The title follows the window's text, as UTF-8 for the window manager.
    ASSERT_TRUE(SetWindowTextW(window_, u"Stra\u00dfe 5"));
    const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
    std::string shownTitle;
    EXPECT_TRUE(pumpUntil([&] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* bytes = nullptr;
        if (XGetWindowProperty(display_, shown_, name, 0, 64, False, AnyPropertyType, &type,
                               &format, &count, &after, &bytes) == Success &&
            bytes != nullptr) {
            shownTitle.assign(reinterpret_cast<const char*>(bytes), count);
        }
        XFree(bytes);
        return shownTitle ==
               "Stra\xc3\x9f"
               "e 5";
    })) << shownTitle;
}

TEST_F(X11WindowTest, KeysAndClicksArriveAsWindowMessages) {
    SetFocus(window_);
    struct Case {
        KeySym symbol;
        WPARAM key;
        WPARAM character;  // 0: none
    };
    const Case cases[] = {
        {XK_a, 'A', 'a'},
        {XK_7, '7', '7'},
        {XK_Return, VK_RETURN, 13},
        {XK_BackSpace, VK_BACK, 8},
        {XK_Left, VK_LEFT, 0},
        {XK_F1, VK_F1, 0},
        {XK_KP_Multiply, VK_MULTIPLY, '*'},
        {XK_Menu, VK_APPS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        MessageRecorder::instance().clear();
        sendKey(c.symbol, true);
        sendKey(c.symbol, false);
        ASSERT_TRUE(pumpUntil([] { return !MessageRecorder::instance().seen(WM_KEYUP).empty(); }));
        std::vector<UINT> kinds;
        for (const SeenMessage& seen : MessageRecorder::instance().seen()) {
            if (seen.message < WM_KEYDOWN || seen.message > WM_CHAR) {
                continue;
            }
            kinds.push_back(seen.message);
            EXPECT_EQ(seen.window, window_);
            if (seen.message == WM_CHAR) {
                EXPECT_EQ(seen.wParam, c.character);
            } else {
                EXPECT_EQ(seen.wParam, c.key);
            }
        }
        const std::vector<UINT> expected = c.character != 0
                                               ? std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}
                                               : std::vector<UINT>{WM_KEYDOWN, WM_KEYUP};
        EXPECT_EQ(kinds, expected);
    }

    MessageRecorder::instance().clear();
    click(31, 17, true);
    click(31, 17, false);
    ASSERT_TRUE(pumpUntil([] { return !MessageRecorder::instance().seen(WM_LBUTTONUP).empty(); }));
    for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP}) {
        const auto seen = MessageRecorder::instance().seen(message);
        ASSERT_EQ(seen.size(), 1u) << message;
        EXPECT_EQ(seen[0].window, window_);
        // The window's own pixels: the X window's halved.
        EXPECT_EQ(seen[0].lParam, MAKELONG(15, 8)) << message;
    }
}

TEST_F(X11WindowTest, AHeldKeyRepeatsWithBit30) {
    SetFocus(window_);
    XAutoRepeatOn(display_);
    ASSERT_TRUE(XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, 30, 20));
    sendKey(XK_b, true);
    const bool repeated = pumpUntil([] {
        for (const SeenMessage& seen : MessageRecorder::instance().seen(WM_KEYDOWN)) {
            if ((static_cast<DWORD>(seen.lParam) & (1u << 30)) != 0) {
                return true;
            }
        }
        return false;
    });
    sendKey(XK_b, false);
    ASSERT_TRUE(repeated);
    ASSERT_TRUE(pumpUntil([] { return !MessageRecorder::instance().seen(WM_KEYUP).empty(); }));
    const auto downs = MessageRecorder::instance().seen(WM_KEYDOWN);
    ASSERT_GE(downs.size(), 2u);
    EXPECT_EQ(static_cast<DWORD>(downs[0].lParam) & (1u << 30), 0u);
    for (size_t i = 1; i < downs.size(); ++i) {
        EXPECT_EQ(downs[i].wParam, WPARAM{'B'});
        EXPECT_NE(static_cast<DWORD>(downs[i].lParam) & (1u << 30), 0u);
    }
    EXPECT_EQ(MessageRecorder::instance().seen(WM_KEYUP).size(), 1u);
}

TEST_F(X11WindowTest, TheWindowTakesTheKeyboardWhenShownAndWhenClicked) {
    // No window manager here: the focus stays wherever it was put unless the window asks.
    const auto focused = [this] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        return focus;
    };
    XSetInputFocus(display_, None, RevertToNone, CurrentTime);
    XSync(display_, False);
    ASSERT_NE(focused(), shown_);
    click(5, 5, true);
    click(5, 5, false);
    EXPECT_TRUE(pumpUntil([&] { return focused() == shown_; }));

    ShowWindow(window_, SW_HIDE);
    ASSERT_TRUE(pumpUntil([this] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, shown_, &attributes) != 0 &&
               attributes.map_state != IsViewable;
    }));
    XSetInputFocus(display_, None, RevertToNone, CurrentTime);
    XSync(display_, False);
    ShowWindow(window_, SW_SHOW);
    EXPECT_TRUE(pumpUntil([&] { return focused() == shown_; }));
    // And the keys reach it.
    MessageRecorder::instance().clear();
    sendKey(XK_a, true);
    sendKey(XK_a, false);
    EXPECT_TRUE(pumpUntil([] { return !MessageRecorder::instance().seen(WM_KEYUP).empty(); }));
}

TEST_F(X11WindowTest, CloseButtonClosesTheWindow) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = shown_;
    close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    XSendEvent(display_, shown_, False, NoEventMask, &close);
    XFlush(display_);
    EXPECT_TRUE(pumpUntil([this] { return !IsWindow(window_); }));
    EXPECT_EQ(MessageRecorder::instance().seen(WM_CLOSE).size(), 1u);
    EXPECT_TRUE(pumpUntil([this] { return X11Display::xWindowOf(window_) == 0; }));
}

// Whether some thread of this process blocks SIGPIPE (a write of its to a closed connection then
// fails instead of ending the process).
bool aThreadBlocksSigpipe() {
    const uint64_t bit = uint64_t{1} << (SIGPIPE - 1);
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigBlk:", 0) == 0 &&
                (std::stoull(line.substr(7), nullptr, 16) & bit) != 0) {
                return true;
            }
        }
    }
    return false;
}

// Shows a large window on a server of its own, ends the server while a frame is being sent to it,
// and ends the process with 0 once it has gone on drawing for a while.
[[noreturn]] void drawOnWhileTheServerEnds() {
    TempDeviceFolder device;
    std::optional<VirtualServer> server;
    server.emplace("640x480x24");
    const pid_t serverPid = server->pid();
    // Ends the process with the code; the server first, which would else outlive it.
    const auto endWith = [serverPid](int code) {
        if (serverPid > 0) {
            ::kill(serverPid, SIGKILL);
        }
        std::_Exit(code);
    };
    if (server->name().empty() || !device.write("display.txt", "width 640\nheight 480\nzoom 2\n")) {
        endWith(2);
    }
    ::setenv("DISPLAY", server->name().c_str(), 1);
    ::unsetenv("KELVOR_HEADLESS");
    const HWND window = MessageRecorder::makeTopLevel();
    if (window == nullptr || !pumpUntil([window] { return X11Display::xWindowOf(window) != 0; })) {
        endWith(3);
    }
    // The server may end while the display thread writes to it: that write must not end the
    // process (a race too narrow to bring about from here, so the threads' masks are read).
    if (!aThreadBlocksSigpipe()) {
        endWith(5);
    }
    // Frames of a large window keep the display thread writing when the server ends.
    uint16_t shade = 0;
    const auto drawFor = [window, &shade](DWORD milliseconds) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < milliseconds) {
            const HDC dc = GetDC(window);
            const auto context = DeviceContext::find(dc);
            if (context != nullptr) {
                FrameBuffer& frame = *context->surface();
                std::lock_guard<std::mutex> lock(frame.mutex());
                std::fill_n(frame.pixels(), frame.width() * frame.height(), ++shade);
            }
            ReleaseDC(window, dc);
            MessageRecorder::pump();
        }
    };
    drawFor(300);
    // A server that stops reading leaves the display thread in the write of a frame, which
    // fails when the server then ends. The program draws on; were it kept from its frame, the
    // watch ends the process with 4.
    std::thread([endWith] {
        std::this_thread::sleep_for(std::chrono::seconds(10));
        endWith(4);
    }).detach();
    ::kill(serverPid, SIGSTOP);
    drawFor(300);
    ::kill(serverPid, SIGKILL);
    server.reset();
    drawFor(300);
    std::_Exit(0);
}

// The X server ending while the display thread sends it a frame leaves the program running
// without a screen: the write fails, it does not end the process with SIGPIPE. Run in a process of
// its own.
TEST(X11LostServerTest, TheProgramGoesOnWhenItsServerEndsMidFrame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawOnWhileTheServerEnds(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kelvor
