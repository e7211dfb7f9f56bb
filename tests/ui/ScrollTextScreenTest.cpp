#include "ui/ScrollTextScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/RecordingGraphics.h"
#include "tests/ui/WidgetCanvasFixture.h"
#include "ui/KeyRepeatTimer.h"
#include "ui/UiElement.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"
#include "ui/text/WrappedText.h"

namespace kelvor {
namespace {

// A help screen of n lines "L0".."Ln-1", 10 pixels each, over two 40 x 20 buttons (ids 1 and
// 3) with an empty middle slot.
class HelpScreen : public ScrollTextScreen {
public:
    HelpScreen(NavigatorCore& core, int32_t lines)
        : ScrollTextScreen(core, 50, String("Help")),
          left_(core, 0, 0, 39, 19, 1),
          right_(core, 0, 0, 39, 19, 3) {
        std::u16string text;
        for (int32_t i = 0; i < lines; ++i) {
            const std::string line = "L" + std::to_string(i) + "\n";
            text.append(line.begin(), line.end());
        }
        text_ =
            core.textFormatter().wrapNewText(SharedString(text.c_str()), font(), 100, textWidth());
        layoutButtons(&left_, &right_, nullptr, kCentred);
    }

    void paintBody(Graphics& graphics) override {
        (void)beginTextPaint(graphics);
        const int32_t end = paintText(*text_, 0, 0, kLine, false);
        paintFrame(graphics, end);
    }
    void onButton(UiElement& button) override { chosen.push_back(button.id()); }

    static constexpr int32_t kLine = 10;
    std::vector<int32_t> chosen;

private:
    UiElement left_;
    UiElement right_;
    std::unique_ptr<WrappedText> text_;
};

TEST(ScrollTextScreenTest, MeasuresFollowTheDisplayScale) {
    const struct { int32_t dpi, a, b, n, z; } cases[] = {{96, 5, 6, 9, 8}, {192, 10, 12, 17, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        WidgetCanvasFixture f(240, 320, c.dpi);
        ScrollTextScreen screen(f.core, 50, String("Help"));
        EXPECT_EQ(screen.sideMargin(), c.a);
        EXPECT_EQ(screen.gap(), c.b);
        EXPECT_EQ(screen.arrowSize(), c.n);
        EXPECT_EQ(screen.pointerZone(), c.z);
        EXPECT_EQ(screen.viewportTop() - screen.contentTop(), c.a + c.b);
        EXPECT_EQ(screen.viewportBottom(), screen.contentHeight() - c.a - c.b);
        EXPECT_EQ(screen.textWidth(), 240 - 2 * c.a);
    }
}

// A screen that takes a larger font for its text when it is made, at the canvas' size: the
// canvas gives it no new size, so its band must follow the font then.
class LargeTextScreen : public ScrollTextScreen {
public:
    LargeTextScreen(NavigatorCore& core, int32_t fontIndex)
        : ScrollTextScreen(core, 50, String("Help")) {
        setScreenFont(core.uiConfig().font(fontIndex));
    }
};

// The title in the screen's font stands whole in its band, with the text below the band.
TEST(ScrollTextScreenTest, TheTitleBandFitsTheScreensFont) {
    WidgetCanvasFixture f(240, 320, 96);
    f.core.config.colours[UiConfig::Colour::kTitle] = 0x445054;
    f.core.config.colours[UiConfig::Colour::kTitleText] = 0xFFFFFF;
    for (const int32_t index : {0, 3}) {
        SCOPED_TRACE(index);
        LargeTextScreen screen(f.core, index);
        const Font* font = f.core.uiConfig().font(index);
        ASSERT_EQ(screen.font(), font);
        EXPECT_GE(screen.contentTop(), font->getHeight() + 2 * screen.titlePad());
        EXPECT_EQ(screen.viewportTop() - screen.contentTop(), screen.sideMargin() + screen.gap());
        // The white title leaves the band's last row in the title colour.
        RecordingGraphics g(240, 320);
        screen.paintBackground(g);
        const int32_t white = RecordingGraphics::toRgb888(RecordingGraphics::toRgb565(0xFFFFFF));
        int32_t ink = 0;
        for (int32_t x = 0; x < 240; ++x) {
            ink += g.rgbAt(x, screen.contentTop() - 1) == white ? 1 : 0;
        }
        EXPECT_EQ(ink, 0) << "the title reaches the band's last row";
    }
}

TEST(ScrollTextScreenTest, ShortTextHandsTheFocusToTheButtons) {
    WidgetCanvasFixture f(240, 320, 96);
    HelpScreen screen(f.core, 3);
    screen.show();
    f.settle();
    // The buttons' bottom sits a above the content's end; the viewport ends a + 9 above them.
    ASSERT_NE(screen.button(0), nullptr);
    EXPECT_EQ(screen.button(0)->bottom(), screen.contentHeight() - 5);
    EXPECT_EQ(screen.button(0)->left(), 5);
    EXPECT_EQ(screen.button(2)->right(), 240 - 5 - 1);
    EXPECT_EQ(screen.viewportBottom(), screen.button(0)->top() - 14);
    EXPECT_EQ(screen.button(1), nullptr);
    EXPECT_EQ(screen.textEnd(), 30);

    const struct {
        bool down;
        int32_t focus;
    } moves[] = {{true, 0}, {true, 2}, {true, 2}, {false, 0}, {false, -1}, {false, -1}, {true, 0}};
    for (const auto& m : moves) {
        if (m.down) {
            screen.onDown(0, 5);
        } else {
            screen.onUp(0, 4);
        }
        EXPECT_EQ(screen.focusedButton(), m.focus);
        EXPECT_EQ(screen.scrollOffset(), 0);
    }
    screen.onSelect(0, 8);
    EXPECT_TRUE(screen.chosen.empty());
    screen.onSelect(1, 8);
    EXPECT_EQ(screen.chosen, (std::vector<int32_t>{1}));

    // The pen focuses the right button and chooses it on release over it.
    const UiElement& right = *screen.button(2);
    screen.pointerPressed(right.left() + 2, right.top() + 2);
    EXPECT_EQ(screen.focusedButton(), 2);
    screen.pointerReleased(right.left() + 2, right.top() + 2);
    EXPECT_EQ(screen.chosen, (std::vector<int32_t>{1, 3}));
    screen.focusButtonById(1);
    EXPECT_EQ(screen.focusedButton(), 0);
    screen.focusButtonById(2);
    EXPECT_EQ(screen.focusedButton(), -1);
    screen.hide();
}

TEST(ScrollTextScreenTest, ArrowsShowOnlyWhereTextLies) {
    const struct {
        const char* name;
        int32_t lines;
        int32_t downs;
        bool up;
        bool down;
    } cases[] = {
        {"short text", 3, 0, false, false},
        {"long text at the top", 40, 0, false, true},
        {"long text scrolled", 40, 3, true, true},
        {"long text at its end", 40, 100, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetCanvasFixture f(240, 320, 96);
        HelpScreen screen(f.core, c.lines);
        screen.show();
        f.settle();
        for (int32_t i = 0; i < c.downs; ++i) {
            screen.onDown(0, 5);
            screen.onDown(1, 5);
        }
        RecordingGraphics g(240, 320);
        screen.paint(g);
        bool up = false;
        bool down = false;
        int32_t rows = 0;
        for (const std::string& op : g.ops()) {
            int32_t x1, y1, x2, y2, x3, y3;
            if (std::sscanf(op.c_str(), "fillTriangle(%d,%d,%d,%d,%d,%d)", &x1, &y1, &x2, &y2, &x3,
                            &y3) == 6) {
                (y3 < y1 ? up : down) = true;
            }
            rows += op.rfind("drawString(\"L", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(down, c.down);
        // Only rows inside the viewport are drawn.
        const int32_t viewport = screen.viewportHeight();
        EXPECT_LE(rows, viewport / HelpScreen::kLine + 1);
        EXPECT_GE(rows, std::min(c.lines, viewport / HelpScreen::kLine));
        screen.hide();
    }
}

TEST(ScrollTextScreenTest, HeldKeysScrollOnTheClock) {
    WidgetCanvasFixture f(240, 320, 96);
    HelpScreen screen(f.core, 60);
    screen.show();
    f.settle();
    const int32_t step = screen.lineStep();
    ASSERT_EQ(step, 9);  // the default font is 10 high

    (void)f.canvas.keyPressed(SysCanvas::kKeyDown);
    f.settle();
    EXPECT_EQ(screen.scrollOffset(), step);
    f.tick(499);
    EXPECT_EQ(screen.scrollOffset(), step);
    f.tick(1);
    EXPECT_EQ(screen.scrollOffset(), 2 * step);
    f.tick(250);
    EXPECT_EQ(screen.scrollOffset(), 3 * step);
    (void)f.canvas.keyReleased(SysCanvas::kKeyDown);
    f.settle();
    f.tick(1000);
    EXPECT_EQ(screen.scrollOffset(), 3 * step);

    // Held up, the text comes back to its top and the repeat ends there.
    (void)f.canvas.keyPressed(SysCanvas::kKeyUp);
    f.settle();
    for (int i = 0; i < 10; ++i) {
        f.tick(250);
    }
    EXPECT_EQ(screen.scrollOffset(), 0);
    EXPECT_FALSE(f.canvas.keyRepeatTimer().isArmed());
    (void)f.canvas.keyReleased(SysCanvas::kKeyUp);
    f.settle();

    // The pen in the upper or lower zone at the side away from the text's start scrolls too.
    screen.pointerPressed(200, screen.viewportBottom());
    EXPECT_EQ(screen.scrollOffset(), step);
    screen.pointerReleased(200, screen.viewportBottom());
    screen.pointerPressed(200, screen.viewportTop());
    EXPECT_EQ(screen.scrollOffset(), 0);
    screen.pointerReleased(200, screen.viewportTop());
    screen.pointerPressed(20, screen.viewportBottom());
    EXPECT_EQ(screen.scrollOffset(), 0);
    screen.hide();
}

}  // namespace
}  // namespace kelvor
