// What a server-driven page does while it is shown: its menu commands and when each is
// enabled, the option list of a select, picking a place for a location item, its time-out
// and the back key.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cdeck/CdeckScreen.h"
#include "foundation/StoredLocation.h"
#include "tests/cdeck/CdeckScreenFixture.h"
#include "ui/CdeckAction.h"

namespace kelvor::cdecktest {
namespace {

// Loads page documents, shows them and drives them through the calls that keys and menu choices
// lead to. Most results are compared as short texts: the commands on display, a digit per menu
// command for its enabled state, and the visible rows. Actions that leave the page are seen in the
// calls FakeCore records. That record keeps growing, so a test clears it before the step it wants
// to observe.
class CdeckInteractionTest : public CdeckScreenFixture {
protected:
    Command* back() { return canvas.command(SysCanvas::kBack); }

    // The commands the screen shows, by label, "<back>" for the canvas' back command.
    std::string shown(const CdeckScreen& screen) {
        // Ordinary commands end in "|" and the negative one in "!", so "Open|<back>!" is one
        // command plus the back command. The back command is recognised by its address, not its
        // label.
        std::string out;
        for (int32_t i = 0; i < screen.commandCount(); ++i) {
            Command* command = screen.commandAt(i);
            out += command == back() ? std::string("<back>") : utf8(command->label());
            out += "|";
        }
        // A screen may have no negative command; the text then has no "!" part.
        if (screen.negativeCommand() != nullptr) {
            out += screen.negativeCommand() == back() ? std::string("<back>")
                                                      : utf8(screen.negativeCommand()->label());
            out += "!";
        }
        return out;
    }

    std::string enabled(const CdeckScreen& screen) {
        // One digit per command in document order. Each command must exist: one without a label is
        // null and would be dereferenced here, so this is for pages that label them all.
        std::string out;
        for (int32_t i = 0; i < screen.menuCommandCount(); ++i) {
            out += screen.menuCommand(i)->isEnabled() ? "1" : "0";
        }
        return out;
    }

    // The phone number goes into storedText7. An empty one counts as no phone, which the second
    // stored case below relies on.
    SharedRef<Location> storedPlace(const char* phone) {
        auto place = std::make_unique<StoredLocation>(core.richLocationContext());
        place->kind = Location::kKindStored;
        place->storedText7 = String(phone);
        return SharedRef<Location>(std::move(place));
    }

    // The cast relies on richPlace making a RichLocation. The field is added before the place is
    // handed to an item.
    SharedRef<Location> urlPlace() {
        SharedRef<Location> place = richPlace("Site", 3);
        (void)static_cast<RichLocation*>(place.get())->fields.put(String("url"), String("x.org"));
        return place;
    }
};

TEST_F(CdeckInteractionTest, CommandsAreEnabledByTheirActionAndThePlaceAtHand) {
    // Nine commands, so nine digits in each expected text, from "none" on the left to "load" on
    // the right. "none" has a label but no action: it exists, yet stays disabled.
    CdeckScreen* screen = load("enabling", R"(
        <items><item id="row"><text>Row</text></item></items>
        <menucommands>
          <command label="none"/>
          <command label="details"><action type="6"/></command>
          <command label="page"><action type="6" parameter="p"/></command>
          <command label="route"><action type="7"/></command>
          <command label="phone"><action type="12"/></command>
          <command label="sms"><action type="13"/></command>
          <command label="url"><action type="15"/></command>
          <command label="link"><action type="15" parameter="u"/></command>
          <command label="load"><action type="0" parameter="p"/></command>
        </menucommands>)");
    ASSERT_NE(screen, nullptr);
    pushAndShow(*screen);
    CdeckItem* row = screen->headItem();
    struct Case {
        const char* name;
        SharedRef<Location> place;
        bool sms;
        const char* enabled;
    };
    // In "010000011" only "details", "link" and "load" are on, the ones that work without a place.
    // A stored place adds "route" and "sms", and "phone" if it has a number. A rich place adds
    // "page", "route" and "sms", and "url" if it has one. In the last case "sms" goes off again
    // because the core has no location messages.
    const Case cases[] = {
        {"no place", {}, true, "010000011"},
        {"a stored place with a phone", storedPlace("555"), true, "010111011"},
        {"a stored place without a phone", storedPlace(""), true, "010101011"},
        {"a rich place with a url", urlPlace(), true, "011101111"},
        {"a rich place without a url", richPlace("Plain", 2), true, "011101011"},
        {"no location messages", richPlace("Plain", 2), false, "011100011"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Both inputs are set in each round, as the setting and the row's place outlast the round
        // before.
        core.placeData.sms = test.sms;
        row->setLocation(test.place);
        // The states are recomputed on request, so this has to follow the changes above.
        screen->updateCommandStates();
        EXPECT_EQ(enabled(*screen), test.enabled);
    }
    // A focus move updates them too.
    row->setLocation({});
    screen->onFocusMoved();
    EXPECT_EQ(enabled(*screen), "010000011");
}

TEST_F(CdeckInteractionTest, MenuCommandsWithoutLabelsLeaveOnlyTheBackCommand) {
    CdeckScreen* screen = load("unlabelled", R"(<menucommands><command/>
        <command><action type="4"/></command></menucommands>)");
    ASSERT_NE(screen, nullptr);
    pushAndShow(*screen);
    EXPECT_EQ(shown(*screen), "<back>!");
    // Commands without a label keep their index but are null, whether they have an action or not.
    // Code that walks the menu by index has to allow for that.
    EXPECT_EQ(screen->menuCommand(0), nullptr);
    EXPECT_EQ(screen->menuCommand(1), nullptr);
}

TEST_F(CdeckInteractionTest, AGoingBackCommandIsShownAsTheBackCommand) {
    // A select's option list opened and closed, then the screen goes with the fixture: it
    // frees its own command once and never the canvas' back command.
    CdeckScreen* screen = load("goingback", R"(
        <items><item type="select" id="s"><selectoption id="a"><text>A</text></selectoption>
          </item></items>
        <menucommands><command label="Open"><action type="5"/></command>
          <command label="Leave" isrightside="true"><action type="1"/></command>
          <command label="Away"><action type="1"/></command>
        </menucommands>)");
    ASSERT_NE(screen, nullptr);
    pushAndShow(*screen);
    // Both commands with action type 1 are gone from the list, the right-hand one and the ordinary
    // one; the single back command stands for them.
    EXPECT_EQ(shown(*screen), "Open|<back>!");
    screen->openChoiceList(screen->headItem());
    // While the option list is open its own command replaces the page's menu, and closing the list
    // has to bring "Open" back.
    EXPECT_EQ(shown(*screen), "Select|<back>!");
    // Null closes the list without choosing an option.
    screen->closeChoiceList(nullptr);
    EXPECT_EQ(shown(*screen), "Open|<back>!");
    // The page's own command is still there under its document index, although the canvas' command
    // is shown in its place.
    ASSERT_NE(screen->menuCommand(1), nullptr);
    EXPECT_EQ(utf8(screen->menuCommand(1)->label()), "Leave");
    // Choosing the back command leaves the page.
    core.calls.clear();
    screen->dispatchCommand(back());
    EXPECT_NE(core.callText().find("goBack(1)"), std::string::npos) << core.callText();
}

TEST_F(CdeckInteractionTest, ALongMenuKeepsEveryCommandInItsOrder) {
    std::string body = "<menucommands>";
    // Type 4 is not the going-back action, so none of the 130 is folded into the back command and
    // both counts below must be exactly 130.
    for (int32_t i = 0; i < 130; ++i) {
        body += "<command label=\"c" + std::to_string(i) + "\"><action type=\"4\"/></command>";
    }
    body += "</menucommands>";
    CdeckScreen* screen = load("long", body);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->menuCommandCount(), 130);
    ASSERT_EQ(screen->commandCount(), 130);
    for (int32_t i = 0; i < 130; ++i) {
        EXPECT_EQ(utf8(screen->commandAt(i)->label()), "c" + std::to_string(i));
    }
}

TEST_F(CdeckInteractionTest, ASelectsOptionsAreChosenInTheirOwnList) {
    // Options nest three deep, "Berries" over "Rasp" over "Red", and the default "b" is an option
    // that has options of its own.
    CdeckScreen* screen = load("options", R"(<items>
        <item type="select" id="s" default="b"><text>Kind</text>
          <selectoption id="a"><text>Apples</text></selectoption>
          <selectoption id="b"><text>Berries</text>
            <selectoption id="b1"><text>Straw</text></selectoption>
            <selectoption id="b2"><text>Rasp</text>
              <selectoption id="b21"><text>Red</text></selectoption></selectoption>
          </selectoption></item>
        <item id="after"><text>After</text></item></items>)");
    ASSERT_NE(screen, nullptr);
    pushAndShow(*screen);
    EXPECT_EQ(rows(*screen), "17 Berries|1 After|");
    CdeckItem* select = screen->headItem();
    screen->onItemActivated(select, 0);
    EXPECT_EQ(rows(*screen), "17 Apples|17 Berries|");
    // The list opens on the current choice, the second option, and not on its first row.
    EXPECT_EQ(screen->focusedItem(), select->childAt(1));
    // Back keeps the earlier choice.
    screen->goBack();
    EXPECT_EQ(rows(*screen), "17 Berries|1 After|");
    EXPECT_EQ(screen->openSelect(), nullptr);
    // Down two levels of options, then back one level at a time.
    screen->onItemActivated(select, 0);
    // An option that has options of its own opens them when activated and is not chosen.
    screen->onItemActivated(select->childAt(1), 0);
    EXPECT_EQ(rows(*screen), "17 Straw|17 Rasp|");
    // childAt counts options from zero at each level, so this is "Rasp" under "Berries".
    screen->onItemActivated(select->childAt(1)->childAt(1), 0);
    EXPECT_EQ(rows(*screen), "17 Red|");
    screen->focusItem(screen->headItem(), false);
    screen->goBack();
    // One goBack climbs one level, from "Red" to the level of "Straw" and "Rasp"; the next one
    // reaches the top list.
    EXPECT_EQ(rows(*screen), "17 Straw|17 Rasp|");
    screen->focusItem(screen->headItem(), false);
    screen->goBack();
    EXPECT_EQ(rows(*screen), "17 Apples|17 Berries|");
    // Choosing an option copies its label into the select and closes the list.
    screen->onItemActivated(select->childAt(0), 0);
    EXPECT_EQ(rows(*screen), "17 Apples|1 After|");
    // The choice is a pointer to the option inside the select, not a copy of it.
    EXPECT_EQ(select->chosen, select->childAt(0));
    EXPECT_EQ(screen->focusedItem(), select);
    // The three goBack calls above were spent inside the option list, so none of them may reach
    // the core and leave the page.
    EXPECT_EQ(core.callText().find("goBack"), std::string::npos) << core.callText();
}

TEST_F(CdeckInteractionTest, APickedPlaceCompletesTheLocationItemOnTheNextShow) {
    const char* body = R"(<items>
        <item type="locationitem" id="around">
          <nogpsfixtext>Choose</nogpsfixtext><wheretoscreentitle>Around</wheretoscreentitle>
        </item>
        <item type="locationitem" id="go"><nogpsfixtext>Go to</nogpsfixtext>
          <action type="11"/></item></items>)";
    CdeckScreen* screen = load("pick", body);
    ASSERT_NE(screen, nullptr);
    core.shown.push_back(screen);
    pushAndShow(*screen);
    // With no place to show, each location item has its "nogpsfixtext" as its label.
    EXPECT_EQ(rows(*screen), "19 Choose|19 Go to|");
    // Without an action the item shows the place and takes the focus.
    screen->onItemActivated(screen->headItem(), 0);
    // The pending item is held as its index on the page, 0 for the first; kNoItem means that no
    // pick is open.
    EXPECT_EQ(screen->pendingLocationItem(), 0);
    EXPECT_EQ(utf8(controller->searchLevelTitle()), "Around");
    EXPECT_EQ(controller->returnScreenId(), screen->screenId());
    SharedRef<Location> park = richPlace("Park", 4);
    (void)controller->deliverPlace(park);
    EXPECT_EQ(screen->pendingLocationItem(), CdeckScreen::kNoItem);
    EXPECT_EQ(rows(*screen), "19 Park|19 Go to|");
    // The item holds the very object that was delivered, not a copy.
    EXPECT_EQ(screen->headItem()->location().get(), park.get());
    EXPECT_EQ(screen->focusedItem(), screen->headItem());
    // The delivered place is used up by the show, so a later show can't apply it a second time.
    EXPECT_FALSE(controller->chosenLocation());
    // With an action the place goes to it at once.
    core.calls.clear();
    screen->onItemActivated(screen->headItem()->next, 0);
    (void)controller->deliverPlace(richPlace("Pier", 5));
    // The item still takes the place's name, even though its action is what the pick was for.
    EXPECT_EQ(utf8(String(screen->headItem()->next->getLabel())), "Pier");
    EXPECT_NE(core.callText().find("navigateTo("), std::string::npos) << core.callText();
    // A show without a pending pick changes nothing.
    screen->show();
    EXPECT_EQ(rows(*screen), "19 Park|19 Pier|");
}

TEST_F(CdeckInteractionTest, TheTimeOutGoesBackUnlessTheScreenIsHiddenFirst) {
    CdeckScreen* timed = load("timed", "<timeout>5000</timeout>");
    // A time-out of zero means none: the timer is not even armed when the page is shown.
    CdeckScreen* never = load("never", "<timeout>0</timeout>");
    ASSERT_NE(timed, nullptr);
    ASSERT_NE(never, nullptr);
    // Time moves in steps of 100 ms with a scheduler pass after each, because the timer does its
    // work in a pass. A length that is no multiple of 100 is rounded up.
    auto runFor = [this](uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 100) {
            core.services.advance(100);
            (void)core.scheduler().runPass();
        }
    };
    pushAndShow(*never);
    EXPECT_FALSE(never->timerArmed());
    pushAndShow(*timed);
    EXPECT_TRUE(timed->timerArmed());
    core.calls.clear();
    // 4900 ms is still short of the 5000 ms time-out; the 200 ms that follow bring the total to
    // 5100 and past it.
    runFor(4900);
    EXPECT_EQ(core.callText().find("goBack"), std::string::npos);
    runFor(200);
    EXPECT_NE(core.callText().find("goBack(1)"), std::string::npos) << core.callText();
    // Hidden before it fires: nothing.
    pushAndShow(*timed);
    timed->hide();
    EXPECT_FALSE(timed->timerArmed());
    core.calls.clear();
    // Longer than the whole time-out, so a timer that had survived the hide would have fired by
    // now.
    runFor(6000);
    EXPECT_EQ(core.callText().find("goBack"), std::string::npos) << core.callText();
    // Popped while armed, even from below the top: no timer stays.
    pushAndShow(*timed);
    // Called directly with no hide before it, so onPopped has to stop the timer by itself.
    timed->onPopped();
    EXPECT_FALSE(timed->timerArmed());
}

}  // namespace
}  // namespace kelvor::cdecktest
