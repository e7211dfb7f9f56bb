/*
 * Drives the navigation menu screen against a fake core and checks its rows, pictures, commands,
 * keys and title. Tests put settings, notices and handlers in place first, then call make(), which
 * builds and initialises the screen and empties the call log. After show() they send a selection,
 * command or key and compare the log text with the expected requests. The log is shared by the
 * whole fixture, so tests clear it again after show() when only the later calls count.
 */
#include "navigation/screens/NavigationMenuScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "guidance/NavSession.h"
#include "places/InboxCounter.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeImage.h"
#include "ui/Command.h"
#include "ui/HandlerBase.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

namespace kelvor::screentest {
namespace {

// Stands in for the inbox as handler 702, the number under which the fixture enters it in the
// core's handler table. The count it reports is the public field, so a test changes it between two
// refreshes without touching the screen.
class FakeInbox final : public HandlerBase, public InboxCounter {
public:
    explicit FakeInbox(NavigatorCore& core) : HandlerBase(core, 702) {}
    int32_t newMessageCount() const override { return fresh; }
    int32_t fresh = 0;
};

struct MenuFixture : ScreenFixture {
    MenuFixture() {
        // One "id, tab, text, newline" entry per text. A refused table is reported here but does
        // not stop the constructor, so label mismatches later in the same test can be a
        // consequence of this one.
        EXPECT_TRUE(core.setTexts(
            "67\tExit <app_name>?\n365\tPosition\n367\tInfo\n372\tYes\n373\tNo\n374\tOK\n"
            "375\tCancel\n376\tSelect\n377\tBack\n410\tExit\n412\tMenu\n483\tMy location\n"
            "485\tPlan a route\n486\tAddress book\n525\tInbox\n539\tUpgrade\n"
            "543\tPoints of interest\n544\tPreferences\n593\tHelp\n"));
        // Each id gets an image object of its own. All are 16 x 16, so tests tell them apart by
        // pointer and not by size, as the inbox tests do with 26 and 27.
        for (const int32_t id : {34, 30, 35, 43, 12, 26, 27, 37}) {
            core.images[id] = SharedRef<Image>(std::make_unique<FakeImage>(16, 16));
        }
        core.handlers[702] = &inbox;
        core.navigation = &session;
    }

    NavigationMenuScreen& make() {
        // A second call destroys the earlier menu, so references from an earlier make() must not
        // be used afterwards.
        menu = std::make_unique<NavigationMenuScreen>(core, core.actions, settings);
        menu->init();
        // Drops whatever construction and init() logged, so expected texts start from a ready
        // screen.
        core.calls.clear();
        return *menu;
    }

    // The ids of the listed rows, in list order.
    std::vector<int32_t> listed() const {
        // Follows the items' next links from the head, so the result shows order as well as
        // presence. An empty list gives an empty vector. It needs make() first, because menu is
        // null until then.
        std::vector<int32_t> ids;
        for (CdeckItem* item = menu->headItem(); item != nullptr; item = item->next) {
            ids.push_back(item->itemId);
        }
        return ids;
    }

    // Declaration order matters: session takes references to places and stored, so they come
    // before it. The menu is last and therefore destroyed first, while the handler, session and
    // settings it was given still exist.
    FakeInbox inbox{core};
    test::PlainPlaces places;
    test::NoStoredPosition stored;
    NavSession session{core.services, places, stored};
    std::unique_ptr<NavigationMenuScreen> menu;
};

TEST(NavigationMenuScreenTest, TheLayoutModeChoosesTheRowsAndTheUpgradeRowsVisibility) {
    const struct {
        int32_t mode;
        const char* param26;  // null: absent
        int32_t notices;
        std::vector<int32_t> rows;
        // Compared only where the upgrade row exists, so the value in modes 0, 1, 2 and 6 has no
        // effect.
        bool upgradeHidden;
    } cases[] = {
        {1, nullptr, 0, {0, 1, 2, 4, 5, 6}, false},
        {2, "false", 0, {1, 2, 0, 4, 5, 6}, false},
        {3, nullptr, 0, {0, 1, 2, 3, 4, 5, 6}, false},
        {3, "FALSE", 0, {0, 1, 2, 3, 4, 5, 6}, true},
        {3, "false", 0, {0, 1, 2, 3, 4, 5, 6}, true},
        {3, "true", 0, {0, 1, 2, 3, 4, 5, 6}, false},
        {4, nullptr, 0, {1, 2, 0, 4, 5, 3, 6}, true},
        {5, nullptr, 0, {0, 1, 2, 4, 6}, false},
        {5, nullptr, 2, {0, 1, 2, 3, 4, 6}, false},
        {0, nullptr, 0, {}, false},
        {6, nullptr, 0, {}, false},
    };
    for (const auto& c : cases) {
        MenuFixture f;
        f.settings.layoutMode = c.mode;
        // Absent is a case of its own: in mode 3 a missing parameter and "true" both leave the
        // upgrade row visible, while "false" hides it in either letter case.
        if (c.param26 != nullptr) {
            f.settings.params[26] = String(c.param26);
        }
        // In mode 5 the notices decide whether row 3 is listed: 0 gives 0, 1, 2, 4, 6 and 2 gives
        // 0, 1, 2, 3, 4, 6.
        f.session.noticeCount = c.notices;
        NavigationMenuScreen& menu = f.make();
        menu.show();
        const std::string label = std::to_string(c.mode) + " " + (c.param26 ? c.param26 : "-");
        EXPECT_EQ(f.listed(), c.rows) << label;
        ListItem* upgrade = menu.row(NavigationMenuScreen::kRowUpgrade);
        // Existing and being listed are separate. In mode 5 without notices the upgrade row is
        // still found by its id although row 3 is not in the list, and a hidden row in mode 3 or 4
        // stays listed and only carries the property.
        const bool exists = c.mode >= 3 && c.mode <= 5;
        ASSERT_EQ(upgrade != nullptr, exists) << label;
        if (upgrade != nullptr) {
            EXPECT_EQ(upgrade->hasProperty(NavigationMenuScreen::kHiddenProperty), c.upgradeHidden)
                << label;
        }
    }
}

TEST(NavigationMenuScreenTest, TheInboxRowShowsNewMessagesOnEveryShowAndUpdate) {
    MenuFixture f;
    NavigationMenuScreen& menu = f.make();
    ListItem* inbox = menu.row(NavigationMenuScreen::kRowInbox);
    menu.show();
    EXPECT_EQ(inbox->getImage().get(), f.core.images[26].get());
    f.inbox.fresh = 1;
    // No show() in between: onUpdate() alone has to fetch the count again and swap image 26 for
    // 27. The last step goes back to 0 through show(), so both paths are covered.
    menu.onUpdate();
    EXPECT_EQ(inbox->getImage().get(), f.core.images[27].get());
    f.inbox.fresh = 0;
    menu.show();
    EXPECT_EQ(inbox->getImage().get(), f.core.images[26].get());
}

TEST(NavigationMenuScreenTest, WithoutAnInboxTheRowShowsNoNewMessages) {
    MenuFixture f;
    f.inbox.fresh = 3;
    // Removed before make(), so the screen never finds the handler. The count of 3 would give
    // image 27 if it were still reached, which makes image 26 a real proof.
    f.core.handlers.erase(702);
    NavigationMenuScreen& menu = f.make();
    menu.show();
    EXPECT_EQ(menu.row(NavigationMenuScreen::kRowInbox)->getImage().get(), f.core.images[26].get());
}

TEST(NavigationMenuScreenTest, EachRowRunsItsAction) {
    const struct {
        int32_t row;
        const char* call;
    } cases[] = {
        {0, "actions.searchAddress()\n"},    {1, "actions.reportCurrentPosition()\n"},
        {2, "actions.openAddressEntry()\n"}, {3, "actions.openScreenByMode()\n"},
        {4, "actions.openAddressBook()\n"},  {5, "actions.openInbox()\n"},
        {6, "actions.openScreen8()\n"},
    };
    MenuFixture f;
    // Mode 3 lists all seven rows, so one menu serves the whole table.
    f.settings.layoutMode = 3;
    NavigationMenuScreen& menu = f.make();
    menu.show();
    for (const auto& c : cases) {
        f.core.calls.clear();
        (void)menu.focusItemById(c.row, false);
        // Selection acts on the focused item, hence the focus call before it. The log was emptied
        // for this row, so the comparison also rules out a second action.
        menu.onSelect(1, 0);
        EXPECT_EQ(f.core.callText(), c.call) << c.row;
    }
}

TEST(NavigationMenuScreenTest, CommandsAreKnownByIdentityWithOrWithoutTheSharedCommand) {
    for (const bool shared : {false, true}) {
        MenuFixture f;
        f.settings.sharedConfirm = shared;
        NavigationMenuScreen& menu = f.make();
        menu.show();
        // The shared command takes index 0 when it is on and moves the screen's own three up by
        // one: they are at 0 to 2 without it and at 1 to 3 with it.
        const int32_t first = shared ? 1 : 0;
        // The exit command goes to the right-hand soft key, outside the table.
        ASSERT_EQ(menu.commandCount(), first + 3) << shared;
        EXPECT_EQ(menu.negativeCommand(), menu.exitCommand());
        if (shared) {
            EXPECT_EQ(menu.commandAt(0), f.canvas.command(SysCanvas::kOk));
        }
        EXPECT_EQ(menu.commandAt(first), menu.positionInfoCommand()) << shared;
        EXPECT_EQ(FakeCore::quoted(menu.commandAt(first)->label()), "\"Position\"");
        EXPECT_EQ(menu.commandAt(first)->type(), Command::kOtherSoftKey);
        EXPECT_EQ(menu.exitCommand()->type(), Command::kRightSoftKey);
        f.core.calls.clear();
        // Sends the three commands in table order, then the exit command, so one text checks both
        // the actions and their order.
        for (int32_t i = first; i < first + 3; ++i) {
            menu.onCommand(menu.commandAt(i));
        }
        menu.onCommand(menu.negativeCommand());
        EXPECT_EQ(f.core.callText(),
                  "openPositionInfo(0)\nopenScreen(7,0)\nopenScreen(1,0)\nexitApplication(1)\n")
            << shared;
    }
}

TEST(NavigationMenuScreenTest, TheExitCommandIsMadeOnceOverTwoShows) {
    MenuFixture f;
    NavigationMenuScreen& menu = f.make();
    // The exit command is made by show() and not by init(), so it is still null here. The second
    // show() must find the same object and leave the table at three commands.
    EXPECT_EQ(menu.exitCommand(), nullptr);
    menu.show();
    Command* exit = menu.exitCommand();
    ASSERT_NE(exit, nullptr);
    menu.show();
    EXPECT_EQ(menu.exitCommand(), exit);
    EXPECT_EQ(menu.negativeCommand(), exit);
    EXPECT_EQ(menu.commandCount(), 3);
}

TEST(NavigationMenuScreenTest, BackOnTheMenuAsksToEndTheProgram) {
    MenuFixture f;
    NavigationMenuScreen& menu = f.make();
    menu.show();
    f.core.calls.clear();
    menu.goBack();
    EXPECT_EQ(f.core.callText(), "exitApplication(1)\n");
}

TEST(NavigationMenuScreenTest, TheBackKeyEndsTheProgramOnItsRelease) {
    MenuFixture f;
    NavigationMenuScreen& menu = f.make();
    menu.show();
    f.core.calls.clear();
    menu.keyPressed(SysCanvas::kKeyBack);
    // A different key pressed and released while back is held must neither end the program nor
    // cancel the pending back release.
    menu.keyPressed('1');
    menu.keyReleased('1');
    EXPECT_EQ(f.core.callText(), "");
    menu.keyReleased(SysCanvas::kKeyBack);
    EXPECT_EQ(f.core.callText(), "exitApplication(1)\n");
}

TEST(NavigationMenuScreenTest, TheTitleIsTheApplicationNameCentred) {
    MenuFixture f;
    NavigationMenuScreen& menu = f.make();
    // Read without a show(), so the title has to be set by the time init() returns.
    EXPECT_EQ(FakeCore::quoted(menu.title()), "\"KelvorNav\"");
    EXPECT_EQ(menu.titleAlignment(), UiComponent::kAlignCentre);
}

TEST(NavigationMenuScreenTest, PictureOfTheMenuInModeThree) {
    MenuFixture f;
    f.settings.layoutMode = 3;
    NavigationMenuScreen& menu = f.make();
    menu.show();
    RecordingGraphics& g = *f.core.services.backBuffer;
    menu.paint(g);
    std::vector<std::string> labels;
    for (const std::string& text : drawnTexts(g)) {
        // A drawn text is followed by "@" and further details; only the part before it is the
        // label.
        labels.push_back(text.substr(0, text.find('@')));
    }
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Plan a route"), labels.end());
    EXPECT_TRUE(g.writePngIfAsked("navigation_menu"));
}

}  // namespace
}  // namespace kelvor::screentest
