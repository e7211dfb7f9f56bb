/*
 * Drives a ProbeScreen on a CanvasFixture and compares the calls it causes, recorded as text, with
 * the expected ones. The screen's own callbacks go to the log it is given, calls to the
 * application go to core.calls, and painting goes to a RecordingGraphics. Where the order between
 * screen, bar, menu and popup matters, the screen is given f.widgets.log, so that they all write
 * to one list. Reading through joined or take also empties the log, whereas core.calls stays until
 * a test clears it. Screens are declared after the fixture and the log they use, and so are
 * destroyed before them.
 */
#include "ui/UiComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeImage.h"
#include "tests/support/FixedWidthFont.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/ui/CanvasFixture.h"

namespace kelvor {
namespace {

// Puts a space after every label, the last one too, which is why the expected lists end in a
// space.
std::string listed(const UiComponent& screen) {
    std::string out;
    for (int32_t i = 0; i < screen.commandCount(); ++i) {
        out += FakeCore::quoted(screen.commandAt(i)->label()) + " ";
    }
    return out;
}

// The dash for "no command" cannot be confused with a label, as labels come out in quotes.
std::string name(const Command* command) {
    return command == nullptr ? "-" : FakeCore::quoted(command->label());
}

TEST(UiComponentTest, AddAndRemoveCommandsKeepTheSoftKeyLinks) {
    // Commands A (type 0), B (type 0), C (type 9) and D (type 2) are added in that order.
    const struct {
        const char* name;
        bool softKeys;
        const char* removed;  // nullptr: none
        const char* listed;
        const char* select;
        const char* negative;
    } cases[] = {
        {"soft keys on", true, nullptr, "\"B\" \"C\" \"D\" ", "\"C\"", "\"A\""},
        {"soft keys off", false, nullptr, "\"A\" \"B\" \"C\" \"D\" ", "-", "-"},
        {"negative removed", true, "A", "\"B\" \"C\" \"D\" ", "\"C\"", "-"},
        {"select removed", true, "C", "\"B\" \"D\" ", "-", "\"A\""},
        {"listed removed", true, "B", "\"C\" \"D\" ", "\"C\"", "\"A\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasFixture f;
        std::vector<std::string> log;
        ProbeScreen screen(f.core, log);
        screen.setSoftKeysShown(c.softKeys, true);
        Command a(String("A"), 0, 0), b(String("B"), 0, 0), cc(String("C"), 9, 0),
            d(String("D"), 2, 0);
        Command* all[] = {&a, &b, &cc, &d};
        for (Command* command : all) {
            screen.addCommand(command);
        }
        // A null command must be ignored; were it stored, the list and the count would be off in
        // every case.
        screen.addCommand(nullptr);
        if (c.removed != nullptr) {
            for (Command* command : all) {
                // Commands are picked by label, but removeCommand gets the same object that was
                // added.
                if (command->label().equals(c.removed)) {
                    screen.removeCommand(command);
                }
            }
        }
        EXPECT_EQ(listed(screen), c.listed);
        EXPECT_EQ(name(screen.selectCommand()), c.select);
        EXPECT_EQ(name(screen.negativeCommand()), c.negative);
        // The freed last slot is cleared.
        EXPECT_EQ(screen.commandAt(screen.commandCount()), nullptr);
    }
}

TEST(UiComponentTest, KeyCodesReachTheirOperationsByPhase) {
    // The first number in an expected call is the phase, 0 for a press and 1 for a release. Codes
    // 1 to 3 do nothing on the press and reach onKey on the release; 4 to 8 have operations of
    // their own, and the other codes here go to onKey in both phases. The character '5' is code 53
    // and must not be taken for code 5, which is down.
    const struct {
        int32_t code;
        const char* pressed;
        const char* released;
    } cases[] = {
        {1, "", "onKey(1,1)\n"},
        {2, "", "onKey(1,2)\n"},
        {3, "", "onKey(1,3)\n"},
        {4, "onUp(0,4)\n", "onUp(1,4)\n"},
        {5, "onDown(0,5)\n", "onDown(1,5)\n"},
        {6, "onLeft(0,6)\n", "onLeft(1,6)\n"},
        {7, "onRight(0,7)\n", "onRight(1,7)\n"},
        {8, "onSelect(0,8)\n", "onSelect(1,8)\n"},
        {9, "onKey(0,9)\n", "onKey(1,9)\n"},
        {0, "onKey(0,0)\n", "onKey(1,0)\n"},
        {-3, "onKey(0,-3)\n", "onKey(1,-3)\n"},
        {'5', "onKey(0,53)\n", "onKey(1,53)\n"},
    };
    CanvasFixture f;
    std::vector<std::string> log;
    ProbeScreen screen(f.core, log);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The qualified name calls UiComponent's own version, whatever ProbeScreen declares under
        // that name.
        screen.UiComponent::keyPressed(c.code);
        EXPECT_EQ(joined(log), c.pressed);
        screen.UiComponent::keyReleased(c.code);
        // Holds the release's call alone, because the joined above has emptied the log.
        EXPECT_EQ(joined(log), c.released);
    }
    // Left and right switch sibling screens on a press only.
    EXPECT_EQ(f.core.callText(), "forwardToStack(0)\nforwardToStack(1)\n");
}

TEST(UiComponentTest, HiddenKeySequenceOpensTheDeveloperSettings) {
    CanvasFixture f;
    std::vector<std::string> log;
    ProbeScreen screen(f.core, log);
    // Sends a press and a release for each character, as a real key would.
    auto type = [&](const char* keys) {
        for (const char* k = keys; *k != 0; ++k) {
            screen.keyPressed(*k);
            screen.keyReleased(*k);
        }
    };
    type("7259");
    EXPECT_EQ(f.core.callText(), "");  // capture is off
    screen.setDigitCapture(true);
    type("7207259");  // the '0' restarts the comparison
    EXPECT_EQ(f.core.callText(), "openDeveloperSettings()\n");
    // A completed sequence empties the buffer, so its digits cannot count towards a second match.
    EXPECT_EQ(FakeCore::quoted(screen.keyBuffer()), "\"\"");
    type("33");
    EXPECT_EQ(FakeCore::quoted(screen.keyBuffer()), "\"33\"");
    // Showing the screen switches the capture off, so it has to be asked for again after each
    // show.
    screen.show();
    EXPECT_FALSE(screen.digitCapture());
    // Drops the call recorded by the earlier match, so that the empty text below speaks for the
    // last typing only.
    f.core.calls.clear();
    type("7259");
    EXPECT_EQ(f.core.callText(), "");
}

TEST(UiComponentTest, TextAnchorFollowsTheWritingDirection) {
    // Alignments 0 and -2 trade anchors 20 and 24 when the direction turns, -1 keeps 17 in both,
    // and 5 goes from 20 to 17.
    const struct {
        int32_t alignment;
        int32_t leftToRight;
        int32_t rightToLeft;
    } cases[] = {{0, 20, 24}, {-1, 17, 17}, {-2, 24, 20}, {5, 20, 17}};
    CanvasFixture f;
    std::vector<std::string> log;
    ProbeScreen screen(f.core, log);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        f.core.config.leftToRight = true;
        EXPECT_EQ(screen.textAnchorFor(c.alignment), c.leftToRight);
        // The screen already exists here, so the anchor must be worked out from the current
        // direction at each call.
        f.core.config.leftToRight = false;
        EXPECT_EQ(screen.textAnchorFor(c.alignment), c.rightToLeft);
    }
}

TEST(UiComponentTest, TitlePadAndContentTopFollowTheDpi) {
    // The pad grows with the scale, 2 at 96 and 4 at 192, while the font stays 10 high: the
    // content starts at 14 and at 18.
    for (const auto& [dpi, pad] : {std::pair{96, 2}, std::pair{192, 4}}) {
        CanvasFixture f;
        f.core.config.scale = dpi;
        std::vector<std::string> log;
        ProbeScreen screen(f.core, log);
        EXPECT_EQ(screen.titlePad(), pad);
        // Font 0 of the fake is 10 pixels high.
        EXPECT_EQ(screen.contentTop(), 10 + 2 * pad);
        // Only the bar is taken off. The title's height is not, so this is not the space left
        // below contentTop.
        EXPECT_EQ(screen.contentHeight(), CanvasFixture::kHeight - f.widgets.bar->barHeight);
    }
}

// A title the screen's font would cut takes a smaller font of its style that holds it whole;
// one that no font holds is cut with "..." in the screen's own.
TEST(UiComponentTest, ALongTitleTakesASmallerFontThatHoldsItWhole) {
    CanvasFixture f;
    // Fonts whose letters narrow with their height: the screen's (font 0) 14 high and 7 wide
    // per letter, the others 12 and 6, 10 and 5.
    for (int32_t i = 0; i < 3; ++i) {
        // Replaced before the screen is built, so that it never sees the fixture's own fonts.
        f.core.config.fonts[i] = std::make_unique<FixedWidthFont>(14 - 2 * i, 7 - i);
    }
    std::vector<std::string> log;
    ProbeScreen screen(f.core, log);
    // On the 240 pixel screen 30 letters take 210 pixels in the first font. 36 letters take 252
    // there but 216 in the second. 60 letters still take 300 in the smallest, so that title is
    // cut.
    const struct {
        const char* name;
        std::string title;
        bool whole;
    } cases[] = {
        {"fits the screen's font", std::string(30, 'a'), true},
        {"fits a smaller font only", std::string(36, 'b'), true},
        {"fits no font", std::string(60, 'c'), false},
    };
    for (const auto& c : cases) {
        screen.setTitle(String(c.title.c_str()), UiComponent::kAlignCentre);
        const std::string shown = FakeCore::quoted(String(screen.fittedTitle()));
        EXPECT_EQ(shown == "\"" + c.title + "\"", c.whole) << c.name << ": " << shown;
        // The quoted text ends in a quotation mark, so three dots at the very end of the title
        // start 4 places before the end.
        EXPECT_EQ(shown.find("..."), c.whole ? std::string::npos : shown.size() - 4) << c.name;
    }
}

TEST(UiComponentTest, ShowLaysTheBarOutWithTheMenuValue) {
    CanvasFixture f;
    // Writing to the widgets' log shows where onShow falls: after the bar's reset and before the
    // layout, so commands changed in onShow can still be laid out.
    ProbeScreen screen(f.core, f.widgets.log);
    Command ok(String("Ok"), 9, 0), back(String("Back"), 0, 0), more(String("More"), 2, 0);
    screen.addCommand(&ok);
    screen.addCommand(&back);
    screen.addCommand(&more);
    screen.setMenuValue(7);
    screen.show();
    // The bar is laid out with the negative command's label, the number of listed commands and the
    // menu value. "Ok" and "More" make up the 2, as "Back" has left the list for its key.
    EXPECT_EQ(f.widgets.take(),
              "bar.resetInteraction\n"
              "onShow()\n"
              "bar.layout(\"Back\",2,7)\n"
              "menu.layout(2)\n"
              "bar.setCommands(2,\"Ok\",\"Back\",1,1)\n"
              "bar.setNormalMode\n");
    EXPECT_EQ(f.canvas.currentScreen(), &screen);
    EXPECT_EQ(f.core.services.keyInputModes, std::vector<int32_t>{1});
    screen.setMenuValue(8);
    // Passes the current menu value on to the bar without another show.
    screen.refreshSoftKeyBar(0, true);
    EXPECT_EQ(f.widgets.bar->lastMenuValue, 8);
}

TEST(UiComponentTest, DispatchCommandRoutesTheStandardCommands) {
    // The first seven commands are handled by calls to the application, Back and Cancel by the
    // same one, and never reach the screen. OK and Menu make no such call and are left to the
    // screen's onCommand.
    const struct {
        SysCanvas::StandardCommand command;
        const char* calls;
        const char* screen;
    } cases[] = {
        {SysCanvas::kExit, "exitApplication(1)\n", ""},
        {SysCanvas::kPosition, "openPositionInfo(0)\n", ""},
        {SysCanvas::kHome, "goHomeConfirmed(0)\n", ""},
        {SysCanvas::kBack, "goBack(1)\n", ""},
        {SysCanvas::kCancel, "goBack(1)\n", ""},
        {SysCanvas::kSettings, "openSettingsActionsDefault(0)\n", ""},
        {SysCanvas::kClearStatus, "clearStatusText()\n", ""},
        {SysCanvas::kOk, "", "onCommand(\"OK\")\n"},
        {SysCanvas::kMenu, "", "onCommand(\"Menu\")\n"},
    };
    CanvasFixture f;
    std::vector<std::string> log;
    ProbeScreen screen(f.core, log);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        screen.dispatchCommand(f.canvas.command(c.command));
        EXPECT_EQ(f.core.callText(), c.calls);
        EXPECT_EQ(joined(log), c.screen);
        // callText leaves the calls in place, so without this each row would also see those of the
        // rows before it.
        f.core.calls.clear();
    }
}

TEST(UiComponentTest, PopupsStartWhenShownWaitDuringShowAndAreForgottenWhileHidden) {
    CanvasFixture f;
    ProbeScreen screen(f.core, f.widgets.log);

    // Hidden: the request waits, and the next show forgets it.
    screen.showPopup(String("later"), String(), 0);
    EXPECT_TRUE(screen.isPopupPending());
    screen.show();
    EXPECT_FALSE(f.widgets.popup->running);
    // Removes what the show has written, so that the next take holds the popup's calls alone.
    f.widgets.log.clear();

    // Shown: the popup starts at once with the default timeout.
    screen.showPopup(String("now"), String("two"), 0);
    EXPECT_EQ(f.widgets.take(),
              "popup.layoutText(\"now\",\"two\",240,320)\n"
              "bar.setPopupMode(3000)\n"
              "menu.setDisabled(1)\n"
              "popup.start\n");
    EXPECT_TRUE(screen.isPopupActive());
    screen.hidePopup(true);
    // Hiding has to undo both changes made at the start, the bar's popup mode and the disabled
    // menu.
    EXPECT_EQ(f.widgets.take(), "popup.stop\nbar.setNormalMode\nmenu.setDisabled(0)\n");
    EXPECT_FALSE(screen.isPopupActive());

    // Asked during show (from onShow): it starts after the soft keys are laid out.
    screen.hide();
    // Makes ProbeScreen ask for its popup from within onShow, while show is still under way.
    screen.popupOnShow = true;
    f.widgets.log.clear();
    screen.show();
    const std::string log = f.widgets.take();
    EXPECT_NE(log.find("onShow()\npopup.layoutText(\"shown\",null,240,320)\n"), std::string::npos)
        << log;
    // The start has to wait for the end of show, whose last step puts the bar in normal mode; a
    // popup started earlier would lose its bar mode again.
    EXPECT_NE(log.find("bar.setNormalMode\nbar.setPopupMode(3000)\nmenu.setDisabled(1)\n"
                       "popup.start\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(screen.isPopupActive());
}

TEST(UiComponentTest, AScreenLeftWhileItsPopupRunsGivesTheNextScreenAnOpenMenu) {
    CanvasFixture f;
    ProbeScreen dialog(f.core, f.widgets.log);
    dialog.show();
    dialog.showPopup(String("Searching"), String(), 0);
    f.widgets.log.clear();
    // The bar and the menu are shared by the screens of a canvas, so a menu left disabled here
    // would stay closed on the next screen.
    dialog.hide();
    const std::string log = f.widgets.take();
    EXPECT_NE(log.find("popup.stop\nbar.setNormalMode\nmenu.setDisabled(0)\n"), std::string::npos)
        << log;
    // Hidden again without a popup: the menu is left alone.
    dialog.show();
    f.widgets.log.clear();
    dialog.hide();
    EXPECT_EQ(f.widgets.take().find("menu.setDisabled"), std::string::npos);
}

TEST(UiComponentTest, PaintBackgroundFillsBodyThenTitle) {
    // The body is filled first over the whole 300 pixels above the bar, the title's area included.
    // The title, 14 high from the 10 pixel font and two pads of 2, is then painted over it under
    // its own clip, and the full clip is put back.
    const struct {
        const char* name;
        int32_t titleColour;
        const char* ops;
    } cases[] = {
        {"title colour", 0x112233,
         "setColor(0xffffff)\n"
         "fillRect(0,0,240,300) c=0xffffff clip=0,0,240,320 t=0,0\n"
         "setClip(0,0,240,14)\n"
         "setColor(0x112233)\n"
         "fillRect(0,0,240,14) c=0x112233 clip=0,0,240,14 t=0,0\n"
         "setClip(0,0,240,320)\n"},
        {"no title colour", UiConfig::kNoColour,
         "setColor(0xffffff)\n"
         "fillRect(0,0,240,300) c=0xffffff clip=0,0,240,320 t=0,0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasFixture f;
        f.core.config.colours[UiConfig::Colour::kTitle] = c.titleColour;
        f.core.config.colours[UiConfig::Colour::kScreenBackground] = 0xFFFFFF;
        std::vector<std::string> log;
        ProbeScreen screen(f.core, log);
        screen.setTitle(String(), UiComponent::kAlignCentre);
        RecordingGraphics g(240, 320);
        g.clearLog();
        screen.paintBackground(g);
        // The title text follows (the fake's default title is empty).
        const std::string ops = g.logText();
        // Compares only the beginning of the log, for as long as the expected text is.
        EXPECT_EQ(ops.substr(0, std::string(c.ops).size()), c.ops);
        // Without a title colour the title takes the background's, which is what it shows.
        EXPECT_EQ(screen.titleColour, c.titleColour == UiConfig::kNoColour ? 0xFFFFFF : c.titleColour);
    }
}

TEST(UiComponentTest, PaintBackgroundPlacesTheCentredImageAndTheEdgeTiles) {
    CanvasFixture f;
    f.core.config.colours[UiConfig::Colour::kTitle] = UiConfig::kNoColour;
    std::vector<std::string> log;
    ProbeScreen screen(f.core, log);
    screen.backgroundStyle = 1;
    // The size is chosen so that the position shows the rounding: 279 / 2 gives 139.
    screen.backgroundImage = SharedRef<Image>(std::make_unique<FakeImage>(40, 20));
    RecordingGraphics g(240, 320);
    g.clearLog();
    screen.paintBackground(g);
    // Centred: x = (240 - 40) / 2, y = (300 - 20 - 0 - 1) / 2 within the content.
    EXPECT_NE(g.logText().find("setClip(0,0,240,300)\ndrawImage(40,20,100,139,20)"),
              std::string::npos)
        << g.logText();

    // Left and right edge images tile down the edges from y 0 in steps of their height.
    f.core.config.backgroundStyle = 6;
    f.core.config.colours[UiConfig::Colour::kScreenBackground] = 0x808080;
    (void)f.canvas.sizeChanged(240, 320);
    f.settle();
    ASSERT_TRUE(f.canvas.leftImage());
    ASSERT_TRUE(f.canvas.rightImage());
    // An edge image is 5 percent of the screen's width, here 12 pixels.
    EXPECT_EQ(f.canvas.leftImage()->getWidth(), 240 * 5 / 100);
    screen.backgroundStyle = 6;
    g.clearLog();
    screen.paintBackground(g);
    const int32_t w = f.canvas.leftImage()->getWidth();
    const int32_t h = f.canvas.leftImage()->getHeight();
    const std::string size = "drawImage(" + std::to_string(w) + "," + std::to_string(h) + ",";
    int32_t left = 0;
    int32_t right = 0;
    for (const std::string& op : g.ops()) {
        // rfind with position 0 matches only at the start of the text. The comma after the 0 ends
        // the x coordinate, so only tiles exactly on the left edge count; those on the right stand
        // at 240 - 12 = 228.
        left += op.rfind(size + "0,", 0) == 0 ? 1 : 0;
        right += op.rfind(size + std::to_string(240 - w) + ",", 0) == 0 ? 1 : 0;
    }
    // Rounded up, since the last tile may reach past the content: tiles 64 high, for example,
    // would need (300 + 63) / 64 = 5.
    EXPECT_EQ(left, (300 + h - 1) / h);
    EXPECT_EQ(right, left);
}

}  // namespace
}  // namespace kelvor
