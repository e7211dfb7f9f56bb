/*
 * Checks the edit control by sending it messages and reading back its text, its caret line and its
 * pixels. Every test hangs its fields under one top-level window, whose procedure is the shared
 * MessageRecorder; a test may put its own parent procedure in the recorder's answer. Text tests
 * send messages straight to the field, while the keyboard test goes through WindowInput and so
 * depends on focus and on pumping the queue. The painting tests pump or update first and then look
 * at the recorded messages, the log of drawn text or a screenshot.
 */
#include <windows.h>

#include "platform/winapi/png/PngFile.h"
#include "platform/winapi/src/DrawnTextLog.h"
#include "platform/winapi/src/Screenshots.h"
#include "platform/winapi/src/WindowInput.h"
#include "tests/platform_winapi/MessageRecorder.h"
#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// The styles the text box of the platform layer makes its field with.
constexpr DWORD kFieldStyle = WS_CHILD | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;

class EditControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("KELVOR_HEADLESS", "1", 1);
        // The recorder is one instance for all tests, so a parent procedure set by an earlier test
        // would otherwise still answer here.
        MessageRecorder::instance().answer = nullptr;
        top_ = MessageRecorder::makeTopLevel();
        ASSERT_NE(top_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(top_);
        MessageRecorder::pump();
    }
    // The field fills the top left corner of the parent, 100 by 20, which is where the stylus test
    // taps. It is a child of top_, so destroying top_ takes it along when a test does not destroy
    // it.
    HWND makeEdit(DWORD style) {
        return CreateWindowExW(0, u"EDIT", nullptr, style | WS_VISIBLE, 0, 0, 100, 20, top_,
                               nullptr, nullptr, nullptr);
    }
    // Holds up to 255 characters and the terminator; a longer text would come back cut.
    static std::u16string textOf(HWND edit) {
        WCHAR text[256];
        const int length = GetWindowTextW(edit, text, 256);
        return std::u16string(text, static_cast<size_t>(length));
    }
    // Sends WM_CHAR directly to the field, so it works without focus and without pumping the
    // queue.
    static void type(HWND edit, const std::u16string& characters) {
        for (const char16_t c : characters) {
            SendMessageW(edit, WM_CHAR, c, 1);
        }
    }

    TempDeviceFolder device_;
    HWND top_ = nullptr;
};

TEST_F(EditControlTest, TypingEditsTheText) {
    // Steps: a character to type, '\b' backspace, '^' select all, '#' a limit of 3, '<' the
    // left arrow, '~' the delete key, '$' the selection replaced by "XY".
    struct Case {
        const char* name;
        DWORD style;
        std::u16string initial;
        std::u16string steps;
        std::u16string expected;
    };
    // Two traces. "a\r\nb" with two backspaces: the first takes the b, the second takes \r and \n
    // together, which leaves "a". "abc" with "<<~": the caret goes from 3 to 1 and delete takes
    // the b, which leaves "ac".
    const Case cases[] = {
        {"typing", kFieldStyle, u"", u"abc", u"abc"},
        {"backspace", kFieldStyle, u"", u"abc\b\bd", u"ad"},
        {"backspace on nothing", kFieldStyle, u"", u"\b\b", u""},
        {"backspace takes a line break whole", kFieldStyle, u"a\r\nb", u"\b\b", u"a"},
        {"the limit stops typing", kFieldStyle, u"", u"#abcd", u"abc"},
        {"a full field takes a character in place of its selection", kFieldStyle, u"", u"#abc^x",
         u"x"},
        {"select all then type replaces", kFieldStyle, u"old text", u"^new", u"new"},
        {"select all then backspace clears", kFieldStyle, u"old", u"^\b", u""},
        {"digits only", kFieldStyle | ES_NUMBER, u"", u"1a2-3", u"123"},
        {"return breaks a multi-line field's line", kFieldStyle, u"", u"a\rb", u"a\r\nb"},
        {"return does nothing in a single-line field", WS_CHILD, u"", u"a\rb", u"ab"},
        {"control characters are not typed", WS_CHILD, u"",
         u"a\x01\x1b"
         u"b",
         u"ab"},
        {"typing at the caret", kFieldStyle, u"ac", u"<b", u"abc"},
        {"delete takes the character after the caret", kFieldStyle, u"abc", u"<<~", u"ac"},
        {"a read-only field keeps its text", kFieldStyle | ES_READONLY, u"abc", u"x<<~", u"abc"},
        {"replacing the selection", kFieldStyle, u"hello", u"^$", u"XY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND edit = makeEdit(c.style);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(SetWindowTextW(edit, c.initial.c_str()));
        // The caret goes to the end, as after typing the text.
        SendMessageW(edit, EM_SETSEL, c.initial.size(), static_cast<LPARAM>(c.initial.size()));
        for (const char16_t step : c.steps) {
            if (step == u'^') {
                // From 0 to -1 selects the whole text, whatever its length.
                SendMessageW(edit, EM_SETSEL, 0, -1);
            } else if (step == u'#') {
                SendMessageW(edit, EM_LIMITTEXT, 3, 0);
            } else if (step == u'<') {
                SendMessageW(edit, WM_KEYDOWN, VK_LEFT, 1);
            } else if (step == u'~') {
                SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 1);
            } else if (step == u'$') {
                SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"XY"));
            } else {
                // Return arrives here as well, as the character '\r'; what the field makes of it
                // depends on its style.
                SendMessageW(edit, WM_CHAR, step == u'\b' ? VK_BACK : step, 1);
            }
        }
        EXPECT_EQ(textOf(edit), c.expected);
        // The length counts a line break as two characters, so "a\r\nb" is 4 long.
        EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0),
                  static_cast<LRESULT>(c.expected.size()));
        DestroyWindow(edit);
    }
}

TEST_F(EditControlTest, KeysOfTheKeyboardTypeIntoTheFieldTheStylusFocused) {
    const HWND edit = makeEdit(kFieldStyle);
    MessageRecorder::pump();
    WindowInput::stylus(top_, WindowInput::Stylus::Down, 5, 5);
    WindowInput::stylus(top_, WindowInput::Stylus::Up, 5, 5);
    MessageRecorder::pump();
    EXPECT_EQ(GetFocus(), edit);
    // WindowInput::key names no window, so the keys reach the field only through the focus the tap
    // gave it. The text grows to "hi7", backspace takes the 7 and the last key makes it "hi3";
    // letter keys without shift type small letters.
    for (const UINT key : {UINT{'H'}, UINT{'I'}, UINT{VK_NUMPAD0 + 7}, UINT{VK_BACK}, UINT{'3'}}) {
        WindowInput::key(key, true, false);
        WindowInput::key(key, false, false);
    }
    MessageRecorder::pump();
    EXPECT_EQ(textOf(edit), u"hi3");
}

TEST_F(EditControlTest, LineQueriesFollowTheCaretOnAThreeLineText) {
    const HWND edit = makeEdit(kFieldStyle);
    ASSERT_TRUE(SetWindowTextW(edit, u"one\r\ntwo\r\nthree"));
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 0, 0), 0);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 1, 0), 5);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 2, 0), 10);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 3, 0), -1);
    EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, 12, 0), 2);

    // The caret's line, as the text box asks before it lets up and down leave the field.
    struct Step {
        UINT key;  // 0: place the caret at `at`
        // Read only when key is 0.
        size_t at;
        LRESULT line;
        LRESULT lineStart;
    };
    const Step steps[] = {
        {0, 0, 0, 0},         {VK_UP, 0, 0, 0},    {VK_DOWN, 0, 1, 5}, {0, 7, 1, 5},
        {VK_DOWN, 0, 2, 10},  {VK_DOWN, 0, 2, 10}, {VK_UP, 0, 1, 5},   {VK_END, 0, 1, 5},
        {VK_RIGHT, 0, 2, 10}, {VK_LEFT, 0, 1, 5},  {VK_HOME, 0, 1, 5},
    };
    for (const Step& step : steps) {
        if (step.key == 0) {
            SendMessageW(edit, EM_SETSEL, step.at, static_cast<LPARAM>(step.at));
        } else {
            SendMessageW(edit, WM_KEYDOWN, step.key, 1);
        }
        // An index of -1 asks about the line the caret is on; the same holds for EM_LINEINDEX
        // below.
        EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), step.line)
            << step.key << " " << step.at;
        EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), step.lineStart)
            << step.key << " " << step.at;
    }
    // Home put the caret at the start of "two": typing goes there.
    type(edit, u"2");
    EXPECT_EQ(textOf(edit), u"one\r\n2two\r\nthree");
}

TEST_F(EditControlTest, SelectionAndSettingsReadBack) {
    const HWND edit = makeEdit(kFieldStyle);
    ASSERT_TRUE(SetWindowTextW(edit, u"abcdef"));
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // Starts at a value the field cannot report for six characters, so a message that writes
    // nothing is noticed.
    DWORD start = 99;
    DWORD end = 99;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 6u);
    // A start of -1 drops the selection.
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    // With no pointers to fill, the answer comes packed in the result, start in the low word and
    // end in the high one. Both are 6: the caret stays where the dropped selection ended.
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELONG(6, 6));

    SendMessageW(edit, EM_LIMITTEXT, 64, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 64);
    // Not a real font; the test only compares the handle it gets back.
    const HFONT font = reinterpret_cast<HFONT>(0x1234);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(SendMessageW(edit, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));

    // The multi-line field that wants Return claims all keys from the dialog; the plain
    // single-line one below does not.
    EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
    const HWND line = makeEdit(WS_CHILD);
    EXPECT_EQ(SendMessageW(line, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
}

TEST_F(EditControlTest, PaintingAsksTheParentForItsColours) {
    const HWND edit = makeEdit(kFieldStyle);
    MessageRecorder::pump();
    // The first paint has already asked for colours, so it is cleared away and only the repaint
    // caused by the typed character is counted.
    MessageRecorder::instance().clear();
    type(edit, u"x");
    MessageRecorder::pump();
    const auto asked = MessageRecorder::instance().seen(WM_CTLCOLOREDIT);
    ASSERT_EQ(asked.size(), 1u);
    // The question goes to the parent, with the field in lParam and the device context it paints
    // with in wParam.
    EXPECT_EQ(asked[0].window, top_);
    EXPECT_EQ(reinterpret_cast<HWND>(asked[0].lParam), edit);
    EXPECT_NE(asked[0].wParam, 0u);
}

// A parent that paints itself black and gives its fields blue text on yellow, opaque.
LRESULT blackParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Static, because the field still fills its background with the returned brush after this
    // procedure has ended.
    static const HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    static const HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        // BeginPaint marks the area as painted; without it the window would keep getting WM_PAINT.
        const HDC dc = BeginPaint(window, &paint);
        RECT all{};
        GetClientRect(window, &all);
        FillRect(dc, &all, black);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_CTLCOLOREDIT) {
        // The colours are set on the field's own device context, so they apply to the text it
        // draws next.
        const auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkColor(dc, RGB(255, 255, 0));
        SetBkMode(dc, OPAQUE);
        return reinterpret_cast<LRESULT>(yellow);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(EditControlTest, AVisibleFieldShowsOverItsParentWithItsSelectionAndCaret) {
    // The parent's three colours as 16-bit pixels, with five bits of red, six of green and five of
    // blue: full red and green make 0xFFE0.
    constexpr uint16_t kBlack = 0x0000;
    constexpr uint16_t kYellow = 0xFFE0;
    constexpr uint16_t kBlue = 0x001F;
    // Set before the field exists, so that its first paint already gets these colours.
    MessageRecorder::instance().answer = &blackParent;
    const RECT field{20, 30, 160, 50};
    const HWND edit = CreateWindowExW(0, u"EDIT", u"Field", kFieldStyle | WS_VISIBLE, field.left,
                                      field.top, field.right - field.left,
                                      field.bottom - field.top, top_, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    const uint64_t mark = DrawnTextLog::newest();
    const std::string path = device_.path() + "/field.png";
    // Filled in by shoot() and used by at() to find a row, so at() and blueIn() need a shot taken
    // first.
    int32_t width = 0;
    // The parent paints over everything, the field is painted again on top; the shot's pixels.
    auto shoot = [&]() {
        MessageRecorder::pump();
        InvalidateRect(top_, nullptr, TRUE);
        // Makes the parent paint at once; the pump after it lets the field paint over the black.
        UpdateWindow(top_);
        MessageRecorder::pump();
        std::vector<uint16_t> pixels;
        int32_t height = 0;
        // EXPECT and not ASSERT, since an ASSERT returns without a value and this lambda has to
        // return the pixels.
        EXPECT_TRUE(Screenshots::write(top_, path));
        EXPECT_TRUE(readPng(path, pixels, width, height));
        return pixels;
    };
    auto at = [&](const std::vector<uint16_t>& pixels, LONG x, LONG y) {
        return pixels[static_cast<size_t>(y * width + x)];
    };
    // Pure blue pixels in the columns [from, to) of the field.
    auto blueIn = [&](const std::vector<uint16_t>& pixels, LONG from, LONG to) {
        int count = 0;
        for (LONG y = field.top; y < field.bottom; ++y) {
            for (LONG x = from; x < to; ++x) count += at(pixels, x, y) == kBlue ? 1 : 0;
        }
        return count;
    };
    SIZE text{};
    const HDC dc = GetDC(edit);
    ASSERT_TRUE(GetTextExtentExPointW(dc, u"Field", 5, 0, nullptr, nullptr, &text));
    ReleaseDC(edit, dc);
    // The column just behind the text, which starts one pixel inside the field. For a text 30 wide
    // this is 20 + 1 + 30 = 51, and the caret is looked for in column 51 alone.
    const LONG textEnd = field.left + 1 + text.cx;
    // Keeps the caret's column and the background sample near the right edge clear of the text.
    ASSERT_LT(textEnd + 4, field.right);

    const std::vector<uint16_t> plain = shoot();
    ASSERT_EQ(plain.size(), static_cast<size_t>(width) * 320u);
    // Two columns left of the field the parent shows; the next sample, near the field's lower
    // right corner, must be the field's own background.
    EXPECT_EQ(at(plain, field.left - 2, field.top + 5), kBlack);
    EXPECT_EQ(at(plain, field.right - 2, field.bottom - 2), kYellow);
    EXPECT_GT(blueIn(plain, field.left, textEnd), 0) << "the text is not drawn";
    bool logged = false;
    for (const DrawnText& drawn : DrawnTextLog::since(mark)) logged |= drawn.text == "Field";
    EXPECT_TRUE(logged);

    // The selection swaps the colours: its cells are blue.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    const std::vector<uint16_t> selected = shoot();
    // Filled cells hold far more blue than thin strokes do: with 60 blue pixels in the plain text,
    // the selected one needs more than 180.
    EXPECT_GT(blueIn(selected, field.left, textEnd), 3 * blueIn(plain, field.left, textEnd));

    // The focused field shows its caret after the text; an unfocused one does not.
    SendMessageW(edit, EM_SETSEL, 5, 5);
    // Taken before SetFocus on purpose: the caret already stands behind the text, but must not
    // show yet.
    EXPECT_EQ(blueIn(shoot(), textEnd, textEnd + 1), 0);
    SetFocus(edit);
    // The column is 20 pixels high, so more than five blue ones mean an upright bar and not a
    // stray dot.
    EXPECT_GT(blueIn(shoot(), textEnd, textEnd + 1), 5);
    DestroyWindow(edit);
}

TEST_F(EditControlTest, ARightAlignedFieldEndsItsTextAtTheRightEdge) {
    MessageRecorder::instance().answer = &blackParent;
    const HWND edit = CreateWindowExW(0, u"EDIT", u"abc", kFieldStyle | ES_RIGHT | WS_VISIBLE, 0,
                                      0, 100, 20, top_, nullptr, nullptr, nullptr);
    // Taken before the update, so the log below holds only what is drawn from here on.
    const uint64_t mark = DrawnTextLog::newest();
    UpdateWindow(edit);
    MessageRecorder::pump();
    const std::vector<DrawnText> drawn = DrawnTextLog::since(mark);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().text, "abc");
    // The field sits in the parent's corner and is 100 wide. Text aligned to the left would start
    // near 0, so a start beyond 50 shows that it was moved, and its ink may not pass the edge at
    // 100.
    EXPECT_GT(drawn.back().position.x, 50);
    EXPECT_LE(drawn.back().ink.right, 100);
    DestroyWindow(edit);
}

}  // namespace
}  // namespace kelvor
