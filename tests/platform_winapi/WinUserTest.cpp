/*
 * Exercises the Win32 window layer: queues, timers, focus, stylus and key input, painting, window
 * text and resources. The windows come from MessageRecorder, whose single shared instance logs
 * what their procedure receives and whose `answer` hook lets a test supply the replies. The usual
 * path is to make a window, pump away what its creation left, clear the log, act, pump again and
 * compare the log with the expected sequence. Tests share the recorder, the queue of the thread
 * they run on and a few globals, so the fixture resets the recorder before each test and destroys
 * kept windows after it.
 */
#include <windows.h>

#include "platform/winapi/src/DeviceContext.h"
#include "platform/winapi/src/WindowInput.h"
#include "tests/platform_winapi/MessageRecorder.h"
#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

// Tests wait at most this long for what another thread does: long enough for a loaded machine
// many times slower than a quiet one (a wait ends as soon as its condition holds).
constexpr DWORD kBoundMs = 30000;

// Common ground of the tests: a device folder, the shared recorder in a known state, and a list of
// windows to destroy at the end.
class WinUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("KELVOR_HEADLESS", "1", 1);
        MessageRecorder::className();
        // The recorder outlives each test, so the log and hook of the previous one must go before
        // a new test counts messages.
        MessageRecorder::instance().clear();
        MessageRecorder::instance().answer = nullptr;
    }
    void TearDown() override {
        // Dropped before the windows go: DestroyWindow sends messages, and a hook left by the test
        // would answer them.
        MessageRecorder::instance().answer = nullptr;
        for (const HWND window : made_) {
            // A test may already have destroyed the window, and a refused creation may have stored
            // null; both are skipped here.
            if (IsWindow(window)) {
                DestroyWindow(window);
            }
        }
        // Empties the thread's queue, so that nothing posted by this test is taken by the next
        // one.
        MessageRecorder::pump();
    }
    // Notes a top-level window for TearDown and hands it back, so it can wrap the creating call.
    // Children need no entry, because they are destroyed with their parent.
    HWND keep(HWND window) {
        made_.push_back(window);
        return window;
    }
    // Picks the messages of one window out of the shared log, in order of arrival. Only what
    // reached the recorder's procedure is there: a message taken from the queue but not dispatched
    // does not show.
    std::vector<UINT> messagesOf(HWND window) const {
        std::vector<UINT> kinds;
        for (const SeenMessage& seen : MessageRecorder::instance().seen()) {
            if (seen.window == window) {
                kinds.push_back(seen.message);
            }
        }
        return kinds;
    }

    // gtest builds a new fixture object for each test, so each test gets its own folder. The
    // screen test writes display.txt into it and the message box test reads log.txt from it.
    TempDeviceFolder device_;
    std::vector<HWND> made_;
};

// Each row acts on a fresh, drained window; the messages its procedure then sees must match
// `expected` exactly, and `quits` tells whether WM_QUIT must turn up.
TEST_F(WinUserTest, QueueSequences) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        std::vector<UINT> expected;
        bool quits;
    };
    const Case cases[] = {
        {"posted messages keep their order",
         [](HWND w) {
             PostMessageW(w, WM_USER + 1, 0, 0);
             PostMessageW(w, WM_USER + 2, 0, 0);
             PostMessageW(w, WM_USER + 3, 0, 0);
         },
         {WM_USER + 1, WM_USER + 2, WM_USER + 3},
         false},
        {"a valid window gets no paint", [](HWND) {}, {}, false},
        {"paint comes after the posted messages",
         [](HWND w) {
             // Invalidated before the post, yet painted after it: WM_PAINT is produced from the
             // invalid area only once no posted message is left.
             InvalidateRect(w, nullptr, FALSE);
             PostMessageW(w, WM_USER + 1, 0, 0);
         },
         {WM_USER + 1, WM_PAINT},
         false},
        {"paint erases when asked to",
         [](HWND w) { InvalidateRect(w, nullptr, TRUE); },
         {WM_PAINT, WM_ERASEBKGND},
         false},
        {"a hidden window gets no paint",
         [](HWND w) {
             // The area is invalidated while the window is hidden, and an invisible window is not
             // asked to paint.
             ShowWindow(w, SW_HIDE);
             InvalidateRect(w, nullptr, FALSE);
         },
         {},
         false},
        {"update paints at once",
         [](HWND w) {
             InvalidateRect(w, nullptr, FALSE);
             // UpdateWindow sends WM_PAINT straight to the procedure and returns after it, so the
             // hook set below can only be reached by a message that comes later.
             UpdateWindow(w);
             // Nothing is left for the queue: the paint validated the window.
             MessageRecorder::instance().answer = [](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
                 ADD_FAILURE() << "message " << m << " after the update";
                 return 0;
             };
         },
         {WM_PAINT},
         false},
        {"quit comes after the posted messages and ends the pump",
         [](HWND w) {
             // Quit is requested first but must be seen last: it is a mark on the thread, reported
             // as WM_QUIT once the posted messages are taken.
             PostQuitMessage(7);
             PostMessageW(w, WM_USER + 4, 0, 0);
         },
         {WM_USER + 4},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND window = keep(MessageRecorder::makeTopLevel());
        // Takes the messages left by the creation, the first paint among them, so that the log
        // cleared next holds only what `act` causes.
        MessageRecorder::pump();
        MessageRecorder::instance().clear();
        c.act(window);
        MSG message{};
        std::vector<UINT> got;
        bool quit = false;
        // The loop is written out here instead of calling pump() because the test has to see
        // WM_QUIT and its exit code.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT belongs to no window and ends the loop without being dispatched. Nothing is
            // left behind it, since it comes after the posted messages.
            if (message.message == WM_QUIT) {
                EXPECT_EQ(message.wParam, 7u);
                quit = true;
                break;
            }
            DispatchMessageW(&message);
        }
        for (const UINT seen : messagesOf(window)) {
            got.push_back(seen);
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(quit, c.quits);
        // Must come before DestroyWindow: one row's hook reports a failure for whatever message
        // reaches it, and destruction sends several.
        MessageRecorder::instance().answer = nullptr;
        DestroyWindow(window);
    }
}

// The zero return is what ends an ordinary GetMessageW loop; the exit code travels in wParam.
TEST_F(WinUserTest, GetMessageReturnsZeroForQuitWithItsCode) {
    PostQuitMessage(42);
    MSG message{};
    EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), FALSE);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 42u);
    // Taken: the next look finds nothing.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WinUserTest, PeekWithoutRemoveLeavesTheMessage) {
    const HWND window = keep(MessageRecorder::makeTopLevel());
    MessageRecorder::pump();
    PostMessageW(window, WM_USER + 9, 1, 2);
    MSG message{};
    // PM_NOREMOVE only looks, so the second call gets the same message and takes it; the third
    // finds an empty queue.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 9);
    EXPECT_EQ(message.hwnd, window);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

// GetMessageW runs the procedure for a message sent by another thread without returning to its
// caller. It returns only for the posted message that follows, which carries the sent one's
// answer.
TEST_F(WinUserTest, SendFromAnotherThreadIsAnsweredInsideGetMessage) {
    const HWND window = keep(MessageRecorder::makeTopLevel());
    MessageRecorder::pump();
    MessageRecorder::instance().answer = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // With wParam 2 and lParam 3 the answer is 2 + 3 * 10 = 32, the number the sender posts
        // back and the test expects.
        return m == WM_USER + 5 ? static_cast<LRESULT>(wp + lp * 10) : DefWindowProcW(w, m, wp, lp);
    };
    std::thread sender([window] {
        // Blocks the helper thread until the window's own thread has answered, so the post below
        // cannot overtake the send.
        const LRESULT result = SendMessageW(window, WM_USER + 5, 2, 3);
        PostMessageW(window, WM_USER + 6, static_cast<WPARAM>(result), 0);
    });
    MSG message{};
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), TRUE);
    // Joining before GetMessageW would hang: the sender waits for an answer that this thread gives
    // only while it handles messages.
    sender.join();
    EXPECT_EQ(message.message, WM_USER + 6);
    EXPECT_EQ(message.wParam, 32u);
    const auto sent = MessageRecorder::instance().seen(WM_USER + 5);
    ASSERT_EQ(sent.size(), 1u);
    // The procedure ran on the thread that owns the window, not on the sender's.
    EXPECT_EQ(sent[0].thread, GetCurrentThreadId());
}

// Waits in GetMessageW for the next WM_TIMER; a helper thread posts WM_USER + 99 to give up.
UINT_PTR nextTimer(HWND window) {
    // A manual-reset event, unset at first. Setting it after the loop ends the guard's wait at
    // once, so a timer that comes in time does not cost the whole of kBoundMs.
    const HANDLE arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread guard([window, arrived] {
        if (WaitForSingleObject(arrived, kBoundMs) != WAIT_OBJECT_0) {
            PostMessageW(window, WM_USER + 99, 0, 0);
        }
    });
    // Stays 0 if the guard gave up or the loop ended early, which matches none of the ids the
    // tests wait for.
    UINT_PTR id = 0;
    MSG message{};
    // Greater than zero, because WM_QUIT gives 0 and an error gives -1, and both must end the
    // loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_USER + 99) {
            break;
        }
        // The timer message is taken but not dispatched, so neither the window procedure nor a
        // callback sees it. Other messages are dispatched as usual, paints included, since an
        // unanswered paint would come back again and again.
        if (message.message == WM_TIMER) {
            id = message.wParam;
            break;
        }
        DispatchMessageW(&message);
    }
    SetEvent(arrived);
    // The guard waits on the handle, so it has to finish before the handle is closed.
    guard.join();
    CloseHandle(arrived);
    return id;
}

TEST_F(WinUserTest, TimerSetFromAnotherThreadWakesTheWaitingThread) {
    const HWND window = keep(MessageRecorder::makeTopLevel());
    MessageRecorder::pump();
    // The timer belongs to the window's thread even though another thread sets it, so its WM_TIMER
    // must arrive in the GetMessageW of this one.
    std::thread setter([window] { EXPECT_NE(SetTimer(window, 5, 20, nullptr), 0u); });
    EXPECT_EQ(nextTimer(window), 5u);
    setter.join();
}

TEST_F(WinUserTest, KillTimerStopsItAndTheSameIdReplacesIt) {
    const HWND window = keep(MessageRecorder::makeTopLevel());
    MessageRecorder::pump();
    // Timer 5 is older than timer 6, so it would come first whenever both are due.
    ASSERT_NE(SetTimer(window, 5, 10, nullptr), 0u);
    ASSERT_NE(SetTimer(window, 6, 60, nullptr), 0u);
    EXPECT_EQ(nextTimer(window), 5u);
    EXPECT_TRUE(KillTimer(window, 5));
    // Were timer 5 still running, its 10 ms period would bring it back before timer 6 is due.
    EXPECT_EQ(nextTimer(window), 6u);
    // FALSE, because timer 5 was already removed above.
    EXPECT_FALSE(KillTimer(window, 5));

    ASSERT_NE(SetTimer(window, 5, 10, nullptr), 0u);
    // The same window and id replace the earlier timer instead of adding a second one. Had the 10
    // ms period survived, timer 5 would normally be the next to arrive; with 100000 ms it is timer
    // 6.
    ASSERT_NE(SetTimer(window, 5, 100000, nullptr), 0u);
    EXPECT_EQ(nextTimer(window), 6u);
    EXPECT_TRUE(KillTimer(window, 5));
    EXPECT_TRUE(KillTimer(window, 6));
}

TEST_F(WinUserTest, APeriodicTimerComesBackOncePerPeriod) {
    const HWND window = keep(MessageRecorder::makeTopLevel());
    MessageRecorder::pump();
    // A timer is first due a period after it is set and again a period after each time it is
    // taken: the third one comes at least three periods after the clock read before setting it
    // (a busy machine only makes that longer; a clock read after a take could lag that take).
    const auto set = std::chrono::steady_clock::now();
    ASSERT_NE(SetTimer(window, 5, 100, nullptr), 0u);
    EXPECT_EQ(nextTimer(window), 5u);
    EXPECT_EQ(nextTimer(window), 5u);
    EXPECT_EQ(nextTimer(window), 5u);
    // Three takes at 100 ms each give the lower bound of 300 ms. There is no upper bound, since a
    // loaded machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - set, std::chrono::milliseconds(300));
    EXPECT_TRUE(KillTimer(window, 5));
}

// Filled by onTimer, which is a plain function pointer and cannot capture a test's locals. The
// test that uses it clears it first.
std::vector<std::pair<HWND, UINT_PTR>> timerCalls;

// Records the call and stops its own timer, so each timer is counted once. For a timer without a
// window, `window` is null and `id` is the one SetTimer returned, which is just what KillTimer
// needs.
void CALLBACK onTimer(HWND window, UINT message, UINT_PTR id, DWORD time) {
    (void)time;
    EXPECT_EQ(message, WM_TIMER);
    timerCalls.emplace_back(window, id);
    KillTimer(window, id);
}

TEST_F(WinUserTest, TimerCallbackRunsThroughDispatchInsteadOfTheWindow) {
    const HWND window = keep(MessageRecorder::makeTopLevel());
    MessageRecorder::pump();
    timerCalls.clear();
    ASSERT_NE(SetTimer(window, 7, 10, onTimer), 0u);
    // Without a window the id passed in is ignored and a new one is returned, so the checks below
    // must use the returned value.
    const UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, onTimer);
    ASSERT_NE(threadTimer, 0u);
    MessageRecorder::instance().clear();
    const DWORD start = GetTickCount();
    // The difference of two unsigned tick counts stays right even when the counter wraps between
    // them.
    while (timerCalls.size() < 2 && GetTickCount() - start < kBoundMs) {
        MSG message{};
        if (GetMessageW(&message, nullptr, 0, 0) > 0) {
            DispatchMessageW(&message);
        }
    }
    ASSERT_EQ(timerCalls.size(), 2u);
    // Both timers have the same period and either may come first, so the calls are searched for
    // and not compared by position.
    EXPECT_NE(std::find(timerCalls.begin(), timerCalls.end(), std::make_pair(window, UINT_PTR{7})),
              timerCalls.end());
    EXPECT_NE(
        std::find(timerCalls.begin(), timerCalls.end(), std::make_pair(HWND{nullptr}, threadTimer)),
        timerCalls.end());
    // DispatchMessageW calls the callback in place of the window procedure, so the recorder must
    // not have seen a WM_TIMER.
    EXPECT_TRUE(MessageRecorder::instance().seen(WM_TIMER).empty());
}

TEST_F(WinUserTest, CreationAndDestructionReachParentsAndChildrenInOrder) {
    const HWND top = keep(MessageRecorder::makeTopLevel());
    const HWND child = MessageRecorder::makeChild(top, 0, 0, 10, 10);
    const HWND grandchild = MessageRecorder::makeChild(child, 0, 0, 5, 5);
    ASSERT_NE(grandchild, nullptr);
    EXPECT_TRUE(IsChild(top, grandchild));
    EXPECT_FALSE(IsChild(grandchild, top));
    EXPECT_EQ(GetParent(grandchild), child);

    std::vector<HWND> created;
    for (const SeenMessage& seen : MessageRecorder::instance().seen(WM_CREATE)) {
        created.push_back(seen.window);
        // The structure lives only while WM_CREATE is being handled. By now the logged pointer can
        // be compared with null but must not be followed.
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(seen.lParam);
        EXPECT_NE(create, nullptr);
    }
    EXPECT_EQ(created, (std::vector<HWND>{top, child, grandchild}));

    // Only the window's own thread may destroy it.
    std::thread([top] {
        EXPECT_FALSE(DestroyWindow(top));
        // The last error is kept per thread, so it has to be read here, on the thread whose call
        // failed.
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }).join();
    EXPECT_TRUE(IsWindow(top));

    MessageRecorder::instance().clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<HWND> destroyed;
    for (const SeenMessage& seen : MessageRecorder::instance().seen(WM_DESTROY)) {
        destroyed.push_back(seen.window);
    }
    // WM_DESTROY reaches the parent before its children, the same order in which the three were
    // created.
    EXPECT_EQ(destroyed, (std::vector<HWND>{top, child, grandchild}));
    for (const HWND gone : {top, child, grandchild}) {
        EXPECT_FALSE(IsWindow(gone));
    }
    // The child was not destroyed by name but went with `top`, so its handle is refused too.
    EXPECT_FALSE(PostMessageW(child, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// A window can fail to appear in two ways: its procedure answers WM_CREATE with -1, or its class
// is not registered. Both give a null handle, and for the second the last error names the reason.
TEST_F(WinUserTest, CreateReturningMinusOneRefusesTheWindow) {
    MessageRecorder::instance().answer = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        return m == WM_CREATE ? -1 : DefWindowProcW(w, m, wp, lp);
    };
    EXPECT_EQ(MessageRecorder::makeTopLevel(), nullptr);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

// The procedure that subclass() passes messages on to. It is a global because a window procedure
// has no room for captured state.
WNDPROC replaced = nullptr;

// Answers WM_USER + 1 itself and hands the rest to `replaced`. The window keeps this procedure
// until TearDown destroys it, so `replaced` must stay set after the test body ends: the
// destruction messages pass through here as well.
LRESULT CALLBACK subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 1) {
        return 111;
    }
    return CallWindowProcW(replaced, window, message, wParam, lParam);
}

TEST_F(WinUserTest, SubclassedWindowPassesTheRestToTheReplacedProcedure) {
    const HWND window = keep(MessageRecorder::makeTopLevel());
    MessageRecorder::instance().answer = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        return m == WM_USER + 2 ? 222 : DefWindowProcW(w, m, wp, lp);
    };
    // SetWindowLongPtrW returns the value it replaces, here the class's procedure, which the
    // subclass needs for the messages it passes on.
    replaced = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass)));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)), subclass);
    MessageRecorder::instance().clear();
    EXPECT_EQ(SendMessageW(window, WM_USER + 1, 0, 0), 111);
    EXPECT_EQ(SendMessageW(window, WM_USER + 2, 0, 0), 222);
    // Only what the subclass passed on reached the class's procedure.
    EXPECT_EQ(messagesOf(window), (std::vector<UINT>{WM_USER + 2}));
}

TEST_F(WinUserTest, UserDataKeepsAWholePointer) {
    const HWND window = keep(MessageRecorder::makeTopLevel());
    auto object = std::make_unique<std::string>("kept");
    const auto stored = reinterpret_cast<LONG_PTR>(object.get());
    // The result is the former value, 0 for a new window. As 0 can also mean failure, the next
    // line reads the value back.
    EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, stored), 0);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), stored);
    EXPECT_EQ(*reinterpret_cast<std::string*>(GetWindowLongPtrW(window, GWLP_USERDATA)), "kept");
    // Uses the upper 32 bits too: a slot of only 32 bits would keep 0x9abcdef0, and the comparison
    // below would fail.
    const LONG_PTR wide = static_cast<LONG_PTR>(0x123456789abcdef0ll);
    EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, wide), stored);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), wide);
    // Not a valid index. The result 0 could also be a stored value, so the last error is what
    // tells the failure.
    EXPECT_EQ(GetWindowLongPtrW(window, 1234), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

TEST_F(WinUserTest, FocusChangeTellsBothWindowsOfTheOther) {
    const HWND top = keep(MessageRecorder::makeTopLevel());
    const HWND first = MessageRecorder::makeChild(top, 0, 0, 10, 10);
    const HWND second = MessageRecorder::makeChild(top, 10, 0, 10, 10);
    // Gives the focus a known start, so that the next SetFocus has a former window to return and
    // to notify.
    SetFocus(first);
    MessageRecorder::instance().clear();
    EXPECT_EQ(SetFocus(second), first);
    EXPECT_EQ(GetFocus(), second);
    const auto seen = MessageRecorder::instance().seen();
    // Just two messages, the loser's before the winner's. In each, wParam names the other window:
    // the one gaining the focus for WM_KILLFOCUS, the one losing it for WM_SETFOCUS.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].window, first);
    EXPECT_EQ(seen[0].message, WM_KILLFOCUS);
    EXPECT_EQ(reinterpret_cast<HWND>(seen[0].wParam), second);
    EXPECT_EQ(seen[1].window, second);
    EXPECT_EQ(seen[1].message, WM_SETFOCUS);
    EXPECT_EQ(reinterpret_cast<HWND>(seen[1].wParam), first);
    // Focusing the focused window again says nothing.
    MessageRecorder::instance().clear();
    EXPECT_EQ(SetFocus(second), second);
    EXPECT_TRUE(MessageRecorder::instance().seen().empty());
}

// Points are given relative to `top` and arrive relative to the window that gets the message. The
// child sits at (20, 30), so (25, 35) reaches it as (5, 5).
TEST_F(WinUserTest, StylusGoesUnderThePointOrToTheCapture) {
    const HWND top = keep(MessageRecorder::makeTopLevel());
    const HWND child = MessageRecorder::makeChild(top, 20, 30, 50, 50);
    MessageRecorder::pump();
    struct Case {
        bool captured;
        WindowInput::Stylus action;
        int x;
        int y;
        HWND window;
        UINT message;
        int wantX;
        int wantY;
        WPARAM buttons;
    };
    // With the capture set, the child gets points outside itself: (100, 200) becomes (80, 170) and
    // (5, 10) becomes (-15, -20). A move counts as pressed even though the row before it lifted
    // the stylus, and an up reports no button.
    const Case cases[] = {
        {false, WindowInput::Stylus::Down, 25, 35, child, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON},
        {false, WindowInput::Stylus::Up, 100, 200, top, WM_LBUTTONUP, 100, 200, 0},
        {true, WindowInput::Stylus::Move, 100, 200, child, WM_MOUSEMOVE, 80, 170, MK_LBUTTON},
        {true, WindowInput::Stylus::Up, 5, 10, child, WM_LBUTTONUP, -15, -20, 0},
    };
    for (const Case& c : cases) {
        if (c.captured) {
            SetCapture(child);
        } else {
            ReleaseCapture();
        }
        MessageRecorder::instance().clear();
        WindowInput::stylus(top, c.action, c.x, c.y);
        MessageRecorder::pump();
        const auto seen = MessageRecorder::instance().seen(c.message);
        ASSERT_EQ(seen.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(seen[0].window, c.window);
        // Each half of lParam is an unsigned 16-bit word, so it must be read as signed: -15
        // arrives as 0xfff1, which would otherwise read as 65521.
        EXPECT_EQ(static_cast<int16_t>(LOWORD(static_cast<DWORD_PTR>(seen[0].lParam))), c.wantX);
        EXPECT_EQ(static_cast<int16_t>(HIWORD(static_cast<DWORD_PTR>(seen[0].lParam))), c.wantY);
        EXPECT_EQ(seen[0].wParam, c.buttons);
    }
    // The last stylus up did not end the capture; it takes a ReleaseCapture.
    EXPECT_EQ(GetCapture(), child);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WinUserTest, KeysReachTheFocusWindowAndTranslateAsAKeyboardTypes) {
    const HWND top = keep(MessageRecorder::makeTopLevel());
    const HWND field = MessageRecorder::makeChild(top, 0, 0, 10, 10);
    SetFocus(field);
    MessageRecorder::pump();
    struct Case {
        UINT key;
        bool shift;
        WPARAM character;  // 0: none
    };
    const Case cases[] = {
        {'A', false, 'a'},         {'A', true, 'A'},
        {'7', false, '7'},         {VK_NUMPAD0 + 5, false, '5'},
        {VK_RETURN, false, 13},    {VK_BACK, false, 8},
        {VK_MULTIPLY, false, '*'}, {VK_LEFT, false, 0},
        {VK_F1, false, 0},
    };
    for (const Case& c : cases) {
        if (c.shift) {
            // Only queued here. The pump below delivers it after the log is cleared, so the shift
            // press shows up in the log and has to be filtered out.
            WindowInput::key(VK_SHIFT, true, false);
        }
        MessageRecorder::instance().clear();
        WindowInput::key(c.key, true, false);
        WindowInput::key(c.key, false, false);
        MessageRecorder::pump();
        if (c.shift) {
            // The shift release is pumped before the log is read, so it stands as one more
            // WM_KEYUP at the end.
            WindowInput::key(VK_SHIFT, false, false);
            MessageRecorder::pump();
        }
        std::vector<UINT> kinds;
        for (const SeenMessage& seen : MessageRecorder::instance().seen()) {
            // Skips the shift press, which comes ahead of the key under test; the shift release is
            // left in and dealt with by the comparison below.
            if (seen.message != WM_KEYDOWN || seen.wParam != VK_SHIFT) {
                kinds.push_back(seen.message);
            }
            EXPECT_EQ(seen.window, field);
            if (seen.message == WM_CHAR) {
                EXPECT_EQ(seen.wParam, c.character) << c.key;
            }
            if (seen.message == WM_KEYUP && seen.wParam == c.key) {
                // Bits 30 and 31 of lParam: the key was down before, and it is now being released.
                // Both are set in a key-up message.
                EXPECT_EQ(static_cast<DWORD>(seen.lParam) & 0xc0000000u, 0xc0000000u);
            }
        }
        const std::vector<UINT> expected = c.character != 0
                                               ? std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}
                                               : std::vector<UINT>{WM_KEYDOWN, WM_KEYUP};
        // Compares only as many messages as expected, which cuts off the shift release. For shift
        // and 'A' the log holds key down, character, key up and a second key up, and the first
        // three count. The min keeps the range inside a log that is too short.
        EXPECT_EQ(std::vector<UINT>(kinds.begin(),
                                    kinds.begin() + std::min(kinds.size(), expected.size())),
                  expected)
            << c.key;
    }
}

// A press that moves the focus and the keys typed right after it, all queued before the window's
// thread takes any: the later keys reach the field the press focused, not the one focused when
// they were queued.
TEST_F(WinUserTest, KeysGoToTheFocusWindowOfTheMomentTheyAreTaken) {
    const HWND top = keep(MessageRecorder::makeTopLevel());
    const HWND first = MessageRecorder::makeChild(top, 0, 0, 10, 10);
    const HWND second = MessageRecorder::makeChild(top, 0, 10, 10, 10);
    // Tells the hook below where to move the focus: it reads the target from the user data of the
    // window that got the key.
    SetWindowLongPtrW(first, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(second));
    MessageRecorder::instance().answer = [](HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) -> LRESULT {
        if (message == WM_KEYDOWN && wParam == VK_DOWN) {
            SetFocus(reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_USERDATA)));
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    };
    SetFocus(first);
    MessageRecorder::pump();
    MessageRecorder::instance().clear();
    // All four key events are queued before the pump starts, while `first` still has the focus.
    WindowInput::key(VK_DOWN, true, false);
    WindowInput::key(VK_DOWN, false, false);
    WindowInput::key('7', true, false);
    WindowInput::key('7', false, false);
    MessageRecorder::pump();
    MessageRecorder::instance().answer = nullptr;
    const auto downs = MessageRecorder::instance().seen(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].window, first);
    EXPECT_EQ(downs[1].window, second);
    const auto ups = MessageRecorder::instance().seen(WM_KEYUP);
    ASSERT_EQ(ups.size(), 2u);
    // The release of VK_DOWN goes to `second` although its press went to `first`, because the
    // press moved the focus before the release was taken.
    EXPECT_EQ(ups[0].window, second);
    const auto typed = MessageRecorder::instance().seen(WM_CHAR);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].window, second);
    EXPECT_EQ(typed[0].wParam, static_cast<WPARAM>('7'));
}

TEST_F(WinUserTest, ATopLevelWindowShownWithNoneInTheForegroundTakesTheKeys) {
    // The test needs a start without a foreground window, so windows of earlier tests must be gone
    // by now.
    ASSERT_EQ(GetForegroundWindow(), nullptr);
    const HWND first = keep(MessageRecorder::makeTopLevel(0));
    EXPECT_EQ(GetForegroundWindow(), nullptr);  // made hidden: not active yet
    ShowWindow(first, SW_SHOW);
    EXPECT_EQ(GetForegroundWindow(), first);
    // A second one shown later leaves the first in the foreground.
    const HWND second = keep(MessageRecorder::makeTopLevel(0));
    ShowWindow(second, SW_SHOW);
    EXPECT_EQ(GetForegroundWindow(), first);
    MessageRecorder::pump();
    MessageRecorder::instance().clear();
    // No test code called SetFocus: being in the foreground is enough for `first` to get the key.
    WindowInput::key(VK_F1, true, false);
    WindowInput::key(VK_F1, false, false);
    MessageRecorder::pump();
    const auto downs = MessageRecorder::instance().seen(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].window, first);
}

TEST_F(WinUserTest, RedrawWithoutAWindowRepaintsEveryTopLevelWindow) {
    const HWND first = keep(MessageRecorder::makeTopLevel());
    const HWND second = keep(MessageRecorder::makeTopLevel());
    const HWND hidden = keep(MessageRecorder::makeTopLevel(0));
    MessageRecorder::pump();
    MessageRecorder::instance().clear();
    ASSERT_TRUE(RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASENOW));
    MessageRecorder::pump();
    std::vector<HWND> painted;
    for (const SeenMessage& seen : MessageRecorder::instance().seen(WM_PAINT)) {
        painted.push_back(seen.window);
    }
    // The hidden window is left out, and each visible one is painted once.
    EXPECT_EQ(painted, (std::vector<HWND>{first, second}));
    (void)hidden;

    // A rectangle of the screen reaches only the windows it covers.
    SetWindowPos(second, nullptr, 0, 100, 50, 50, SWP_NOZORDER);
    MessageRecorder::pump();
    MessageRecorder::instance().clear();
    // Now `first` covers rows 0 to 49 and `second` rows 100 to 149. The area below, rows 120 to
    // 129, therefore touches only `second`.
    SetWindowPos(first, nullptr, 0, 0, 50, 50, SWP_NOZORDER);
    MessageRecorder::pump();
    // Drops the paints caused by moving and resizing, so that the count below belongs to the
    // redraw alone.
    MessageRecorder::instance().clear();
    const RECT area{0, 120, 10, 130};
    ASSERT_TRUE(RedrawWindow(nullptr, &area, nullptr, 513));
    MessageRecorder::pump();
    const auto paints = MessageRecorder::instance().seen(WM_PAINT);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].window, second);
}

TEST_F(WinUserTest, BeginPaintHandsOutTheInvalidRectangleOverTheFrame) {
    const HWND top = keep(MessageRecorder::makeTopLevel());
    const HWND child = MessageRecorder::makeChild(top, 20, 30, 50, 50);
    MessageRecorder::pump();
    // In the child's own coordinates: BeginPaint must return these numbers unchanged, not shifted
    // by the child's place at (20, 30).
    const RECT part{1, 2, 3, 4};
    InvalidateRect(child, &part, FALSE);
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(child, &paint);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(paint.hdc, dc);
    EXPECT_EQ(paint.rcPaint.left, 1);
    EXPECT_EQ(paint.rcPaint.bottom, 4);
    EXPECT_FALSE(paint.fErase);
    EXPECT_TRUE(EndPaint(child, &paint));
    // Painted: nothing waits.
    MSG message{};
    // BeginPaint validated the area, so a look for WM_PAINT alone must find nothing.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    const HDC windowDc = GetDC(top);
    EXPECT_NE(windowDc, nullptr);
    EXPECT_EQ(ReleaseDC(top, windowDc), 1);
    // The first release ended this context, so releasing it again reports 0.
    EXPECT_EQ(ReleaseDC(top, windowDc), 0);
}

TEST_F(WinUserTest, ScreenComesFromTheDisplaySettings) {
    struct Case {
        const char* settings;
        int width;
        int height;
        int caption;
    };
    // The first row needs a folder without display.txt, so it must stay first; later rows
    // overwrite the file. The caption follows the dpi: 192 doubles 26 to 52. Keys may come in
    // either order, a line starting with # is ignored, and values out of range or not a number
    // leave the defaults 240, 320 and 26.
    const Case cases[] = {
        {nullptr, 240, 320, 26},
        {"width 480\nheight 640\ndpi 192\n", 480, 640, 52},
        {"# a phone on its side\nheight 240\nwidth 320\n", 320, 240, 26},
        {"width 0\nheight 99999\ndpi -3\nwidth x\n", 240, 320, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings == nullptr ? "none" : c.settings);
        if (c.settings != nullptr) {
            ASSERT_TRUE(device_.write("display.txt", c.settings));
        }
        // The metrics are asked for again in each row, so a changed file must take effect within
        // the running process.
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height);
        EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), c.caption);
        const HWND window = MessageRecorder::makeTopLevel();
        RECT client{};
        ASSERT_TRUE(GetClientRect(window, &client));
        // A top-level window made without a size fills the screen, and its client area is the
        // whole of it: the caption height is not taken off.
        EXPECT_EQ(client.right, c.width);
        EXPECT_EQ(client.bottom, c.height);
        const auto sizes = MessageRecorder::instance().seen(WM_SIZE);
        ASSERT_FALSE(sizes.empty());
        // The log is not cleared between rows, so the last WM_SIZE is the one of this row's
        // window. Width is in the low word, height in the high word.
        EXPECT_EQ(sizes.back().lParam,
                  MAKELONG(static_cast<WORD>(c.width), static_cast<WORD>(c.height)));
        DestroyWindow(window);
    }
}

TEST_F(WinUserTest, WindowTextGoesThroughTheTextMessages) {
    const HWND window = keep(MessageRecorder::makeTopLevel());
    ASSERT_TRUE(SetWindowTextW(window, u"Route to Main Street"));
    // 20 characters; the terminator is not counted, so a caller has to allow one more.
    EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 20);
    EXPECT_EQ(GetWindowTextLengthW(window), 20);
    WCHAR text[64];
    EXPECT_EQ(GetWindowTextW(window, text, 64), 20);
    EXPECT_EQ(std::u16string(text), u"Route to Main Street");
    // A short buffer gets what fits and the terminator.
    EXPECT_EQ(GetWindowTextW(window, text, 6), 5);
    EXPECT_EQ(std::u16string(text), u"Route");
    // SetWindowTextW must reach the window as a WM_SETTEXT, so that a window procedure can handle
    // its own text.
    EXPECT_FALSE(MessageRecorder::instance().seen(WM_SETTEXT).empty());
}

TEST_F(WinUserTest, CloseDestroysTheWindow) {
    const HWND window = keep(MessageRecorder::makeTopLevel());
    // The default handling of WM_CLOSE is to destroy the window. TearDown then finds the handle
    // dead and skips it.
    PostMessageW(window, WM_CLOSE, 0, 0);
    MessageRecorder::pump();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(MessageRecorder::instance().seen(WM_DESTROY).size(), 1u);
}

TEST_F(WinUserTest, StringResourcesComeFromTheLinkedTable) {
    WCHAR text[101];
    EXPECT_EQ(LoadStringW(nullptr, 109, text, 101), 12);
    EXPECT_EQ(std::u16string(text), u"VESTRELWINNT");
    // A buffer of 4 holds three characters and the terminator; the result counts only the
    // characters copied.
    EXPECT_EQ(LoadStringW(nullptr, 109, text, 4), 3);
    EXPECT_EQ(std::u16string(text), u"VES");
    const WCHAR* direct = nullptr;
    // With size 0 the buffer argument is taken as the address of a pointer, which is set to the
    // string inside the resource itself. That string need not end in a terminator, so the returned
    // length 12 is used to read it.
    EXPECT_EQ(LoadStringW(nullptr, 109, reinterpret_cast<LPWSTR>(&direct), 0), 12);
    EXPECT_EQ(std::u16string(direct, 12), u"VESTRELWINNT");
    EXPECT_EQ(LoadStringW(nullptr, 4242, text, 101), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_NE(LoadIconW(nullptr, MAKEINTRESOURCEW(107)), nullptr);
}

TEST_F(WinUserTest, MessageBoxWritesToTheLogAndAnswersAtOnce) {
    EXPECT_EQ(MessageBoxW(nullptr, u"Exception: C0000005 at Guidance", u"KelvorNav", MB_OK), IDOK);
    // The box shows nothing to wait for; what can be checked is the line in the log, the caption
    // first and then the text.
    std::ifstream log(device_.path() + "/log.txt");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("KelvorNav: Exception: C0000005 at Guidance"), std::string::npos);
}

TEST_F(WinUserTest, WindowsOfAnEndedThreadAreGone) {
    HWND window = nullptr;
    std::thread maker([&window] { window = MessageRecorder::makeTopLevel(); });
    // The join makes the handle written by the other thread readable here, and by then the end of
    // that thread has destroyed its window.
    maker.join();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindow(window));
    // Sending to a window that is gone returns 0 at once instead of waiting for a thread that will
    // not answer.
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 0);
}

TEST_F(WinUserTest, FiltersTakeOnlyTheirWindowAndRange) {
    const HWND first = keep(MessageRecorder::makeTopLevel());
    const HWND child = MessageRecorder::makeChild(first, 0, 0, 5, 5);
    const HWND second = keep(MessageRecorder::makeTopLevel());
    MessageRecorder::pump();
    struct Case {
        HWND filter;
        UINT from;
        UINT to;
        HWND window;  // the message taken: its window and kind
        UINT message;
    };
    // A range of 0 to 0 means no limit on the kind. In the last row both WM_USER + 2 and WM_USER +
    // 3 fit, and the one posted first is taken.
    const Case cases[] = {
        {nullptr, 0, 0, first, WM_USER + 1},
        {second, 0, 0, second, WM_USER + 2},
        {first, 0, 0, first, WM_USER + 1},
        // A window's filter takes its children's messages too, and leaves the others'.
        {first, WM_USER + 2, WM_USER + 3, child, WM_USER + 3},
        {nullptr, WM_USER + 4, WM_USER + 4, nullptr, WM_USER + 4},
        {nullptr, WM_USER + 2, WM_USER + 3, second, WM_USER + 2},
    };
    for (const Case& c : cases) {
        PostMessageW(first, WM_USER + 1, 0, 0);
        PostMessageW(second, WM_USER + 2, 0, 0);
        PostMessageW(child, WM_USER + 3, 0, 0);
        // Posted to the thread itself: it is taken with a null window handle.
        PostMessageW(nullptr, WM_USER + 4, 0, 0);
        MSG message{};
        ASSERT_TRUE(PeekMessageW(&message, c.filter, c.from, c.to, PM_REMOVE)) << c.message;
        EXPECT_EQ(message.hwnd, c.window) << c.message;
        EXPECT_EQ(message.message, c.message);
        // Throws away the three messages the filter left, so each row starts from an empty queue.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    MSG message{};
    DestroyWindow(second);
    // -1 is neither zero nor a message, which is why a loop has to test for a result above zero.
    EXPECT_EQ(GetMessageW(&message, second, 0, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WinUserTest, ThreadsSendingToEachOtherBothGetAnswers) {
    // The other thread's window answers by sending back to this thread's window while this
    // thread still waits for its own answer.
    const HWND here = keep(MessageRecorder::makeTopLevel());
    // Both windows share this one hook, so it runs on the other thread for WM_USER + 1 and on this
    // one for WM_USER + 2.
    MessageRecorder::instance().answer = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 1) {
            // lParam carries the window to send back to. That window answers 40, and the 1 added
            // here makes the 41 expected below.
            return SendMessageW(reinterpret_cast<HWND>(lp), WM_USER + 2, 0,
                                reinterpret_cast<LPARAM>(w)) +
                   1;
        }
        if (m == WM_USER + 2) {
            return 40;
        }
        return DefWindowProcW(w, m, wp, lp);
    };
    HWND there = nullptr;
    const HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        there = MessageRecorder::makeTopLevel();
        // Set only after `there` is written, so this test's thread reads a finished handle once
        // its wait succeeds.
        SetEvent(made);
        // Looks at the event without waiting and goes on pumping, since a message sent to `there`
        // is answered only while its thread handles messages.
        while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0) {
            MessageRecorder::pump();
            Sleep(1);
        }
        // Destroyed here and not handed to keep(), because only the thread that made a window may
        // destroy it.
        DestroyWindow(there);
    });
    ASSERT_EQ(WaitForSingleObject(made, kBoundMs), WAIT_OBJECT_0);
    // While it waits for the answer, SendMessageW must still serve messages sent to this thread.
    // Otherwise the two threads would wait for each other forever.
    EXPECT_EQ(SendMessageW(there, WM_USER + 1, 0, reinterpret_cast<LPARAM>(here)), 41);
    SetEvent(done);
    other.join();
    CloseHandle(made);
    CloseHandle(done);
}

TEST_F(WinUserTest, ResizingATopLevelWindowResizesItsFrameAndRepaintsIt) {
    const HWND window = keep(MessageRecorder::makeTopLevel());
    MessageRecorder::pump();
    MessageRecorder::instance().clear();
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 100, 80, SWP_NOZORDER | SWP_NOMOVE));
    // Read before pumping: WM_SIZE is sent from within SetWindowPos, while the repaint has to wait
    // for the queue.
    const auto sizes = MessageRecorder::instance().seen(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, MAKELONG(100, 80));
    MessageRecorder::pump();
    EXPECT_EQ(MessageRecorder::instance().seen(WM_PAINT).size(), 1u);
    const HDC dc = GetDC(window);
    // Looks behind the handle at the surface drawn on, to check that the pixels were resized along
    // with the window.
    const auto context = DeviceContext::find(dc);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->surface()->width(), 100);
    EXPECT_EQ(context->surface()->height(), 80);
    ReleaseDC(window, dc);

    // Moving without a new size sends no WM_SIZE.
    MessageRecorder::instance().clear();
    // SWP_NOSIZE makes the two zeros count for nothing: the width stays 100, so the right edge
    // lands at 5 + 100 = 105.
    ASSERT_TRUE(SetWindowPos(window, nullptr, 5, 5, 0, 0, SWP_NOZORDER | SWP_NOSIZE));
    EXPECT_TRUE(MessageRecorder::instance().seen(WM_SIZE).empty());
    RECT placed{};
    ASSERT_TRUE(GetWindowRect(window, &placed));
    EXPECT_EQ(placed.left, 5);
    EXPECT_EQ(placed.right, 105);
}

TEST_F(WinUserTest, ShowWindowTellsTheFormerVisibility) {
    const HWND top = keep(MessageRecorder::makeTopLevel(0));
    const HWND child = MessageRecorder::makeChild(top, 0, 0, 5, 5);
    EXPECT_FALSE(IsWindowVisible(child));
    // The result tells whether the window was visible before the call, not whether the call
    // worked: FALSE the first time, TRUE for a repeated show.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(ShowWindow(top, SW_SHOW));
    // The child was not shown itself. It counts as visible only while its parent is, so it appears
    // and disappears with `top`.
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_EQ(GetWindowLongPtrW(top, GWL_STYLE) & WS_VISIBLE, static_cast<LONG_PTR>(WS_VISIBLE));
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_EQ(GetWindowLongPtrW(top, GWL_STYLE) & WS_VISIBLE, 0);
}

}  // namespace
}  // namespace kelvor
