// The native text box on the window application: keys typed as the keyboard delivers them
// (WindowInput, then the message loop), the keys that leave a field for the program, the input
// panel's closing timer, the field's colours, and the hidden key-input box.
#include "platform/wince/WinTextBox.h"

#include <imm.h>
#include <sipapi.h>

#include "core/Settings.h"
#include "foundation/String.h"
#include "platform/winapi/src/InputMethodState.h"
#include "platform/winapi/src/WindowInput.h"
#include "tests/platform_wince/AppFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace kelvor {
namespace {

// Fixture for tests that drive real windows through the message queue. AppFixture brings the
// running application, its window, the core and the canvas that records calls. The tests queue
// input with typeKeys or press, both of which pump the queue before they return, so the effects
// can be checked on the next line.
class WinTextBoxTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Messages still queued from the start are handed out first and the record is cleared
        // after that. The other way round, their calls would mix into what a test expects the
        // canvas to have heard.
        pump();
        canvas_->calls.clear();
    }

    std::unique_ptr<WinTextBox> makeBox() {
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // function that returns the box.
        std::unique_ptr<WinTextBox> box = app_->services()->CreateWinTextBox();
        EXPECT_NE(box, nullptr);
        return box;
    }

    // Hands the thread's queued messages to their windows, as the program's loop does.
    static void pump() {
        MSG message;
        // Peeking returns at once on an empty queue, so the loop ends instead of blocking. The
        // null window takes messages for any window of this thread, the text boxes included.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Translating a key press posts its character message to the same queue, and a later
            // turn of this loop dispatches it. Without this call the keys would arrive but no text
            // would be typed.
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Pumps for a while, so that timers of the thread run.
    static void pumpFor(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Timer messages are produced when the queue is looked at, so it is pumped again and again
        // instead of once after a long sleep.
        while (std::chrono::steady_clock::now() < until) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Each key pressed and released; '+' holds shift for the next key.
    static void typeKeys(const std::string& keys) {
        // For "+AB" the order is shift down, A down and up, shift up, B down and up, which types
        // "Ab".
        bool shift = false;
        for (const char key : keys) {
            if (key == '+') {
                shift = true;
                WindowInput::key(VK_SHIFT, true, false);
                continue;
            }
            // The character itself serves as the virtual key code. That holds for digits, capital
            // letters and the space, so keys are written in capitals and come out small without
            // shift: "HI 3" types "hi 3".
            WindowInput::key(static_cast<UINT>(key), true, false);
            WindowInput::key(static_cast<UINT>(key), false, false);
            if (shift) {
                WindowInput::key(VK_SHIFT, false, false);
                shift = false;
            }
        }
        pump();
    }
    static void press(UINT key) {
        WindowInput::key(key, true, false);
        WindowInput::key(key, false, false);
        pump();
    }
    static bool panelOn() {
        SIPINFO info{};
        // SipGetInfo needs the size of the structure filled in beforehand. A call that fails
        // counts as a panel that is not up.
        info.cbSize = sizeof info;
        return SipGetInfo(&info) && (info.fdwFlags & SIPF_ON) != 0;
    }
};

// One box runs through the cases, so mode, limit and text are set anew each time. Digits mode
// drops the letters of "H1I2" and leaves "12"; a limit of 2 cuts "ABC" to "ab"; a limit of 0 does
// not cut at all.
TEST_F(WinTextBoxTest, TypedTextReachesGetTextWithinTheModeAndTheLimit) {
    struct Case {
        int32_t mode;
        int32_t limit;
        const char* keys;
        const char16_t* expected;
    };
    const Case cases[] = {
        {TextBox::kAnyText, 0, "HI 3", u"hi 3"},
        {TextBox::kFreeText, 0, "+AB", u"Ab"},
        {TextBox::kDigitsOnly, 0, "H1I2", u"12"},
        {TextBox::kAnyText, 2, "ABC", u"ab"},
    };
    std::unique_ptr<WinTextBox> box = makeBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        box->setInputMode(c.mode, c.limit);
        box->setText(String(u""));
        box->setVisible(true);
        // Key messages go to the window that has the focus, so this must come before typing.
        box->setFocused(true);
        typeKeys(c.keys);
        EXPECT_TRUE(box->getText().equals(String(c.expected)));
    }
    // A text longer than the first buffer comes back whole.
    const std::u16string longText(200, u'x');
    // The box still has the limit of 2 from the last case. The 200 characters therefore also show
    // that the limit holds back typing but not setText.
    box->setText(String(longText.c_str()));
    EXPECT_EQ(box->getText().length(), 200);
    box->setText(String());
    EXPECT_EQ(box->getText().length(), 0);
}

TEST_F(WinTextBoxTest, KeysThatLeaveTheFieldReachTheCanvasOthersMoveTheCaret) {
    struct Case {
        const char* name;
        size_t caret;
        UINT key;
        const char* canvas;  // what the canvas heard
        LRESULT line;        // the caret's line afterwards
    };
    const Case cases[] = {
        {"down on the first line", 0, VK_DOWN, "", 1},
        {"down on the last line", 6, VK_DOWN, "keyPressed(5)\nkeyReleased(5)\n", 1},
        {"up on the last line", 6, VK_UP, "", 0},
        {"up on the first line", 1, VK_UP, "keyPressed(4)\nkeyReleased(4)\n", 0},
        {"return", 1, VK_RETURN, "keyPressed(8)\nkeyReleased(8)\n", 0},
        {"the left soft key", 1, VK_F1, "keyPressed(2)\nkeyReleased(2)\n", 0},
        {"the back key", 1, VK_ESCAPE, "keyPressed(9)\nkeyReleased(9)\n", 0},
        {"left", 1, VK_LEFT, "", 0},
    };
    std::unique_ptr<WinTextBox> box = makeBox();
    box->setVisible(true);
    box->setFocused(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->setText(String(u"one\r\ntwo"));
        // Equal start and end place the caret without selecting text. This is repeated per case
        // because the key before may have moved it.
        SendMessageW(box->window(), EM_SETSEL, c.caret, static_cast<LPARAM>(c.caret));
        canvas_->calls.clear();
        press(c.key);
        EXPECT_EQ(canvas_->take(), c.canvas);
        // With -1 the edit control answers with the line of the caret, counted from 0.
        EXPECT_EQ(SendMessageW(box->window(), EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), c.line);
        // Return never breaks the line.
        EXPECT_TRUE(box->getText().equals(String(u"one\r\ntwo")));
    }
}

TEST_F(WinTextBoxTest, ThePanelGoesDownOnlyWhenNoFieldTakesTheFocusSoon) {
    struct Case {
        const char* name;
        int next;  // 0: nothing takes the focus, 1: the same box again, 2: another box
        bool panel;
    };
    const Case cases[] = {
        {"no field takes the focus", 0, false},
        {"the same field again", 1, true},
        {"another field", 2, true},
    };
    std::unique_ptr<WinTextBox> first = makeBox();
    std::unique_ptr<WinTextBox> second = makeBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first->setFocused(true);
        ASSERT_TRUE(panelOn());
        first->setFocused(false);
        // A field that gives up the focus hands it to this window, so the focus does not stay in
        // the field.
        EXPECT_EQ(GetFocus(), window_);
        if (c.next == 1) {
            first->setFocused(true);
        } else if (c.next == 2) {
            second->setFocused(true);
        }
        // Long enough for the closing timer to run out. In the first case the panel must be down
        // by then; in the others it must have outlived the timer.
        pumpFor(300);
        EXPECT_EQ(panelOn(), c.panel);
        // Both fields give up the focus and the timer runs out again, so that no pending close
        // reaches into the next case.
        second->setFocused(false);
        first->setFocused(false);
        pumpFor(300);
    }
}

TEST_F(WinTextBoxTest, TheParentAsksTheFieldForItsColours) {
    std::unique_ptr<WinTextBox> box = makeBox();
    // Colours are given as red, green, blue from the high byte down, while a Windows colour value
    // has red in the low byte. 0xFEFEDA must arrive as 0xDAFEFE; passing it on unchanged would
    // swap red and blue.
    box->setStyle(nullptr, 0xFF0000, 0xFEFEDA);
    const HDC dc = GetDC(window_);
    // An edit control asks its parent for colours with this message: the device context and the
    // control's handle go in, and the background brush comes back as the result.
    const LRESULT brush = SendMessageW(window_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(box->window()));
    EXPECT_NE(brush, 0);
    EXPECT_EQ(GetTextColor(dc), RGB(0xFF, 0x00, 0x00));
    EXPECT_EQ(GetBkColor(dc), RGB(0xFE, 0xFE, 0xDA));
    // A field that is no text box of the program gets the default answer.
    const HWND plain = CreateWindowExW(0, u"EDIT", u"", WS_CHILD, 0, 0, 10, 10, window_, nullptr,
                                       nullptr, nullptr);
    EXPECT_EQ(SendMessageW(window_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(plain)),
              0);
    DestroyWindow(plain);
    ReleaseDC(window_, dc);
}

TEST_F(WinTextBoxTest, AHebrewInterfaceAlignsTheFieldRight) {
    std::unique_ptr<WinTextBox> left = makeBox();
    // The language counts when a box is created, so the box made before this line stays
    // left-aligned and the one made after it is right-aligned.
    core_->userSettings.setText(Settings::kTagUiLanguage, String("he"));
    std::unique_ptr<WinTextBox> right = makeBox();
    EXPECT_EQ(GetWindowLongPtrW(left->window(), GWL_STYLE) & ES_RIGHT, 0);
    EXPECT_EQ(GetWindowLongPtrW(right->window(), GWL_STYLE) & ES_RIGHT, LONG_PTR{ES_RIGHT});
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(left->window(), GWL_STYLE)) & WinTextBox::kStyle,
              WinTextBox::kStyle);
}

TEST_F(WinTextBoxTest, TheHiddenBoxHandsKeysAndTheirCharactersToTheCanvas) {
    const HWND hidden = GetFocus();
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(hidden, window_);
    struct Case {
        const char* keys;
        const char* canvas;
    };
    // A key reports its code, and its character is reported inside that pair when the two differ.
    // A gives 65 around the small letter 97, and shift with 1 gives 49 around 33, the exclamation
    // mark. With shift, A is 65 both ways and is reported once. Shift itself reports nothing.
    const Case cases[] = {
        {"A", "keyPressed(65)\nkeyPressed(97)\nkeyReleased(97)\nkeyReleased(65)\n"},
        {"+A", "keyPressed(65)\nkeyReleased(65)\n"},
        {"+1", "keyPressed(49)\nkeyPressed(33)\nkeyReleased(33)\nkeyReleased(49)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        canvas_->calls.clear();
        typeKeys(c.keys);
        EXPECT_EQ(canvas_->take(), c.canvas);
    }
    // Nothing was typed into the box itself, and it shows no input panel.
    EXPECT_EQ(GetWindowTextLengthW(hidden), 0);
    EXPECT_FALSE(panelOn());
}

TEST_F(WinTextBoxTest, TheKeyInputModeReachesTheHiddenBoxsInputMethod) {
    const HWND hidden = GetFocus();
    ASSERT_NE(hidden, window_);
    const struct {
        int32_t mode;
        DWORD ime;
    } cases[] = {{TextBox::kDigitsOnly, IM_NUMBERS}, {TextBox::kAnyText, IM_SPELL}};
    for (const auto& c : cases) {
        app_->services()->SetKeyInputMode(c.mode);
        InputMethodState::Entry entry;
        ASSERT_TRUE(InputMethodState::of(hidden, entry));
        EXPECT_TRUE(entry.open);
        EXPECT_EQ(entry.mode, c.ime);
        // Changing the mode must not move the focus, or the next keys would miss the hidden box.
        EXPECT_EQ(GetFocus(), hidden);
    }
}

}  // namespace
}  // namespace kelvor
