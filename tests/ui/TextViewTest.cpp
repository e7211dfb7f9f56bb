#include "ui/TextView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/FixedWidthFont.h"
#include "tests/ui/CanvasFixture.h"
#include "tests/ui/WidgetCanvasFixture.h"
#include "ui/KeyRepeatTimer.h"

namespace kelvor {
namespace {

// A shown screen listing the commands, so that the painter runs and the slide goes on.
struct MenuFixture : WidgetCanvasFixture {
    MenuFixture(int32_t commands, int32_t width = 240, int32_t height = 320, int32_t scale = 100)
        : WidgetCanvasFixture(width, height, scale), list(commands), screen(core, log) {
        for (int32_t i = 0; i < list.size(); ++i) {
            screen.addCommand(list.at(i));
        }
        screen.show();
        settle();
        log.clear();
    }
    // Opens the menu and lets it slide in; false when it never arrives.
    bool openAndSlide() {
        if (!canvas.openMenu()) {
            return false;
        }
        settle();
        for (int i = 0; i < 1000 && menu().isSliding(); ++i) {
            tick(10);
        }
        return !menu().isSliding();
    }

    CommandList list;
    std::vector<std::string> log;
    ProbeScreen screen;
};

TEST(TextViewTest, FortyCommandsGiveThirtyRows) {
    MenuFixture f(40);
    EXPECT_EQ(f.menu().rowCount(), 30);
    EXPECT_EQ(f.menu().row(29), f.list.at(29));
    EXPECT_EQ(f.menu().row(30), nullptr);
    // The bar offers the menu on its left key.
    EXPECT_EQ(f.bar().leftCommand(), f.canvas.command(SysCanvas::kMenu));
}

TEST(TextViewTest, MenuWidthStaysWithinItsMaximum) {
    const struct {
        const char* name;
        int32_t width, height;
        const char* label;
        int32_t maxWidth;
        int32_t menuWidth;
    } cases[] = {
        // Font 5 is 6 pixels a character; m = 3, so labels fit into maximum - 12: 228 pixels
        // hold 38 characters (the label fills it), 244 pixels 40 (240 + 12 wide).
        {"tall screen, long label", 240, 320, "An overly long label that never fits the screen",
         240, 240},
        {"wide screen, long label", 320, 240, "An overly long label that never fits the screen",
         256, 252},
        {"short label: half the room", 240, 320, "Go", 240, (240 - 12) / 2 + 12},
        {"label wider than half", 240, 320, "A label of twenty-one", 240, 126 + 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetCanvasFixture f(c.width, c.height);
        Command command(String(c.label), Command::kMenuEntry, -1);
        PtrArray<Command> array(1);
        (void)array.set(0, &command);
        EXPECT_EQ(f.menu().layout(1, array), 1);
        f.menu().open();
        EXPECT_EQ(f.menu().maxWidth(), c.maxWidth);
        EXPECT_EQ(f.menu().width(), c.menuWidth);
        EXPECT_LE(f.menu().right(), c.width - 1);
        // The menu opens above the bar.
        EXPECT_EQ(f.menu().bottom(), f.bar().top() - 1);
    }
}

TEST(TextViewTest, PressesWrapAndRepeatsStopAtTheEnds) {
    MenuFixture f(30);
    ASSERT_TRUE(f.openAndSlide());
    TextView& menu = f.menu();
    ASSERT_EQ(menu.visibleRows(), 16);  // (293 - 2 x 12) / 16
    EXPECT_EQ(menu.selectedRow(), 0);

    (void)menu.keyPressed(4);
    EXPECT_EQ(menu.selectedRow(), 29);
    EXPECT_EQ(menu.firstVisibleRow(), 14);
    EXPECT_EQ(f.canvas.keyRepeatTimer().key(), -1);
    (void)menu.keyPressed(5);
    EXPECT_EQ(menu.selectedRow(), 0);
    EXPECT_EQ(menu.firstVisibleRow(), 0);
    EXPECT_EQ(f.canvas.keyRepeatTimer().key(), -2);

    // Held: the repeats move on without wrapping and stop at the ends.
    EXPECT_EQ(menu.keyRepeated(-1, KeyRepeatTimer::kKeyRepeat), 0);
    EXPECT_EQ(menu.selectedRow(), 0);
    for (int32_t i = 0; i < 28; ++i) {
        EXPECT_EQ(menu.keyRepeated(-2, KeyRepeatTimer::kKeyRepeat), 1);
    }
    EXPECT_EQ(menu.selectedRow(), 28);
    EXPECT_EQ(menu.firstVisibleRow(), 13);
    EXPECT_EQ(menu.keyRepeated(-2, KeyRepeatTimer::kKeyRepeat), 1);
    EXPECT_EQ(menu.keyRepeated(-2, KeyRepeatTimer::kKeyRepeat), 0);
    EXPECT_EQ(menu.selectedRow(), 29);

    // The release of a direction key ends the repeat; select returns the row's command.
    EXPECT_EQ(menu.keyReleased(5), nullptr);
    EXPECT_EQ(f.canvas.keyRepeatTimer().kind(), KeyRepeatTimer::kStopped);
    EXPECT_EQ(menu.keyReleased(8), f.list.at(29));
}

TEST(TextViewTest, KeysAndPenReleasesWaitForTheSlide) {
    MenuFixture f(5);
    ASSERT_TRUE(f.canvas.openMenu());
    TextView& menu = f.menu();
    ASSERT_TRUE(menu.isSliding());
    (void)menu.keyPressed(5);
    EXPECT_EQ(menu.selectedRow(), 0);
    EXPECT_EQ(menu.keyReleased(8), nullptr);
    (void)menu.pointerPressed(menu.left() + 10, menu.top() + 5);
    EXPECT_EQ(menu.pointerReleased(menu.left() + 10, menu.top() + 5), nullptr);
    for (int i = 0; i < 100 && menu.isSliding(); ++i) {
        f.tick(10);
    }
    ASSERT_FALSE(menu.isSliding());
    (void)menu.keyPressed(5);
    EXPECT_EQ(menu.keyReleased(8), f.list.at(1));
}

TEST(TextViewTest, SlideArrivesAtAnyDisplayScale) {
    // A device record with a scale below 2 would give a step of 0.
    for (int32_t scale : {0, 1, 100, 192}) {
        SCOPED_TRACE(scale);
        MenuFixture f(3, 240, 320, scale);
        EXPECT_GE(f.menu().slideStepSize(), 1);
        ASSERT_TRUE(f.openAndSlide());
        EXPECT_EQ(f.menu().slideTop(), f.menu().top());
        (void)f.menu().keyPressed(5);
        EXPECT_EQ(f.menu().keyReleased(8), f.list.at(1));
    }
}

TEST(TextViewTest, PenSelectsTheRowUnderIt) {
    // Three rows: the box runs from 219 to 292, rows from 232, 16 pixels each.
    MenuFixture f(3);
    ASSERT_TRUE(f.openAndSlide());
    TextView& menu = f.menu();
    ASSERT_EQ(menu.top(), 219);
    const int32_t x = menu.left() + 20;
    const struct {
        int32_t y;
        int32_t row;  // -2: the press is outside, the selection stays
    } cases[] = {
        {219, -2},  // the top edge itself
        {225, 0},   // the strip above the rows
        {232, 0},  {247, 0},  {248, 1}, {263, 1},
        {264, 2},  {279, 2},  {285, 2},  // below the last row: the nearest row, never past the list
        {292, 2},  {293, -2},            // the bar
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        menu.keyPressed(4);  // moves the selection away (wrapping to 2, then 1, ...)
        (void)menu.keyReleased(4);
        const int32_t before = menu.selectedRow();
        (void)menu.pointerPressed(x, c.y);
        const int32_t expected = c.row == -2 ? before : c.row;
        EXPECT_EQ(menu.selectedRow(), expected);
        Command* chosen = menu.pointerReleased(x, c.y);
        EXPECT_EQ(chosen, c.row == -2 ? nullptr : f.list.at(c.row));
    }
}

TEST(TextViewTest, ScrollMarksScrollOneRow) {
    MenuFixture f(20);
    ASSERT_TRUE(f.openAndSlide());
    TextView& menu = f.menu();
    ASSERT_EQ(menu.visibleRows(), 16);
    const int32_t middle = (menu.left() + menu.right()) / 2;
    EXPECT_FALSE(menu.canScroll(true));
    (void)menu.pointerPressed(middle, menu.bottom() - 3);
    EXPECT_EQ(menu.firstVisibleRow(), 1);
    // A press on a mark chooses nothing.
    EXPECT_EQ(menu.pointerReleased(middle, menu.bottom() - 3), nullptr);
    EXPECT_TRUE(menu.canScroll(true));
    (void)menu.pointerPressed(middle, menu.top() + 3);
    EXPECT_EQ(menu.firstVisibleRow(), 0);
    EXPECT_EQ(menu.selectedRow(), 0);
}

// A disabled command (the inbox's commands that need a message, when it has none) is greyed
// as a disabled list row is, half way to the white behind it; the selection reaches it, but
// neither the keys nor the pen choose it.
TEST(TextViewTest, DisabledRowsAreGreyedAndCannotBeChosen) {
    MenuFixture f(3);
    f.list.at(1)->setEnabled(false);
    ASSERT_TRUE(f.openAndSlide());
    TextView& menu = f.menu();
    RecordingGraphics g(240, 320);
    menu.paint(g);
    const std::string log = g.logText();
    // 126/256 of the menu text colour 0x2B3B41 over white.
    EXPECT_NE(log.find("drawString(\"C1\",6," + std::to_string(menu.top() + 13 + 16 + 2) +
                       ",20) c=0x959da0"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("drawString(\"C2\",6," + std::to_string(menu.top() + 13 + 32 + 2) +
                       ",20) c=0x2b3b41"),
              std::string::npos)
        << log;

    (void)menu.keyPressed(5);
    EXPECT_EQ(menu.selectedRow(), 1);
    EXPECT_EQ(menu.selectedCommand(), nullptr);
    EXPECT_EQ(menu.keyReleased(8), nullptr);
    const int32_t x = menu.left() + 10;
    const int32_t row1 = menu.top() + 13 + 16 + 5;
    (void)menu.pointerPressed(x, row1);
    EXPECT_EQ(menu.selectedRow(), 1);
    EXPECT_EQ(menu.pointerReleased(x, row1), nullptr);
    (void)menu.keyPressed(5);
    EXPECT_EQ(menu.keyReleased(8), f.list.at(2));
}

// A label that the menu's font would cut takes the next smaller font of its style in which it
// stands whole ("Get new messages" on a narrow phone), centred in the row's height; the menu
// is as wide as the label in that font.
TEST(TextViewTest, ALabelTheMenuFontWouldCutTakesASmallerFont) {
    WidgetCanvasFixture f;
    // 44 characters: 264 pixels in the menu's font 5 (12 high), more than the 228 the labels
    // have; 176 in font 0 (10 high), the next smaller one, whose characters are 4 wide here.
    const std::string label = "Fetch the new messages waiting on the server";
    auto& smaller = static_cast<FixedWidthFont&>(*f.core.config.fonts[0]);
    for (const char c : label) smaller.setCharWidth(static_cast<char16_t>(c), 4);
    Command command(String(label.c_str()), Command::kMenuEntry, -1);
    PtrArray<Command> array(1);
    (void)array.set(0, &command);
    EXPECT_EQ(f.menu().layout(1, array), 1);
    f.menu().open();
    EXPECT_EQ(FakeCore::quoted(String(command.fittedLabel())), "\"" + label + "\"");
    EXPECT_EQ(f.menu().labelFont(), f.core.config.font(0));
    EXPECT_EQ(f.menu().width(), 176 + 12);

    for (int i = 0; i < 1000 && f.menu().isSliding(); ++i) {
        (void)f.menu().slideStep();
    }
    RecordingGraphics g(240, 320);
    f.menu().paint(g);
    const std::string log = g.logText();
    const size_t drawn = log.find("drawString(\"" + label + "\",6," +
                                  std::to_string(f.menu().top() + 13 + 2 + 1) + ",20)");
    ASSERT_NE(drawn, std::string::npos) << log;
    EXPECT_EQ(log.rfind("setFont(", drawn), log.rfind("setFont(kind=2,h=10)", drawn)) << log;
}

// The rows stand in one font: where one label takes a smaller font to stand whole, the short
// ones beside it take that font too; a label cut in every size does not pull the rest down.
TEST(TextViewTest, EveryRowTakesTheFontTheLongestLabelNeeds) {
    const std::string longLabel = "Fetch the new messages waiting on the server";
    const std::string cutEverywhere(60, 'W');
    const struct {
        std::vector<std::string> labels;
        int32_t fontHeight;
    } cases[] = {
        {{"Delete", longLabel, "Back"}, 10},
        {{"Delete", cutEverywhere, "Back"}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labels[1].substr(0, 10));
        WidgetCanvasFixture f;
        // Font 5, the menu's, is 12 high with 6 pixel characters; font 0 is 10 high and draws
        // the long label's characters 4 wide, which holds it in the 228 pixels a label has.
        auto& smaller = static_cast<FixedWidthFont&>(*f.core.config.fonts[0]);
        for (const char ch : longLabel) smaller.setCharWidth(static_cast<char16_t>(ch), 4);
        std::vector<std::unique_ptr<Command>> commands;
        PtrArray<Command> array(static_cast<int32_t>(c.labels.size()));
        for (const std::string& label : c.labels) {
            commands.push_back(
                std::make_unique<Command>(String(label.c_str()), Command::kMenuEntry, -1));
            (void)array.set(static_cast<int32_t>(commands.size()) - 1, commands.back().get());
        }
        EXPECT_EQ(f.menu().layout(static_cast<int32_t>(commands.size()), array), 3);
        f.menu().open();
        for (int i = 0; i < 1000 && f.menu().isSliding(); ++i) {
            (void)f.menu().slideStep();
        }
        RecordingGraphics g(240, 320);
        f.menu().paint(g);
        const std::string log = g.logText();
        const std::string font = "setFont(kind=2,h=" + std::to_string(c.fontHeight) + ")";
        for (const char* shortLabel : {"Delete", "Back"}) {
            const size_t drawn = log.find(std::string("drawString(\"") + shortLabel + "\"");
            ASSERT_NE(drawn, std::string::npos) << log;
            EXPECT_EQ(log.rfind("setFont(", drawn), log.rfind(font, drawn)) << shortLabel;
        }
    }
}

// As many rows as the free height holds, with both strips and the frame line: where the rows
// would fill it to the pixel, one fewer is shown, so that the box's top stays on the screen and
// its first paint shows it (a top above the edge read as the slide's unset start).
TEST(TextViewTest, TheBoxStaysOnTheScreenAndItsFirstPaintShowsIt) {
    // A 307 pixel screen leaves 280 above the bar: 24 for the strips and 16 rows of 16 would
    // fill it, with the frame line 1 more.
    MenuFixture f(30, 240, 307);
    ASSERT_EQ(f.bar().top(), 280);
    ASSERT_TRUE(f.openAndSlide());
    TextView& menu = f.menu();
    EXPECT_EQ(menu.visibleRows(), 15);
    EXPECT_GE(menu.top(), 0);
    EXPECT_EQ(menu.bottom(), 279);
    RecordingGraphics g(240, 307);
    menu.paint(g);
    EXPECT_NE(g.logText().find("drawString(\"C0\""), std::string::npos) << g.logText();
}

TEST(TextViewTest, PaintAt96Dpi) {
    // At 96 dpi: d = 2, m = 3, t = 12; rows 16 high (font 5 is 12 high).
    MenuFixture f(2, 240, 320, 96);
    ASSERT_TRUE(f.openAndSlide());
    TextView& menu = f.menu();
    const int32_t top = menu.top();
    const int32_t bottom = menu.bottom();
    const int32_t right = menu.right();
    ASSERT_EQ(bottom - top, 2 * 16 + 2 * 12 + 1);
    RecordingGraphics g(240, 320);
    menu.paint(g);
    const std::string t = " clip=0,0,240,320 t=0,0";
    const int32_t inner = 0xccd0d1;  // 60/256 of 0x2B3B41 over white
    auto hex = [](int32_t c) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%06x", c);
        return std::string(text);
    };
    auto n = [](int32_t v) { return std::to_string(v); };
    const int32_t row0 = top + 13;
    const int32_t row1 = row0 + 16;
    const std::vector<std::string> expected = {
        "setColor(0xffffff)",
        "fillRect(1," + n(top) + "," + n(right) + "," + n(bottom - top) + ") c=0xffffff" + t,
        "setFont(kind=2,h=12)",
        // Row 0 is selected: the focus fill, the highlighted box, then its label.
        "setColor(0xffb924)",
        "fillRect(4," + n(row0 + 1) + "," + n(right - 7) + ",15) c=0xffb924" + t,
    };
    ASSERT_GE(g.ops().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g.ops()[i], expected[i]);
    }
    const std::string log = g.logText();
    EXPECT_NE(log.find("drawString(\"C0\",6," + n(row0 + 2) + ",20) c=0x2b3b41"),
              std::string::npos);
    EXPECT_NE(log.find("drawString(\"C1\",6," + n(row1 + 2) + ",20) c=0x2b3b41"),
              std::string::npos);
    EXPECT_NE(
        log.find("drawRect(0," + n(top) + "," + n(right) + "," + n(bottom - top) + ") c=0x2b3b41"),
        std::string::npos);
    EXPECT_NE(log.find("drawLine(" + n(right - 1) + "," + n(top + 1) + "," + n(right - 1) + "," +
                       n(bottom - 1) + ") c=" + hex(inner)),
              std::string::npos);
    // Both rows fit: no scroll arrows.
    EXPECT_EQ(log.find("fillTriangle"), std::string::npos);
}

}  // namespace
}  // namespace kelvor
