/*
 * Checks how repaint requests turn into painted pixels, flushes and callbacks. A test asks the
 * canvas for rectangles, lets the scheduler settle, then compares the surface's clip calls, the
 * shared widget log and the flush count. Requests pile up in one pending rectangle until the
 * painter runs, so a test makes all its requests before it settles. The later cases add an open
 * menu, a running popup, and finally real key and pen input.
 */
#include "ui/Painter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/RecordingGraphics.h"
#include "tests/ui/CanvasFixture.h"
#include "ui/TextElement.h"

namespace kelvor {
namespace {

// The screen writes into the same log as the fixture's widgets, so one string shows the order of
// body, menu, bar and popup calls. The constructor settles first and then clears both logs and
// takes the flush baseline, so the work of the first showing is left out of what a test sees.
struct PaintFixture : CanvasFixture {
    PaintFixture() : screen(core, widgets.log) {
        screen.show();
        settle();
        widgets.log.clear();
        surface().clearLog();
        flushBase = surface().flushCount();
    }
    // Flushes since the screen was first shown.
    int32_t flushes() { return surface().flushCount() - flushBase; }
    int32_t flushBase = 0;
    std::string clips() {
        std::string out;
        for (const std::string& op : surface().ops()) {
            // rfind with start position 0 can match just at the beginning, so this is a prefix
            // test.
            if (op.rfind("setClip", 0) == 0) {
                out += op + "\n";
            }
        }
        return out;
    }
    ProbeScreen screen;
};

TEST(PainterTest, RequestsMergeIntoOneClippedPaint) {
    PaintFixture f;
    (void)f.canvas.repaintRect(0, 0, 10, 10);
    (void)f.canvas.repaintRect(20, 20, 5, 5);
    f.settle();
    // The union runs from (0,0) to the far corner of the second request, 20 + 5 = 25, so it also
    // covers area that neither request named.
    EXPECT_EQ(f.clips(), "setClip(0,0,25,25)\n");
    EXPECT_EQ(f.widgets.take(), "paintBody()\nonPainted(1)\n");  // the bar lies below row 24
    EXPECT_EQ(f.flushes(), 1);
    EXPECT_FALSE(f.canvas.painter().isDirty());
}

TEST(PainterTest, ClipIsClampedToTheSurface) {
    PaintFixture f;
    (void)f.canvas.repaintRect(-10, 300, 500, 100);
    f.settle();
    // The right edge 490 is cut to 240 and the bottom edge 400 to 320, which leaves 20 rows. Those
    // rows begin at the bar's top, row 300, hence bar.paint in the log.
    EXPECT_EQ(f.clips(), "setClip(0,300,240,20)\n");
    EXPECT_EQ(f.widgets.take(), "paintBody()\nbar.paint\nonPainted(1)\n");
}

TEST(PainterTest, NoScreenKeepsTheRectangle) {
    PaintFixture f;
    f.screen.hide();
    f.widgets.log.clear();
    (void)f.canvas.repaintRect(1, 2, 3, 4);
    // Waking the painter makes it run although no screen is shown. It must then leave the request
    // pending, not drop it.
    f.canvas.painter().wake();
    f.settle();
    EXPECT_EQ(f.flushes(), 0);
    EXPECT_TRUE(f.canvas.painter().isDirty());
    EXPECT_EQ(f.canvas.painter().left(), 1);
    // The edges are inclusive: 4 rows from row 2 end at row 5.
    EXPECT_EQ(f.canvas.painter().bottom(), 5);
}

TEST(PainterTest, OpenMenuRepaintsOnlyItselfWhenTheRequestIsInside) {
    // In the log, paintBody and onPainted come as a pair: when the menu alone covers the request,
    // neither is called. The second case starts at row 90, ten rows above the menu, so the body
    // has to be painted first. The full-screen case reaches past row 300 and so adds the bar.
    const struct {
        const char* name;
        int32_t x, y, w, h;
        bool fullRepaint;
        bool fullScreenMenu;
        const char* log;
    } cases[] = {
        // The menu covers (0, 100)..(99, 199); the bar's top is row 300.
        {"inside", 10, 110, 20, 20, false, false, "menu.paint\n"},
        {"outside", 10, 90, 20, 20, false, false, "paintBody()\nmenu.paint\nonPainted(1)\n"},
        {"bar wants all", 10, 110, 20, 20, true, false,
         "paintBody()\nmenu.paint\nbar.paint\nonPainted(1)\n"},
        {"full-screen menu", 0, 0, 240, 320, false, true, "menu.paint\nbar.paint\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintFixture f;
        ASSERT_TRUE(f.canvas.openMenu());
        f.settle();
        f.widgets.log.clear();
        f.widgets.bar->fullRepaint = c.fullRepaint;
        f.widgets.menu->fullScreen = c.fullScreenMenu;
        (void)f.canvas.repaintRect(c.x, c.y, c.w, c.h);
        f.settle();
        EXPECT_EQ(f.widgets.take(), c.log);
        // The count runs from the fixture's baseline, so it also shows that opening the menu and
        // settling caused no flush before the request.
        EXPECT_EQ(f.flushes(), 1);
    }
}

TEST(PainterTest, PopupAndKeyRepeatResumeAfterEveryRun) {
    PaintFixture f;
    // A running popup is asked twice, with 0 before the body and 1 after it, and is resumed at the
    // end of the run.
    f.widgets.popup->running = true;
    (void)f.canvas.repaintRect(0, 0, 5, 5);
    f.settle();
    EXPECT_EQ(f.widgets.take(),
              "popup.paint(0)\npaintBody()\npopup.paint(1)\nonPainted(1)\npopup.resume\n");
    // An empty rectangle paints nothing but still resumes the popup.
    f.canvas.painter().wake();
    f.settle();
    EXPECT_EQ(f.widgets.take(), "popup.resume\n");
    EXPECT_EQ(f.flushes(), 1);
}

// A screen with two text elements and commands on the canvas: keys and pen events go through
// the ring and the scheduler, and one paint fills the surface.
TEST(PainterTest, EndToEndKeysPenAndOnePaint) {
    PaintFixture f;
    f.core.config.colours[UiConfig::Colour::kScreenBackground] = 0xE0E8F0;
    f.core.config.colours[UiConfig::Colour::kTitle] = 0x203040;
    // This screen gets a log of its own, so the fixture's widgets and first screen do not mix into
    // the expected text.
    std::vector<std::string> log;
    ProbeScreen screen(f.core, log);
    screen.paintBackgroundToo = true;
    screen.setTitle(String("Route"), UiComponent::kAlignCentre);
    TextElement first(f.core, 1, 100, 2);
    TextElement second(f.core, 2, 100, 2);
    first.setText(String("First"), UiElement::kAlignCentre);
    second.setText(String("Second"), UiElement::kAlignCentre);
    first.setPosition(10, UiElement::kLeftEdge);
    first.setPosition(40, UiElement::kTopEdge);
    second.setPosition(10, UiElement::kLeftEdge);
    second.setPosition(80, UiElement::kTopEdge);
    screen.addWidget(&first);
    screen.addWidget(&second);
    screen.setWidgetNavigation(true);
    screen.addCommand(f.canvas.command(SysCanvas::kBack));
    screen.addCommand(f.canvas.command(SysCanvas::kOk));
    screen.show();
    f.settle();
    log.clear();

    (void)f.canvas.keyPressed(SysCanvas::kKeyRight);
    (void)f.canvas.keyReleased(SysCanvas::kKeyRight);
    (void)f.canvas.pointerPressed(20, 85);
    (void)f.canvas.pointerDragged(22, 86);
    (void)f.canvas.pointerReleased(22, 86);
    f.surface().clearLog();
    // Taken while the input is still queued, so the single extra flush checked below covers the
    // input handling and the full repaint together.
    const int32_t flushes = f.flushes();
    f.settle();
    // Focus goes from none (-1) to widget 0 by key, then to widget 1 by pen. Widget callbacks get
    // coordinates relative to the widget: (20,85) less its position (10,80) gives (10,5).
    EXPECT_EQ(joined(log),
              "keyPressed(7)\nonRight(0,7)\nonFocusChanged(-1,0,0)\nkeyReleased(7)\nonRight(1,7)\n"
              "pointerPressed(20,85)\nonFocusChanged(0,1,1)\nonWidgetPressed(1,10,5)\n"
              "pointerDragged(22,86)\nonWidgetDragged(1,12,6)\n"
              "pointerReleased(22,86)\nonWidgetReleased(1,12,6)\n");
    (void)f.canvas.repaintAll();
    f.settle();
    EXPECT_EQ(f.flushes(), flushes + 1);
    EXPECT_EQ(joined(log), "paintBody()\nonPainted(1)\n");
    // The mask drops the low bits that a 5-6-5 pixel cannot hold. Both expected colours have those
    // bits clear already.
    EXPECT_EQ(f.surface().rgbAt(200, 200) & 0xF8FCF8, 0xE0E8F0 & 0xF8FCF8);
    EXPECT_EQ(f.surface().rgbAt(2, 2) & 0xF8FCF8, 0x203040 & 0xF8FCF8);
    EXPECT_TRUE(f.surface().writePngIfAsked("PainterTest_EndToEnd"));
}

}  // namespace
}  // namespace kelvor
