// The window application over a fake core and a recording canvas: key and stylus translation,
// the hidden key-input box, size changes, the scheduler's timer, waking from other threads,
// the global lock, a late report during shutdown and the crash text.
#include "platform/wince/WinApplication.h"

#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "platform/Graphics.h"
#include "platform/winapi/src/WindowInput.h"
#include "tests/platform_wince/AppFixture.h"
#include "tests/platform_wince/TimerProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace kelvor {

namespace {

// A task whose run answers what the test sets, counting its runs; it may move the core's
// clock on, or throw.
class StepTask final : public Task {
public:
    explicit StepTask(const char* name) : Task(name) {}

    int32_t run() override {
        ++runs;
        if (throws) {
            throw std::runtime_error("out of memory");
        }
        if (clock != nullptr) {
            clock->advance(advanceMs);
        }
        return answer;
    }

    std::atomic<int> runs{0};
    int32_t answer = Task::kWaitForWake;
    bool throws = false;
    FakeSysServices* clock = nullptr;
    uint32_t advanceMs = 0;
};

class WinApplicationTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // What init's first pass and paint recorded is not the subject of these tests.
        canvas_->calls.clear();
    }

    UINT timerPeriod() const { return standInTimerPeriod(window_, WinApplication::kTimerId); }

    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        return SendMessageW(window_, message, wParam, lParam);
    }

    // Hands the thread's queued messages to their windows.
    static void pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
};

constexpr LPARAM kReleaseFlags = (LPARAM(1) << 30) | (LPARAM(1) << 31);

TEST_F(WinApplicationTest, EveryVirtualKeyRowAndSomeIgnoredKeys) {
    struct Row {
        UINT key;
        int32_t code;  // kNoKey: ignored
    };
    const Row rows[] = {
        {VK_BACK, 9},
        {VK_ESCAPE, 9},
        {VK_RETURN, 8},
        {VK_LEFT, 6},
        {VK_UP, 4},
        {VK_RIGHT, 7},
        {VK_DOWN, 5},
        {'0', '0'},
        {'9', '9'},
        {VK_NUMPAD0, '0'},
        {VK_NUMPAD9, '9'},
        {103, '7'},
        {VK_APPS, 1},
        {VK_F3, 1},
        {VK_MULTIPLY, '*'},
        {VK_F8, '*'},
        {VK_DIVIDE, '#'},
        {VK_F9, '#'},
        {VK_F1, 2},
        {VK_F2, 3},
        {'A', 'A'},
        {'Z', 'Z'},
        {107, 107},
        {110, 110},
        {115, 115},
        {118, 118},
        {121, 121},
        {122, 122},
        {VK_TAB, WinApplication::kNoKey},
        {VK_SHIFT, WinApplication::kNoKey},
        {VK_SPACE, WinApplication::kNoKey},
        {VK_DELETE, WinApplication::kNoKey},
        {94, WinApplication::kNoKey},
        {123, WinApplication::kNoKey},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(WinApplication::translateKey(row.key), row.code);
        // Soft keys and back act on their release, which the press comes right before: their
        // key-down gives nothing, so that one stroke chooses its command once.
        const bool onRelease = row.code == 2 || row.code == 3 || row.code == 9;
        EXPECT_EQ(send(WM_KEYDOWN, row.key), 1);
        const std::string code = std::to_string(row.code);
        EXPECT_EQ(canvas_->take(), row.code == WinApplication::kNoKey || onRelease
                                       ? ""
                                       : "keyPressed(" + code + ")\n");
        EXPECT_EQ(send(WM_KEYUP, row.key, kReleaseFlags), 1);
        std::string expected;
        if (row.code != WinApplication::kNoKey) {
            expected = onRelease ? "keyPressed(" + code + ")\n" : "";
            expected += "keyReleased(" + code + ")\n";
        }
        EXPECT_EQ(canvas_->take(), expected);
    }
}

TEST_F(WinApplicationTest, AHeldKeyGivesOnePressAndOneRelease) {
    send(WM_KEYDOWN, VK_DOWN, 1);
    send(WM_KEYDOWN, VK_DOWN, (LPARAM(1) << 30) | 1);
    send(WM_KEYDOWN, VK_DOWN, (LPARAM(1) << 30) | 1);
    send(WM_KEYUP, VK_DOWN, kReleaseFlags);
    EXPECT_EQ(canvas_->take(), "keyPressed(5)\nkeyReleased(5)\n");
}

TEST_F(WinApplicationTest, ACharacterOnTheMainWindowLeavesTheKeysPressAndReleaseWhole) {
    // The message loop makes a character of the return key; an edit box sends it on too.
    send(WM_KEYDOWN, VK_RETURN, 1);
    SendMessageW(window_, WM_CHAR, 13, 1);
    send(WM_KEYUP, VK_RETURN, kReleaseFlags);
    EXPECT_EQ(canvas_->take(), "keyPressed(8)\nkeyReleased(8)\n");
}

// The hidden box's procedure over an EDIT control of the test: what the box does not take
// goes to the control.
WNDPROC editProcedure = nullptr;
LRESULT CALLBACK hiddenBox(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return WinApplication::hiddenBoxProc(window, message, wParam, lParam, editProcedure);
}

TEST_F(WinApplicationTest, TheHiddenBoxSwallowsTheCharacterOfTheKeyDownItDelivered) {
    const HWND box = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, -100, -100, 10, 10,
                                     window_, nullptr, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    editProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&hiddenBox)));
    ASSERT_NE(editProcedure, nullptr);

    SendMessageW(box, WM_KEYDOWN, '1', 1);
    EXPECT_EQ(SendMessageW(box, WM_CHAR, '1', 1), 0);  // delivered by the key-down already
    EXPECT_EQ(SendMessageW(box, WM_CHAR, '!', 1), 1);  // a shifted character is its own key
    SendMessageW(box, WM_KEYUP, '1', kReleaseFlags);
    SendMessageW(box, WM_KEYUP, VK_F2, kReleaseFlags);
    EXPECT_EQ(canvas_->take(),
              "keyPressed(49)\nkeyPressed(33)\nkeyReleased(33)\nkeyReleased(49)\n"
              "keyPressed(3)\nkeyReleased(3)\n");
    // Focus changes stay in the box: the main window's panel docking is not run.
    EXPECT_EQ(SendMessageW(box, WM_SETFOCUS, 0, 0), 0);
    // Other messages reach the control: its text.
    EXPECT_TRUE(SetWindowTextW(box, u"abc"));
    EXPECT_EQ(GetWindowTextLengthW(box), 3);
    DestroyWindow(box);
}

TEST_F(WinApplicationTest, TheStylusIsCapturedFromPressToRelease) {
    WindowInput::stylus(window_, WindowInput::Stylus::Down, 10, 20);
    pump();
    EXPECT_EQ(GetCapture(), window_);
    // Outside the screen: the captured window still gets it.
    WindowInput::stylus(window_, WindowInput::Stylus::Move, 250, 330);
    WindowInput::stylus(window_, WindowInput::Stylus::Up, 250, 330);
    pump();
    EXPECT_EQ(GetCapture(), nullptr);
    WindowInput::stylus(window_, WindowInput::Stylus::Move, 250, 330);
    pump();
    EXPECT_EQ(canvas_->take(),
              "pointerPressed(10,20)\npointerDragged(250,330)\npointerReleased(250,330)\n");
}

TEST_F(WinApplicationTest, ACapturedDragLeftOfAndAboveTheWindowArrivesNegative) {
    WindowInput::stylus(window_, WindowInput::Stylus::Down, 10, 20);
    pump();  // the press captures the stylus
    WindowInput::stylus(window_, WindowInput::Stylus::Move, -5, -7);
    WindowInput::stylus(window_, WindowInput::Stylus::Up, -5, 3);
    pump();
    EXPECT_EQ(canvas_->take(),
              "pointerPressed(10,20)\npointerDragged(-5,-7)\npointerReleased(-5,3)\n");
}

TEST_F(WinApplicationTest, OnlyANewSizeRemakesTheBackBufferAndTellsTheCanvas) {
    const Graphics* before = app_->services()->GetBackBuffer();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(send(WM_SIZE, SIZE_RESTORED, MAKELONG(240, 320)), 0);
    EXPECT_EQ(app_->services()->GetBackBuffer(), before);
    EXPECT_EQ(canvas_->take(), "");

    ASSERT_TRUE(SetWindowPos(window_, nullptr, 0, 0, 200, 300, SWP_NOMOVE | SWP_NOZORDER));
    const Graphics* after = app_->services()->GetBackBuffer();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getClipWidth(), 200);
    EXPECT_EQ(after->getClipHeight(), 300);
    EXPECT_EQ(app_->clientWidth(), 200);
    EXPECT_EQ(canvas_->take().rfind("sizeChanged(200,300)\n", 0), 0u);
}

TEST_F(WinApplicationTest, APassArmsTheTimerForWhatIsDue) {
    StepTask task("Step");
    task.clock = &core_->services;
    core_->scheduler().addTask(task, 5);
    struct Case {
        int32_t answer;
        uint32_t advanceMs;
        UINT period;  // 0: no timer
    };
    const Case cases[] = {
        {Task::kRunAgain, Scheduler::kPassBudgetMs, WinApplication::kShortestDelayMs},
        {50, 0, 50},
        {Task::kWaitForWake, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        task.answer = c.answer;
        task.advanceMs = c.advanceMs;
        task.wake();
        app_->scheduleTimer();
        EXPECT_EQ(timerPeriod(), c.period);
    }
    // Input that the canvas reports as needing work runs a pass too.
    const int runs = task.runs;
    task.wake();
    canvas_->answer = true;
    send(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(task.runs, runs + 1);
    core_->scheduler().removeTask(task);
}

TEST_F(WinApplicationTest, AWakeFromAnotherThreadRunsAPassSoon) {
    StepTask task("Step");
    core_->scheduler().addTask(task, 5);
    app_->scheduleTimer();
    ASSERT_EQ(timerPeriod(), 0u);
    const int runs = task.runs;
    std::thread([&task] {
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        task.wake();
        WinApplication::current()->wake();
    }).join();
    EXPECT_EQ(timerPeriod(), WinApplication::kShortestDelayMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (task.runs == runs && std::chrono::steady_clock::now() < deadline) {
        MSG message;
        if (GetMessageW(&message, nullptr, 0, 0) > 0) {
            DispatchMessageW(&message);
        }
    }
    EXPECT_EQ(task.runs, runs + 1);
    core_->scheduler().removeTask(task);
}

TEST_F(WinApplicationTest, AThreadHoldingTheGlobalLockDelaysTheWindowProcedure) {
    std::atomic<bool> locked{false};
    std::atomic<bool> releasing{false};
    bool releasedBeforeKey = false;
    canvas_->onCall = [&] { releasedBeforeKey = releasing.load(); };
    std::thread holder([&] {
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        releasing = true;
    });
    while (!locked) {
        std::this_thread::yield();
    }
    send(WM_KEYDOWN, VK_UP);
    holder.join();
    EXPECT_TRUE(releasedBeforeKey);
    EXPECT_EQ(canvas_->take(), "keyPressed(4)\n");
    canvas_->onCall = nullptr;
}

TEST_F(WinApplicationTest, AReportDuringShutdownFindsNoCore) {
    std::atomic<bool> holding{false};
    std::atomic<bool> deleted{false};
    std::atomic<int> dropped{0};
    // As an HTTP worker reports: under the lock, only to an application that gives a core. Its
    // first report holds the lock a while, as a slow one would, while the application is
    // deleted: the deletion has to wait for it, or the core it holds is freed under it.
    std::thread worker([&] {
        bool first = true;
        while (dropped == 0) {
            std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
            WinApplication* const app = WinApplication::current();
            NavigatorCore* const core = app != nullptr ? app->core() : nullptr;
            if (core == nullptr) {
                ++dropped;
                continue;
            }
            if (first) {
                first = false;
                holding = true;
                const auto until =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
                while (!deleted && std::chrono::steady_clock::now() < until) {
                    std::this_thread::yield();
                }
            }
            (void)core->isExiting();
            app->wake();
        }
    });
    while (!holding) {
        std::this_thread::yield();
    }
    app_.reset();
    deleted = true;
    worker.join();
    EXPECT_EQ(WinApplication::current(), nullptr);
    EXPECT_EQ(dropped, 1);
}

TEST_F(WinApplicationTest, AThrowingTaskWritesTheCrashTextAndEndsTheLoop) {
    StepTask task("Thrower");
    task.throws = true;
    core_->scheduler().addTask(task, 5);
    task.wake();
    app_->scheduleTimer();
    EXPECT_EQ(root_.read("lastError.txt"), "Exception: E06D7363 at Thrower\n");
    std::ifstream log(device_.path() + "/log.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("message box: "), std::string::npos);
    EXPECT_NE(text.find(": Exception: E06D7363 at Thrower"), std::string::npos);
    EXPECT_EQ(app_->runMessageLoop(), 0);
    // No pass runs after the throw, not even for a task that is ready.
    StepTask after("After");
    core_->scheduler().addTask(after, 5);
    after.wake();
    app_->scheduleTimer();
    EXPECT_EQ(after.runs, 0);
    core_->scheduler().removeTask(after);
    core_->scheduler().removeTask(task);
}

}  // namespace
}  // namespace kelvor
