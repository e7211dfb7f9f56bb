/*
 * Plays input scripts against a real top-level window and compares the messages that arrive there
 * with the ones the script's lines ask for. The fixture creates and focuses the window, run()
 * parses a text and starts an InputScript on it, and the test thread then pumps messages until the
 * script ends. MessageRecorder collects what was dispatched, and events() reads this window's part
 * of it back. The recorder and the environment variables are shared by the whole process, so the
 * recorder is cleared before each test and the variables are unset again. Scripts that wait for a
 * text or a file get it from a second thread or from a command the test registers.
 */
#include <windows.h>

#include "platform/winapi/src/InputScript.h"
#include "tests/platform_winapi/GdiSurface.h"
#include "tests/platform_winapi/MessageRecorder.h"
#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace kelvor {
namespace {

// An upper bound that turns a script that hangs into a failed test. It has to stay above the
// longest wait used in a script here, 30000 ms.
constexpr uint32_t kBoundMs = 60000;

// Equality covers all three fields, so comparing two vectors checks the order of the messages as
// well as their parameters.
struct Event {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Event&) const = default;
};

// GoogleTest prints mismatches with this, in hexadecimal: the press of F1 appears as {100 70 1}.
std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{" << std::hex << e.message << " " << e.wParam << " " << e.lParam << "}";
}

// Draws on a surface of its own, not on the test's window: a wait-text has to notice the
// ExtTextOutW call wherever it draws.
void drawText(const std::u16string& text) {
    GdiSurface surface(100, -30);
    ExtTextOutW(surface.dc(), 0, 0, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()),
                nullptr);
}

class InputScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("KELVOR_HEADLESS", "1", 1);
        // Cleared twice: here of what earlier tests left, and again after the pump of what
        // creating and focusing the window caused, so that a test finds only its script's
        // messages.
        MessageRecorder::instance().clear();
        window_ = MessageRecorder::makeTopLevel();
        SetFocus(window_);
        MessageRecorder::pump();
        MessageRecorder::instance().clear();
    }
    // KELVOR_SHOTS is unset here rather than in the test that sets it, so it is also gone when
    // that test fails or returns early.
    void TearDown() override {
        ::unsetenv("KELVOR_SHOTS");
        // A script that ended in WM_CLOSE may have destroyed the window already.
        if (IsWindow(window_)) {
            DestroyWindow(window_);
        }
        // Dispatches what the destruction left in the queue, so that it does not turn up in the
        // next test.
        MessageRecorder::pump();
    }
    // Runs the script on the window, dispatching its messages until it ends; meanwhile is
    // called once the script has begun.
    std::string run(const std::string& text, const std::function<void()>& meanwhile = nullptr) {
        std::vector<InputScript::Step> steps;
        std::string error;
        // An EXPECT, because an ASSERT returns without a value and cannot stand in a function that
        // returns a string.
        EXPECT_TRUE(InputScript::parse(text, steps, error)) << error;
        InputScript script(std::move(steps), window_);
        // Runs on the window's own thread before the first pump, so a sleep in it holds back the
        // dispatch of everything posted meanwhile.
        if (meanwhile) {
            meanwhile();
        }
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
        // The window belongs to this thread and gets posted messages only while this thread pumps.
        // Waiting for the end without pumping would therefore leave them lying in the queue.
        while (!script.waitEnd(1) && std::chrono::steady_clock::now() < deadline) {
            MessageRecorder::pump();
        }
        // Fails the test when the loop was left because of the deadline. The pump after it fetches
        // messages posted between the last pump and the script's end.
        EXPECT_TRUE(script.waitEnd(0));
        MessageRecorder::pump();
        return script.error();
    }
    std::vector<Event> events() const {
        std::vector<Event> seen;
        for (const SeenMessage& m : MessageRecorder::instance().seen()) {
            // Painting depends on when the window is exposed, not on the script, so it is left out
            // of the comparison.
            if (m.window == window_ && m.message != WM_PAINT && m.message != WM_ERASEBKGND) {
                seen.push_back(Event{m.message, m.wParam, m.lParam});
            }
        }
        return seen;
    }
    // Tells whether WM_CLOSE was received, not whether the window is gone.
    bool closed() const {
        for (const Event& e : events()) {
            if (e.message == WM_CLOSE) {
                return true;
            }
        }
        return false;
    }

    // The program's log.txt and the files a wait-file looks for are in this folder.
    TempDeviceFolder device_;
    HWND window_ = nullptr;
};

// The lParam of a key message: repeat count 1 in the low word. A release also sets bit 30, the key
// was down before, and bit 31, the key is going up.
constexpr LPARAM kPressed = 1;
constexpr LPARAM kReleased = static_cast<LPARAM>(0xc0000001u);

TEST_F(InputScriptTest, ASampleScriptGivesItsMessagesInOrder) {
    const std::string script =
        "# a drive through the menu\n"
        "\n"
        "0 key F1\n"
        "10 down numpad5   # held\n"
        "0 up 101\n"
        "0 type aB\n"
        "5 tap 10 20\n"
        "0 press 1 2\n"
        "0 drag 3 4\n"
        "0 release 5 6\n"
        "0 quit\n";
    EXPECT_EQ(run(script), "");
    const std::vector<Event> expected = {
        {WM_KEYDOWN, VK_F1, kPressed},
        {WM_KEYUP, VK_F1, kReleased},
        {WM_KEYDOWN, VK_NUMPAD0 + 5, kPressed},
        {WM_CHAR, '5', kPressed},
        {WM_KEYUP, VK_NUMPAD0 + 5, kReleased},
        {WM_KEYDOWN, 'A', kPressed},
        {WM_CHAR, 'a', kPressed},
        {WM_KEYUP, 'A', kReleased},
        {WM_KEYDOWN, VK_SHIFT, kPressed},
        {WM_KEYDOWN, 'B', kPressed},
        {WM_CHAR, 'B', kPressed},
        {WM_KEYUP, 'B', kReleased},
        {WM_KEYUP, VK_SHIFT, kReleased},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(10, 20)},
        {WM_LBUTTONUP, 0, MAKELONG(10, 20)},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(1, 2)},
        {WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(3, 4)},
        {WM_LBUTTONUP, 0, MAKELONG(5, 6)},
        {WM_CLOSE, 0, 0},
    };
    // What the window does on WM_CLOSE is its own.
    std::vector<Event> seen = events();
    // Cuts off what followed WM_CLOSE but keeps the close itself. Without a close nothing is cut,
    // and the comparison fails showing the full list.
    const auto close = std::find(seen.begin(), seen.end(), Event{WM_CLOSE, 0, 0});
    seen.erase(close == seen.end() ? close : close + 1, seen.end());
    EXPECT_EQ(seen, expected);
}

TEST_F(InputScriptTest, KeysStayAheadOfTheStylusAndTheCloseWhenTheWindowTakesThemLate) {
    // The window's thread gets to its queue only after the whole script was sent, as on a
    // busy machine: the posted stylus messages and the close must not overtake the keys.
    EXPECT_EQ(run("0 key F1\n0 tap 10 20\n0 quit\n",
                  [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }),
              "");
    const std::vector<Event> expected = {
        {WM_KEYDOWN, VK_F1, kPressed},
        {WM_KEYUP, VK_F1, kReleased},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(10, 20)},
        {WM_LBUTTONUP, 0, MAKELONG(10, 20)},
        {WM_CLOSE, 0, 0},
    };
    std::vector<Event> seen = events();
    // Drops what came after the five expected messages. The minimum keeps a shorter list from
    // being padded with empty events, so a missing message shows up as missing.
    seen.resize(std::min(seen.size(), expected.size()));
    EXPECT_EQ(seen, expected);
}

TEST_F(InputScriptTest, ALineThatDoesNotParseIsRefusedWithItsNumber) {
    // 99999999999 does not fit into 32 bits, and a line with only a delay has an empty command
    // name. The sharp s is the two UTF-8 bytes C3 9F, of which the message names the first. Its
    // literal is split before the "e", which would otherwise be read as a further hex digit.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"x key F1", "line 2: expected a delay in milliseconds, not 'x'"},
        {"-5 key F1", "line 2: expected a delay in milliseconds, not '-5'"},
        {"99999999999 key F1", "line 2: expected a delay in milliseconds, not '99999999999'"},
        {"0 jump", "line 2: unknown command 'jump'"},
        {"0", "line 2: unknown command ''"},
        {"0 key F25", "line 2: key: unknown key 'F25'"},
        {"0 key 256", "line 2: key: unknown key '256'"},
        {"0 tap 10", "line 2: tap: expected a point X Y, not '10'"},
        {"0 drag 1 2 3", "line 2: drag: expected a point X Y, not '1 2 3'"},
        {"0 type Stra\xc3\x9f"
         "e",
         "line 2: type: no key types '\xc3'"},
        {"0 shot ../outside",
         "line 2: shot: a shot's name is letters, digits, '-', '_' and "
         "'.', not '../outside'"},
        {"0 wait-text 500", "line 2: wait-text: expected TEXT TIMEOUT_MS, not '500'"},
        {"0 wait-text Arrival soon",
         "line 2: wait-text: expected TEXT TIMEOUT_MS, not "
         "'Arrival soon'"},
        {"0 quit now", "line 2: quit: quit takes no arguments"},
        {"0 wait-file ../go 50",
         "line 2: wait-file: expected NAME TIMEOUT_MS (a plain file name), not '../go 50'"},
        {"0 wait-file go",
         "line 2: wait-file: expected NAME TIMEOUT_MS (a plain file name), not 'go'"},
    };
    for (const auto& c : cases) {
        std::vector<InputScript::Step> steps;
        std::string error;
        EXPECT_FALSE(InputScript::parse(std::string("0 key F1\n") + c.line + "\n", steps, error))
            << c.line;
        EXPECT_EQ(error, c.message);
    }
}

TEST_F(InputScriptTest, ShotWritesItsFileIntoTheShotsFolder) {
    const std::string folder = device_.path() + "/shots";
    ::setenv("KELVOR_SHOTS", folder.c_str(), 1);
    EXPECT_EQ(run("0 shot start-1\n"), "");
    EXPECT_TRUE(std::filesystem::exists(folder + "/start-1.png"));
}

// The last word is the timeout and the rest is the text, so this waits for "Ankunft 12", which is
// found inside the drawn "Ankunft 12:30".
TEST_F(InputScriptTest, WaitTextGoesOnWhenAnotherThreadDrawsTheText) {
    std::thread drawer;
    EXPECT_EQ(run("0 wait-text Ankunft 12 30000\n0 key F2\n",
                  [&drawer] {
                      drawer = std::thread([] {
                          std::this_thread::sleep_for(std::chrono::milliseconds(50));
                          drawText(u"Ankunft 12:30");
                      });
                  }),
              "");
    // The thread has to be joined before its object goes out of scope, since destroying a joinable
    // std::thread ends the process.
    drawer.join();
    EXPECT_EQ(events().back(), (Event{WM_KEYUP, VK_F2, kReleased}));
}

TEST_F(InputScriptTest, WaitTextTimesOutOnTextDrawnBeforeAndClosesTheProgram) {
    drawText(u"Abfahrt");
    EXPECT_EQ(run("0 key F3\n0 wait-text Abfahrt 50\n0 key F4\n"),
              "line 2: \"Abfahrt\" was not drawn within 50 ms");
    EXPECT_TRUE(closed());
    // F4 stands after the failed wait: neither its press nor its release may have been sent.
    for (const Event& e : events()) {
        EXPECT_NE(e.wParam, VK_F4);
    }
    std::ifstream log(device_.path() + "/log.txt");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("input script: line 2: \"Abfahrt\" was not drawn"),
              std::string::npos);
}

TEST_F(InputScriptTest, WaitFileGoesOnOnceTheFileIsThereAndTimesOutWithoutIt) {
    std::thread writer;
    EXPECT_EQ(run("0 wait-file go 30000\n0 key F2\n",
                  [&] {
                      writer = std::thread([this] {
                          std::this_thread::sleep_for(std::chrono::milliseconds(50));
                          // An empty file is enough, as only its presence counts.
                          std::ofstream(device_.path() + "/go") << "";
                      });
                  }),
              "");
    writer.join();
    EXPECT_EQ(events().back(), (Event{WM_KEYUP, VK_F2, kReleased}));
    // A second script on the same window, which the first left open. Nothing creates "stop", so
    // this one runs into its timeout.
    EXPECT_EQ(run("0 wait-file stop 50\n0 key F4\n"),
              "line 1: \"stop\" did not appear within 50 ms");
    EXPECT_TRUE(closed());
}

// The program may draw what a line's keys asked for while the line still posts them: such a
// text counts for the wait that follows; one a wait-text already saw does not count again.
TEST_F(InputScriptTest, WaitTextSeesWhatWasDrawnWhileThePreviousLineRan) {
    // The action runs after the call that creates it has returned, so it captures the arguments by
    // value. Copying them character by character into UTF-16 holds for ASCII only.
    InputScript::addCommand("draw", [](const std::string& arguments, InputScript::Action& action,
                                       std::string&) {
        action = [arguments](InputScript::Context&) {
            drawText(std::u16string(arguments.begin(), arguments.end()));
            return true;
        };
        return true;
    });
    EXPECT_EQ(run("0 draw Gleis 7\n0 wait-text Gleis 50\n"), "");
    EXPECT_EQ(run("0 draw Gleis 8\n0 wait-text Gleis 50\n0 wait-text Gleis 50\n"),
              "line 3: \"Gleis\" was not drawn within 50 ms");
}

TEST_F(InputScriptTest, LaterFamiliesAddCommands) {
    // Static, so that the action can add to it without capturing it.
    static int seen = 0;
    InputScript::addCommand(
        "count", [](const std::string& arguments, InputScript::Action& action, std::string&) {
            const int by = std::stoi(arguments);
            action = [by](InputScript::Context& context) {
                seen += by * context.line;
                return true;
            };
            return true;
        });
    EXPECT_EQ(run("0 count 2\n0 count 3\n"), "");
    // The context's line counts from 1: 2 * 1 from the first line and 3 * 2 from the second give
    // 8.
    EXPECT_EQ(seen, 2 * 1 + 3 * 2);
}

TEST_F(InputScriptTest, TheScriptOfTheEnvironmentStartsWithTheFirstWindowShown) {
    ASSERT_TRUE(device_.write("input.txt", "0 key F8\n"));
    ::setenv("KELVOR_INPUT_SCRIPT", (device_.path() + "/input.txt").c_str(), 1);
    // The variable must be set before this window is made, since showing it starts the script. It
    // is unset straight afterwards so that later windows do not see it.
    const HWND shown = MessageRecorder::makeTopLevel();
    ::unsetenv("KELVOR_INPUT_SCRIPT");
    bool pressed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    // There is no InputScript object to wait on here, so the loop pumps until the release of F8
    // was recorded or the bound is reached.
    while (!pressed && std::chrono::steady_clock::now() < deadline) {
        MessageRecorder::pump();
        for (const SeenMessage& m : MessageRecorder::instance().seen(WM_KEYUP)) {
            pressed = pressed || m.wParam == VK_F8;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(pressed);
    DestroyWindow(shown);
}

}  // namespace
}  // namespace kelvor
