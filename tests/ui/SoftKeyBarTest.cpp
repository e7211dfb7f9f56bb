/*
 * Checks which command each soft key carries in each mode, how keys, pen and icons turn into
 * commands, and which images and labels the bar shows. BarCommands::apply() feeds a bar with
 * layout() and then setCommands(); a mode call after that places the commands on the two buttons,
 * which the tests then read back. The tests before the last work on a bar directly, while the last
 * one goes through the canvas, from a key press over the scheduler's passes to an open menu and a
 * popup.
 */
#include "ui/SoftKeyBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/FakeImage.h"
#include "tests/ui/CanvasFixture.h"
#include "tests/ui/WidgetCanvasFixture.h"
#include "ui/PopupListener.h"
#include "ui/TextElement.h"
#include "ui/UiElement.h"

namespace kelvor {
namespace {

// Labels come back in quotes, so "-" for no command cannot be mistaken for a label.
std::string name(const Command* command) {
    return command == nullptr ? "-" : FakeCore::quoted(command->label());
}

// The screen's select command S (type 9), its negative command N (type -1) and a menu entry X.
struct BarCommands {
    // The last argument is the priority, which the bar takes as the id of the button's image; with
    // -1 these commands show their labels.
    Command select{String("S"), Command::kOtherSoftKey, -1};
    Command negative{String("N"), -1, -1};
    Command entry{String("X"), Command::kMenuEntry, -1};

    // Lays the bar out as the canvas does: the listed commands (S alone, or S and X), the
    // menu's row count, and the two soft-key flags.
    void apply(SoftKeyBarBase& bar, bool enabled, bool hasMenu, bool withEntry) {
        // Both slots are filled each time; the count passed to layout() alone tells whether X is
        // listed.
        PtrArray<Command> listed(2);
        (void)listed.set(0, &select);
        (void)listed.set(1, &entry);
        const int32_t count = withEntry ? 2 : 1;
        bar.layout(&negative, count, listed, 0);
        // Without a menu the row count is 0 even if X was listed, and the left key then carries S
        // itself.
        bar.setCommands(hasMenu ? count : 0, &select, &negative, enabled, true);
    }
};

TEST(SoftKeyBarTest, ModesPlaceTheCommands) {
    Command given(String("G"), Command::kMenuEntry, -1);
    // In mode 1 the left key is Menu only for a count of 2; a count of 1 or 0 gives S directly.
    // Mode 2 has Select at the left and Cancel at the right, but with the style flag only Select,
    // at the right. Mode 3 has a single key: the given command, or Cancel when none is given, and
    // the style flag moves that Cancel to the left. A bar that is not enabled has neither key.
    const struct {
        int32_t mode;
        bool style;
        bool enabled;
        bool hasMenu;
        bool withEntry;
        bool giveCommand;
        const char* left;
        const char* right;
    } cases[] = {
        {1, false, true, true, true, false, "\"Menu\"", "\"N\""},
        {1, false, true, true, false, false, "\"S\"", "\"N\""},
        {1, false, true, false, true, false, "\"S\"", "\"N\""},
        {1, false, false, true, true, false, "-", "-"},
        {1, true, true, true, true, false, "\"Menu\"", "\"N\""},
        {1, true, true, false, false, false, "\"S\"", "\"N\""},
        {2, false, true, true, true, false, "\"Select\"", "\"Cancel\""},
        {2, true, true, true, true, false, "-", "\"Select\""},
        {2, false, false, true, true, false, "-", "-"},
        {3, false, true, true, true, true, "-", "\"G\""},
        {3, false, true, true, true, false, "-", "\"Cancel\""},
        {3, true, true, true, true, false, "\"Cancel\"", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " style " + std::to_string(c.style) + " enabled " +
                     std::to_string(c.enabled) + " menu " + std::to_string(c.hasMenu) + " entry " +
                     std::to_string(c.withEntry));
        // The style goes in through the fixture's constructor, so each case builds its own canvas
        // and no state carries over from the one before.
        WidgetCanvasFixture f(240, 320, 100, c.style ? 1 : 0);
        SoftKeyBar& bar = f.bar();
        EXPECT_EQ(bar.styleFlag(), c.style);
        BarCommands commands;
        commands.apply(bar, c.enabled, c.hasMenu, c.withEntry);
        bar.setMode(c.mode, c.giveCommand ? &given : nullptr);
        EXPECT_EQ(name(bar.leftCommand()), c.left);
        EXPECT_EQ(name(bar.rightCommand()), c.right);
        EXPECT_EQ(bar.isActive(), c.enabled);
        // A key without a command is hidden, not left standing empty.
        EXPECT_EQ(bar.leftButton()->isHidden(), bar.leftCommand() == nullptr);
        EXPECT_EQ(bar.rightButton()->isHidden(), bar.rightCommand() == nullptr);
    }
}

TEST(SoftKeyBarTest, ActionsGiveCommands) {
    // In mode 1, actions 1 and 2 both reach the left key and 3 the right. In mode 2, action 1
    // gives Cancel just as 3 does, which leaves Select to action 2 alone. Actions 4 and 8 belong
    // to neither key.
    const struct {
        int32_t mode;
        bool rightEnabled;
        int32_t action;
        const char* command;
    } cases[] = {
        {1, true, 1, "\"Menu\""},   {1, true, 2, "\"Menu\""},   {1, true, 3, "\"N\""},
        {1, false, 3, "-"},         {1, true, 4, "-"},          {1, true, 8, "-"},
        {2, true, 1, "\"Cancel\""}, {2, true, 2, "\"Select\""}, {2, true, 3, "\"Cancel\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " action " + std::to_string(c.action));
        WidgetCanvasFixture f;
        BarCommands commands;
        // This disables the right command itself while the bar stays enabled, so action 3 finds a
        // key but gets no command from it.
        commands.negative.setEnabled(c.rightEnabled);
        commands.apply(f.bar(), true, true, true);
        f.bar().setMode(c.mode, nullptr);
        EXPECT_EQ(name(f.bar().commandForAction(c.action)), c.command);
        // The bar may claim a key only if it has a command for it. Wrapping "-" in a std::string
        // makes this a comparison of text, not of pointers.
        EXPECT_EQ(f.bar().takesKey(SysCanvas::kKeyPress, c.action), c.command != std::string("-"));
    }
}

TEST(SoftKeyBarTest, UnshownLeftCommandIsIgnored) {
    WidgetCanvasFixture f;
    BarCommands commands;
    // With no menu the left key would carry S, so hiding S is what leaves it empty; the right key
    // is not affected.
    commands.select.setShown(false);
    commands.apply(f.bar(), true, false, false);
    f.bar().setNormalMode();
    EXPECT_EQ(f.bar().leftCommand(), nullptr);
    EXPECT_EQ(name(f.bar().rightCommand()), "\"N\"");
}

TEST(SoftKeyBarTest, DisabledBarShowsNothing) {
    WidgetCanvasFixture f;
    BarCommands commands;
    commands.apply(f.bar(), false, true, true);
    for (int32_t mode : {1, 2, 3}) {
        f.bar().setMode(mode, nullptr);
        EXPECT_FALSE(f.bar().isActive());
        EXPECT_FALSE(f.bar().takesKey(SysCanvas::kKeyPress, 2));
        RecordingGraphics g(240, 320);
        f.bar().paint(g);
        // Not a single drawing call is made, so whatever lies under the bar stays as it was.
        EXPECT_TRUE(g.ops().empty());
    }
}

TEST(SoftKeyBarTest, PenGivesTheCommandOfTheButtonItWasPressedAndReleasedOn) {
    WidgetCanvasFixture f;
    BarCommands commands;
    commands.apply(f.bar(), true, false, false);
    f.bar().setNormalMode();
    SoftKeyBar& bar = f.bar();
    const TextElement& left = *bar.leftButton();
    const TextElement& right = *bar.rightButton();
    // The two buttons stand in one row, so this y serves both.
    const int32_t y = left.top() + 2;
    // The bar's top row belongs to it and the row above does not.
    EXPECT_TRUE(bar.hitTest(0, bar.top()));
    EXPECT_FALSE(bar.hitTest(0, bar.top() - 1));

    (void)bar.pointerPressed(left.left() + 1, y);
    EXPECT_EQ(bar.pressedButton(), &left);
    // Letting go outside the button gives no command and also forgets the press, so a later
    // release cannot complete it.
    EXPECT_EQ(bar.pointerReleased(left.right() + 5, y), nullptr);
    EXPECT_EQ(bar.pressedButton(), nullptr);

    (void)bar.pointerPressed(left.left() + 1, y);
    // right() is the last column that still belongs to the button, so a release exactly there
    // counts. The check on the right button below does the same for left().
    EXPECT_EQ(bar.pointerReleased(left.right(), y), &commands.select);
    (void)bar.pointerPressed(right.right() - 1, y);
    EXPECT_EQ(bar.pointerReleased(right.left(), y), &commands.negative);
    // A release without a press on a button gives nothing.
    EXPECT_EQ(bar.pointerReleased(right.left(), y), nullptr);
}

TEST(SoftKeyBarTest, IconsGiveCommandsAndToggleTheInputPanel) {
    WidgetCanvasFixture f;
    BarCommands commands;
    commands.apply(f.bar(), true, false, false);
    f.bar().setNormalMode();
    SoftKeyBar& bar = f.bar();
    Command iconCommand(String("I"), Command::kMenuEntry, -1);
    bar.setIconCommand(0, &iconCommand);
    // An icon in state 2 answers the pen; one in state 1 is drawn but does not answer.
    bar.setIconState(0, 2);
    bar.setIconState(1, 1);
    bar.setIconState(2, 2);
    // Presses and releases at the icon's centre, since a command needs both on the same target.
    auto tap = [&](int32_t slot) {
        const UiElement& icon = *bar.icon(slot);
        const int32_t x = (icon.left() + icon.right()) / 2;
        const int32_t y = (icon.top() + icon.bottom()) / 2;
        (void)bar.pointerPressed(x, y);
        return bar.pointerReleased(x, y);
    };
    EXPECT_EQ(tap(0), &iconCommand);
    EXPECT_EQ(tap(1), nullptr);  // not active
    EXPECT_TRUE(f.core.services.inputPanelModes.empty());
    // This icon gives no command; it calls the input panel service itself, exactly once.
    EXPECT_EQ(tap(2), nullptr);
    EXPECT_EQ(f.core.services.inputPanelModes, (std::vector<int32_t>{-1}));
    // Icons answer only in the normal mode.
    bar.setMenuMode();
    EXPECT_EQ(tap(0), nullptr);
}

TEST(SoftKeyBarTest, IconImagesFollowTheirState) {
    WidgetCanvasFixture f;
    // Each image its own size, so the log tells them apart.
    const int32_t ids[] = {250, 251, 252, 253, 254, 255};
    for (int32_t id : ids) {
        // Width and height are the id less 240, so 250 is 10 pixels wide and 255 is 15.
        f.core.images[id] = SharedRef<Image>(std::make_unique<FakeImage>(id - 240, id - 240));
    }
    // This bar is initialised with the images already in place, whereas the fixture's own bar was
    // built before them.
    SoftKeyBar bar;
    bar.init(f.core, f.canvas);
    BarCommands commands;
    commands.apply(bar, true, false, false);
    bar.setNormalMode();
    // State 1 draws images 253, 251 and 255 for the three icons, state 2 draws 252, 250 and 254,
    // and state 0 draws nothing. So {1, 0, 2} gives 13 for the first icon, skips the second and
    // gives 14 for the third.
    const struct {
        int32_t states[3];
        const char* drawn;  // sizes of the drawn icon images, in icon order
    } cases[] = {
        {{0, 0, 0}, ""},
        {{1, 1, 1}, "13 11 15 "},
        {{2, 2, 2}, "12 10 14 "},
        {{1, 0, 2}, "13 14 "},
    };
    for (const auto& c : cases) {
        for (int32_t slot = 0; slot < 3; ++slot) {
            bar.setIconState(slot, c.states[slot]);
        }
        RecordingGraphics g(240, 320);
        bar.paint(g);
        std::string drawn;
        for (const std::string& op : g.ops()) {
            // rfind at position 0 tests for the prefix, which is ten characters long. The text
            // from there to the first comma is the image's size, so "drawImage(13," adds "13 ".
            if (op.rfind("drawImage(", 0) == 0) {
                drawn += op.substr(10, op.find(',') - 10) + " ";
            }
        }
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST(SoftKeyBarTest, ButtonsShowTheImagesOfTheirCommands) {
    WidgetCanvasFixture f;
    for (int32_t id : {225, 246, 248}) {
        // The width is the id less 200: 25, 46 and 48. Checking a button's width therefore tells
        // which image it shows.
        f.core.images[id] = SharedRef<Image>(std::make_unique<FakeImage>(id - 200, 9));
    }
    BarCommands commands;
    Command ok(String("OK"), Command::kOtherSoftKey, 225);
    PtrArray<Command> listed(2);
    (void)listed.set(0, &ok);
    (void)listed.set(1, &commands.entry);
    SoftKeyBar& bar = f.bar();
    bar.layout(&commands.negative, 2, listed, 0);
    // A menu count of 0 puts OK itself on the left key instead of the menu command.
    bar.setCommands(0, &ok, &commands.negative, true, true);
    bar.setNormalMode();
    // A command's priority is the id of its button's image; -1 gives none.
    ASSERT_EQ(bar.leftCommand(), &ok);
    ASSERT_TRUE(bar.leftButton()->image());
    EXPECT_EQ(bar.leftButton()->image()->getWidth(), 25);
    EXPECT_FALSE(bar.rightButton()->image());
    // The menu key shows an image in place of its label: 248 closed, 246 open.
    bar.setCommands(2, &ok, &commands.negative, true, true);
    bar.setNormalMode();
    ASSERT_EQ(bar.leftCommand(), f.canvas.command(SysCanvas::kMenu));
    // 48 is the width of image 248, so the button is as wide as its image and the menu counts as
    // closed.
    EXPECT_EQ(bar.leftButton()->width(), 48);
    bar.setSoftKeyValues(1, 0);
    EXPECT_TRUE(bar.opensMenuAtRight());
    bar.setMode(SoftKeyBarBase::kModeNormal, nullptr);
    // Moving the menu to the right does not open it, so the width stays 48 and does not become 46.
    EXPECT_EQ(bar.leftButton()->width(), 48);
    // Without the image the menu key shows its label.
    f.core.images.erase(248);
    // The image is looked up again on this call, so removing it from the core takes effect here.
    bar.setNormalMode();
    EXPECT_FALSE(bar.leftButton()->image());
    EXPECT_EQ(bar.leftButton()->wrappedText().lineCount(), 1);
}

// A key's label may take the room the other key leaves of its half of the bar: a long word
// beside a short one (or beside no key) stands whole; two long ones share the bar half and half.
TEST(SoftKeyBarTest, ALongLabelTakesTheRoomTheOtherKeyLeaves) {
    WidgetCanvasFixture f;  // 240 wide: each key may have half of 224 by itself
    BarCommands commands;
    const String longLabel("Long label of twenty");  // 20 units: 120 wide beside its margins
    Command ok(String("OK"), Command::kOtherSoftKey, -1);
    Command longLeft(longLabel, Command::kOtherSoftKey, -1);
    Command longRight(longLabel, -1, -1);
    PtrArray<Command> listed(1);
    SoftKeyBar& bar = f.bar();
    // The button shows its command's label whole.
    const auto shown = [](const TextElement& button, const Command& command) {
        return String(button.wrappedText().getText(false)).equals(command.label());
    };
    // Beside OK or alone, the 120 pixels of the long label fit into what remains of 224. Two long
    // ones get 112 each, less than the label needs, so both are cut.
    const struct {
        const char* name;
        Command* left;
        Command* right;
        bool leftWhole;
        bool rightWhole;
    } cases[] = {
        {"beside OK", &ok, &longRight, true, true},
        {"alone", nullptr, &longRight, true, true},
        {"two long ones", &longLeft, &longRight, false, false},
    };
    for (const auto& c : cases) {
        (void)listed.set(0, c.left);
        // With no left command the count is 0, so the empty slot is not taken for a listed
        // command.
        bar.layout(c.right, c.left != nullptr ? 1 : 0, listed, 0);
        bar.setCommands(0, c.left, c.right, true, true);
        bar.setNormalMode();
        EXPECT_EQ(shown(*bar.rightButton(), *c.right), c.rightWhole) << c.name;
        // The label the bar reports for the key is the one it shows.
        EXPECT_EQ(String(bar.label(1)).equals(c.right->label()), c.rightWhole) << c.name;
        // A missing left key is hidden and takes no room, whatever width its button still has from
        // the case before.
        const int32_t leftWidth = c.left != nullptr ? bar.leftButton()->width() : 0;
        EXPECT_LE(bar.rightButton()->width(), 224 - leftWidth) << c.name;
        if (c.left != nullptr) {
            EXPECT_EQ(shown(*bar.leftButton(), *c.left), c.leftWhole) << c.name;
        }
    }
}

// A screen that hides its popup when the user dismisses it.
class PopupScreen : public ProbeScreen, public PopupListener {
public:
    using ProbeScreen::ProbeScreen;
    // Records the event and hides the popup itself. The test later expects exactly one pair, (1,
    // 0), and a popup that has stopped running.
    void onPopupEvent(int32_t kind, int32_t value) override {
        dismissed.emplace_back(kind, value);
        hidePopup(true);
    }
    std::vector<std::pair<int32_t, int32_t>> dismissed;
};

TEST(SoftKeyBarTest, EndToEndMenuAndPopupOnTheCanvas) {
    WidgetCanvasFixture f;
    std::vector<std::string> log;
    PopupScreen screen(f.core, log);
    screen.paintBackgroundToo = true;
    Command alpha(String("Alpha"), 2, -1), beta(String("Beta"), 2, -1),
        gamma(String("Gamma"), 2, -1), delta(String("Delta"), 2, -1);
    // Four commands make more than one menu row, so the left key becomes the menu key.
    for (Command* c : {&alpha, &beta, &gamma, &delta}) {
        screen.addCommand(c);
    }
    screen.show();
    f.settle();
    EXPECT_EQ(f.bar().leftCommand(), f.canvas.command(SysCanvas::kMenu));

    // The left soft key opens the menu, which slides in over the scheduler's passes.
    EXPECT_TRUE(f.canvas.keyPressed(SysCanvas::kKeyLeftSoft));
    f.settle();
    ASSERT_TRUE(f.menu().isOpen());
    EXPECT_EQ(f.bar().mode(), SoftKeyBarBase::kModeMenu);
    // The menu slides upwards, so its top has to be smaller after the next tick.
    const int32_t firstStop = f.menu().slideTop();
    f.tick(10);
    EXPECT_LT(f.menu().slideTop(), firstStop);
    // The limit of 100 ticks makes a slide that never ends fail at the check below instead of
    // hanging the test.
    for (int i = 0; i < 100 && f.menu().isSliding(); ++i) {
        f.tick(10);
    }
    ASSERT_FALSE(f.menu().isSliding());
    // The expected colour makes the same trip through 16 bits as a drawn one. Red 0x2B keeps only
    // five bits and does not come back as 0x2B, so comparing with the plain value would fail.
    const int32_t frame = RecordingGraphics::toRgb888(RecordingGraphics::toRgb565(0x2B3B41));
    EXPECT_EQ(f.surface().rgbAt(f.menu().left(), f.menu().top()), frame);
    EXPECT_TRUE(f.surface().writePngIfAsked("SoftKeyBarTest_menu_open"));

    log.clear();
    // The menu opens on Alpha; one step down reaches Beta and select runs it. Settling after each
    // key lets the canvas finish with one before the next arrives.
    for (int32_t key : {SysCanvas::kKeyDown, SysCanvas::kKeySelect}) {
        (void)f.canvas.keyPressed(key);
        (void)f.canvas.keyReleased(key);
        f.settle();
    }
    EXPECT_FALSE(f.menu().isOpen());
    EXPECT_EQ(f.bar().mode(), SoftKeyBarBase::kModeNormal);
    EXPECT_NE(joined(log).find("onCommand(\"Beta\")"), std::string::npos);

    // A popup over the screen, ended by the cancel key of the bar's popup mode.
    f.canvas.popupBox()->setNextListener(&screen);
    // The listener was set first, so the popup opened here reports to this screen.
    screen.showPopup(String("Wait"), String(), 0);
    f.settle();
    ASSERT_TRUE(f.popup().isRunning());
    EXPECT_EQ(name(f.bar().rightCommand()), "\"Cancel\"");
    f.tick(50);
    // After one tick the popup's bar has left its starting position, which shows that the popup
    // runs on the clock.
    EXPECT_NE(f.popup().barPosition(), 0);
    (void)f.canvas.keyPressed(SysCanvas::kKeyRightSoft);
    f.settle();
    EXPECT_EQ(screen.dismissed, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
    EXPECT_FALSE(f.popup().isRunning());
    // Ending the popup has to give the keys back to the screen, as choosing from the menu did
    // above.
    EXPECT_EQ(f.bar().mode(), SoftKeyBarBase::kModeNormal);
    screen.hide();
}

}  // namespace
}  // namespace kelvor
