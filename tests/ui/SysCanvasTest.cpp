/*
 * Feeds key, pointer and size events into a canvas and compares what reaches the screen, bar, menu
 * and popup. An event is first queued, settle() then delivers it, and take() hands over the log
 * written since the last take, so a check before settle() sees the queue and one after it sees the
 * delivery. The fixture's widgets and the probe screen write to one shared log, which lets an
 * expected string fix the order across them. The last tests look at the images that the canvas
 * prepares from the configuration.
 */
#include "ui/SysCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Image.h"
#include "tests/support/FakeImage.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/ui/CanvasFixture.h"
#include "ui/Painter.h"
#include "ui/ScreenStack.h"

namespace kelvor {
namespace {

// Shows a screen and settles before clearing the widget log and the core's calls, so a test's
// expected text starts with its own events. Clearing before settle() would leave the lines of the
// first show in front of them.
struct ShownFixture : CanvasFixture {
    ShownFixture() : screen(core, widgets.log) {
        screen.show();
        settle();
        widgets.log.clear();
        core.calls.clear();
    }
    // Being a member of the derived struct, it is built after the base's core and log, which its
    // constructor takes, and destroyed before them.
    ProbeScreen screen;
};

TEST(SysCanvasTest, NoScreenQueuesNothing) {
    CanvasFixture f;
    EXPECT_FALSE(f.canvas.keyPressed(4));
    EXPECT_EQ(f.canvas.queuedEvents(), 0);
}

TEST(SysCanvasTest, TheTenthEventIsRefusedAndLogged) {
    ShownFixture f;
    // Ten different codes, 97 to 106, so the log can tell which event was lost. The tenth call
    // returns true as well, so the result does not tell the caller that the queue was full.
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_TRUE(f.canvas.keyPressed('a' + i));
    }
    EXPECT_EQ(f.canvas.queuedEvents(), 9);
    EXPECT_NE(f.core.records.text().find("FATAL"), std::string::npos);
    EXPECT_NE(f.core.records.text().find("SysCanvas::enqueueEvent queue is full!"),
              std::string::npos);
    f.settle();
    std::string expected;
    // The refused event is the newest one: 97 to 105 arrive in the order they were queued, and 106
    // is missing.
    for (int32_t i = 0; i < 9; ++i) {
        expected += "keyPressed(" + std::to_string('a' + i) + ")\nonKey(0," +
                    std::to_string('a' + i) + ")\n";
    }
    EXPECT_EQ(f.widgets.take(), expected);
}

TEST(SysCanvasTest, PairingFilterDropsUnmatchedReleasesAndDrags) {
    const struct {
        const char* name;
        // Given as {type, a, b}. In the expected logs 0 and 1 act as key press and release, and 2,
        // 3 and 4 as pointer press, release and drag.
        std::vector<SysCanvas::Event> events;
        const char* delivered;
        // 0 stands for no key and -1 is expected while the pointer is down. In the first case 6
        // has replaced 5, so the release of 5 matches nothing and is dropped; the value still ends
        // at 0, although 6 was not released.
        int32_t pressedKey;
    } cases[] = {
        {"press 5, press 6, release 5",
         {{0, 5, 0}, {0, 6, 0}, {1, 5, 0}},
         "keyPressed(5)\nonDown(0,5)\nkeyPressed(6)\nonLeft(0,6)\n",
         0},
        {"matched pair",
         {{0, 9, 0}, {1, 9, 0}},
         "keyPressed(9)\nonKey(0,9)\nkeyReleased(9)\nonKey(1,9)\n",
         0},
        {"release without press", {{3, 1, 2}}, "", 0},
        {"drag without press", {{4, 1, 2}}, "", 0},
        {"drag after release",
         {{2, 1, 2}, {3, 1, 2}, {4, 3, 3}},
         "pointerPressed(1,2)\npointerReleased(1,2)\n",
         0},
        {"drag while down",
         {{2, 1, 2}, {4, 3, 3}},
         "pointerPressed(1,2)\npointerDragged(3,3)\n",
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownFixture f;
        for (const auto& e : c.events) {
            // True is expected for the dropped events too; only the delivered log shows the
            // filtering.
            EXPECT_TRUE(f.canvas.enqueueEvent(e.type, e.a, e.b));
        }
        // Read before settle(), because pairing is tracked while events are queued and not when
        // they are delivered.
        EXPECT_EQ(f.canvas.pressedKey(), c.pressedKey);
        f.settle();
        std::string log = f.widgets.take();
        EXPECT_EQ(log, c.delivered);
    }
}

TEST(SysCanvasTest, RoutingToBarMenuAndScreen) {
    // Bar takes key 2; the menu is open; a release outside the menu closes it only.
    ShownFixture f;
    f.widgets.bar->keys = {2};
    (void)f.canvas.keyPressed(2);
    f.settle();
    EXPECT_EQ(f.widgets.take(), "bar.keyPressed(2)\n");

    ASSERT_TRUE(f.canvas.openMenu());
    f.widgets.log.clear();
    (void)f.canvas.keyPressed(5);
    f.settle();
    // The open menu takes the key, so the screen logs no keyPressed(5).
    EXPECT_EQ(f.widgets.take(), "menu.keyPressed(5)\n");
    (void)f.canvas.pointerPressed(10, 10);
    (void)f.canvas.pointerReleased(10, 10);
    f.settle();
    // Closing without a command passes 1 to onMenuClosed; the chosen command further down gives 0.
    EXPECT_EQ(f.widgets.take(),
              "menu.pointerPressed(10,10)\nmenu.close\nbar.setNormalMode\nonMenuClosed(1)"
              "\npaintBody()\nbar.paint\nonPainted(1)\n");

    // A command from the menu closes it and goes to the screen.
    ASSERT_TRUE(f.canvas.openMenu());
    f.widgets.menu->chosen = f.canvas.command(SysCanvas::kOk);
    f.widgets.log.clear();
    (void)f.canvas.keyPressed(8);
    f.settle();
    // The menu is closed and the bar is back in normal mode before onCommand runs, so a screen
    // handling the command no longer has the menu open.
    EXPECT_EQ(f.widgets.take(),
              "menu.keyPressed(8)\nmenu.close\nbar.setNormalMode\nonMenuClosed(0)\n"
              "onCommand(\"OK\")\npaintBody()\nbar.paint\nonPainted(1)\n");

    // A running popup drops what the bar does not take.
    f.widgets.popup->running = true;
    (void)f.canvas.keyPressed(5);
    (void)f.canvas.keyReleased(5);
    f.settle();
    // The bar still takes only key 2, so both events for key 5 fall to the running popup and
    // vanish without a log line.
    EXPECT_EQ(f.widgets.take(), "");
}

TEST(SysCanvasTest, BarCommandsOpenMenuCancelAndSelect) {
    ShownFixture f;
    // A key listed here yields whatever keyCommand holds at that moment, so the steps below give
    // key 3 a new meaning by changing the bar's state in between.
    f.widgets.bar->keys = {2, 3};
    // Menu command from a key: highlight cleared, menu opened.
    f.widgets.bar->keyCommand = f.canvas.command(SysCanvas::kMenu);
    (void)f.canvas.keyPressed(2);
    f.settle();
    EXPECT_EQ(f.widgets.take(),
              "bar.keyPressed(2)\nbar.clearKeyHighlight\nbar.setMenuMode\nmenu.open\n");
    // Cancel with the menu open closes it.
    f.widgets.bar->keyCommand = f.canvas.command(SysCanvas::kCancel);
    (void)f.canvas.keyPressed(3);
    f.settle();
    EXPECT_EQ(f.widgets.take(),
              "bar.keyPressed(3)\nmenu.close\nbar.setNormalMode\nonMenuClosed(1)\npaintBody()\nbar."
              "paint\nonPainted(1)\n");
    // Cancel in popup mode ends the popup.
    f.widgets.bar->popupMode = true;
    (void)f.canvas.keyPressed(3);
    f.settle();
    EXPECT_EQ(f.widgets.take(), "bar.keyPressed(3)\npopup.dismiss\n");
    // Cancel otherwise goes to the screen, which goes back.
    f.widgets.bar->popupMode = false;
    (void)f.canvas.keyPressed(3);
    f.settle();
    // The core's calls pile up over the whole test: one stamp for each of the four rounds of key
    // and settle so far, with goBack(1) from the last round only.
    EXPECT_EQ(f.core.callText(),
              "stampMainLoopTime()\nstampMainLoopTime()\nstampMainLoopTime()\n"
              "stampMainLoopTime()\ngoBack(1)\n");
    // Select with the menu open takes the menu's selected command.
    ASSERT_TRUE(f.canvas.openMenu());
    // The bar's select command is replaced by this one: the screen receives "OK", not the select
    // command itself.
    f.widgets.menu->selected = f.canvas.command(SysCanvas::kOk);
    f.widgets.bar->keyCommand = f.canvas.command(SysCanvas::kSelect);
    // Also drops the lines of the cancel step that went to the screen, since that step checked
    // only the core's calls.
    f.widgets.log.clear();
    (void)f.canvas.keyPressed(2);
    f.settle();
    EXPECT_EQ(f.widgets.take(),
              "bar.keyPressed(2)\nmenu.close\nbar.setNormalMode\nonMenuClosed(0)\n"
              "onCommand(\"OK\")\npaintBody()\nbar.paint\nonPainted(1)\n");
    // A bar press cancels the screen's pointer.
    f.widgets.bar->hitW = 240;
    (void)f.canvas.pointerPressed(5, 5);
    (void)f.canvas.pointerDragged(5, 305);
    // The press at y 5 belongs to the screen, but the drag to y 305 lands on the bar. The screen
    // then gets pointerCancelled instead of a drag, so it does not go on waiting for a release.
    f.settle();
    EXPECT_EQ(f.widgets.take(), "pointerPressed(5,5)\npointerCancelled()\n");
}

TEST(SysCanvasTest, ResizeEmptiesTheRingAndEndsInOneFullRepaint) {
    ShownFixture f;
    (void)f.canvas.keyPressed(5);
    EXPECT_TRUE(f.canvas.sizeChanged(200, 100));
    // The key queued above is thrown away by the size change itself, before settle() runs.
    EXPECT_EQ(f.canvas.queuedEvents(), 0);
    // Repaint requests are refused while the resize is pending; the last line of the test shows
    // them accepted again after settle().
    EXPECT_FALSE(f.canvas.repaintAll());
    EXPECT_FALSE(f.canvas.repaintRect(0, 0, 5, 5));
    // The back buffer must have the new size before settle(), which paints into it.
    f.core.services.setBackBuffer(200, 100);
    f.settle();
    const std::string log = f.widgets.take();
    EXPECT_EQ(log.find("keyPressed"), std::string::npos) << log;
    EXPECT_NE(log.find("bar.setSize(200,100)\n"), std::string::npos) << log;
    EXPECT_EQ(f.screen.width(), 200);
    EXPECT_EQ(f.screen.height(), 100);
    // One flush and a painter that is no longer dirty: the resize leads to a single repaint with
    // nothing left over.
    EXPECT_EQ(f.core.services.backBuffer->flushCount(), 1);
    EXPECT_EQ(f.canvas.painter().isDirty(), false);
    EXPECT_TRUE(f.canvas.repaintAll());
}

// A screen that, once armed, opens another screen as it shows.
class OpeningScreen : public ProbeScreen {
public:
    OpeningScreen(NavigatorCore& owner, std::vector<std::string>& log, ScreenStack& stack)
        : ProbeScreen(owner, log), stack_(stack) {}
    void onShow() override {
        ProbeScreen::onShow();
        // The exchange clears the pointer before the push, so the screen opens the other one once
        // and a later onShow() does not push it again.
        if (UiComponent* next = std::exchange(opens, nullptr)) {
            stack_.pushScreen(next);
        }
    }
    // Not owned. Null means that showing this screen opens nothing.
    UiComponent* opens = nullptr;

private:
    ScreenStack& stack_;
};

TEST(SysCanvasTest, KeysQueuedForAScreenSurviveItsRefreshButNotAnotherScreen) {
    enum class Then { kShownAgain, kAnotherShown, kShownAgainOpensAnother };
    const struct {
        const char* name;
        Then then;
        bool delivered;
    } cases[] = {
        {"the current screen shown again", Then::kShownAgain, true},
        {"another screen shown", Then::kAnotherShown, false},
        {"the current screen shown again opens another", Then::kShownAgainOpensAnother, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasFixture f;
        ScreenStack stack(f.core);
        OpeningScreen first(f.core, f.widgets.log, stack);
        ProbeScreen second(f.core, f.widgets.log);
        stack.pushScreen(&first);
        f.settle();
        (void)f.widgets.take();
        // Queued while the first screen is current, before the stack changes; the cases differ
        // only in what happens between here and settle().
        EXPECT_TRUE(f.canvas.keyPressed(5));
        if (c.then == Then::kAnotherShown) {
            stack.pushScreen(&second);
        } else {
            first.opens = c.then == Then::kShownAgainOpensAnother ? &second : nullptr;
            stack.showTop(false);
        }
        f.settle();
        const std::string log = f.widgets.take();
        // Proves that a show really took place, so a missing key cannot be explained by nothing
        // having happened.
        EXPECT_NE(log.find("onShow()"), std::string::npos) << log;
        EXPECT_EQ(log.find("keyPressed(5)") != std::string::npos, c.delivered) << log;
    }
}

TEST(SysCanvasTest, AScreenShownAgainEarlierGetsNoKeysQueuedForAnother) {
    CanvasFixture f;
    ScreenStack stack(f.core);
    ProbeScreen first(f.core, f.widgets.log);
    ProbeScreen second(f.core, f.widgets.log);
    stack.pushScreen(&first);
    // Leaves a repeated show of the first screen in the history before the second one opens. That
    // old refresh must not make a later return to the first screen look like a refresh that keeps
    // keys.
    stack.showTop(false);
    stack.pushScreen(&second);
    f.settle();
    EXPECT_TRUE(f.canvas.keyPressed(5));
    EXPECT_TRUE(stack.goBack(1));
    EXPECT_TRUE(stack.isCurrent(&first));
    // Checked without settle(): going back has already emptied the queue, so the second screen's
    // key cannot reach the first.
    EXPECT_EQ(f.canvas.queuedEvents(), 0);
}

TEST(SysCanvasTest, ShadeBandsAreTranslucentStripsOfTheDpiHeight) {
    for (int32_t dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        CanvasFixture f;
        f.core.config.scale = dpi;
        f.core.config.colours[UiConfig::Colour::kScreenBackground] = 0x123456;
        // The bands are built ahead of painting, so a changed scale or colour shows only after a
        // rebuild.
        f.canvas.rebuildShadeBands();
        // Eight rows at scale 100, rounded to the nearest row: 96 gives 818 / 100 = 8 and 192
        // gives 1586 / 100 = 15.
        const int32_t rows = (dpi * 8 + 50) / 100;
        // The top byte is the alpha. The first two bands take the configured background colour,
        // while the third stays white whatever is configured.
        const uint32_t expected[3] = {0x82123456u, 0xAA123456u, 0xC8FFFFFFu};
        for (int32_t i = 0; i < 3; ++i) {
            const Image* band = f.canvas.shadeBand(i).get();
            ASSERT_NE(band, nullptr);
            EXPECT_EQ(band->getWidth(), 240);
            EXPECT_EQ(band->getHeight(), rows);
            uint32_t pixel = 0;
            // Reads a single pixel from the last row, which also shows that the fill reaches the
            // bottom of the strip.
            band->getRgb(std::span<uint32_t>(&pixel, 1), 0, 1, 3, rows - 1, 1, 1);
            EXPECT_EQ(pixel, expected[i]);
        }
    }
}

TEST(SysCanvasTest, BackgroundImagesFollowTheStyleBits) {
    // Bit 1 selects the full background, 8 the top, 4 the left and 2 the right image. Style 9 is 8
    // + 1 and yields the background alone, so bit 1 wins over the top image.
    const struct {
        int32_t flags;
        bool background, top, left, right;
    } cases[] = {
        {0, false, false, false, false}, {1, true, false, false, false},
        {9, true, false, false, false},  {8, false, true, false, false},
        {4, false, false, true, false},  {2, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CanvasFixture f;
        f.core.images[1] = SharedRef<Image>(std::make_unique<FakeImage>(8, 8));
        // Set before the size change, since the images are checked as they stand after it has
        // settled.
        f.core.config.backgroundStyle = c.flags;
        (void)f.canvas.sizeChanged(240, 320);
        f.settle();
        EXPECT_EQ(static_cast<bool>(f.canvas.backgroundImage()), c.background);
        EXPECT_EQ(static_cast<bool>(f.canvas.topImage()), c.top);
        EXPECT_EQ(static_cast<bool>(f.canvas.leftImage()), c.left);
        EXPECT_EQ(static_cast<bool>(f.canvas.rightImage()), c.right);
        if (c.top) {
            EXPECT_EQ(f.canvas.topImage()->getHeight(), (100 * 12 + 50) / 100);
        }
    }
}

TEST(SysCanvasTest, ShadeBandAtDpiZeroDrawsNothingAndReturns) {
    CanvasFixture f;
    // The strip formula gives (0 * 8 + 50) / 100 = 0 rows here, and tiling by a height of 0 would
    // never advance.
    f.core.config.scale = 0;
    std::vector<std::string> log;
    ProbeScreen screen(f.core, log);
    RecordingGraphics g(240, 320);
    g.clearLog();
    screen.paintShadeBand(g, 0, 0, 0, 240, 40);
    EXPECT_EQ(g.logText(), "");
    // At 100 dpi the strip (8 rows) is tiled five times over 40 rows.
    f.core.config.scale = 100;
    f.canvas.rebuildShadeBands();
    screen.paintShadeBand(g, 2, 0, 0, 240, 40);
    int32_t draws = 0;
    for (const std::string& op : g.ops()) {
        // rfind with position 0 matches only at the start of the entry, so this counts draws of
        // strips 240 wide and 8 high.
        draws += op.rfind("drawImage(240,8,", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(draws, 5);
    g.clearLog();
    // The bands have indexes 0 to 2, so 3 has no image and must draw nothing.
    screen.paintShadeBand(g, 3, 0, 0, 240, 40);
    EXPECT_EQ(g.logText(), "");
}

}  // namespace
}  // namespace kelvor
