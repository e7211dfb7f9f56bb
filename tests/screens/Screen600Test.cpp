/*
 * Drives the menu that offers sources for a place, together with the real address search handler,
 * and judges each row by the core calls it leaves behind. A rig connects screen, handler and core;
 * a test sets server data, builds the rows, then starts the search for a requester and shows the
 * screen. The rows and their order exist once the screen is initialised, while title, first line,
 * enabled rows and focus follow the requester at refresh and show. Server data therefore has to be
 * set before build(), and the requester's fields before start(). The last test reads the English
 * text pack instead.
 */
#include "screens/Screen600.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/HomeHandler.h"
#include "core/api/PlaceRequester.h"
#include "foundation/AppLocation.h"
#include "foundation/LocationContext.h"
#include "foundation/PositionSource.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "places/AddressBookHandler.h"
#include "places/AddressSearchHandler.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/RecordingGraphics.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

namespace kelvor::screentest {
namespace {

// Plays the level that asks for a place. Its answers are plain fields, so a test can change them
// between two shows, and the values handed back are kept as "first,second" strings, for example
// "0,0".
class Requester final : public PlaceRequester {
public:
    int32_t requestCode() override { return code; }
    void takeValues(int32_t first, int32_t second) override {
        values.push_back(std::to_string(first) + "," + std::to_string(second));
    }
    void menuText(String& out, int32_t flag) override {
        (void)flag;
        out = line;
    }
    String menuTitle(int32_t, int32_t) override { return title; }

    // With 3 the current position is not offered as a source; a test sets 8 to have it enabled.
    int32_t code = 3;
    String line = String(u"");
    String title = String("To");
    std::vector<std::string> values;
};

class Places final : public LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>& out, int32_t, int32_t) override { out.reset(); }
};

class NoStoredPosition final : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

// Reports itself available but never delivers a fix: fixCount() stays 0 and getFix() leaves its
// argument untouched.
class Source final : public PositionSource {
public:
    void start() override {}
    void stop() override {}
    bool isAvailable() const override { return true; }
    uint32_t getFix(GpsFix&) override { return 0; }
    uint32_t fixCount() override { return 0; }
    int32_t sourceKind() const override { return kKindSerial; }
};

std::string utf8(const StringRep& text) {
    // The converted bytes stay owned by this local until the returned string has copied them. An
    // empty result becomes "(null)", because building a std::string from a null pointer is
    // undefined.
    const auto bytes = String(text).toMultiByte();
    return bytes ? bytes.get() : "(null)";
}

// The destination menu over the real address search, made the way the search makes it.
struct MenuRig : ScreenFixture {
    static constexpr const char* kTexts =
        "376\tSelect\n377\tBack\n486\tAddress book\n487\tContact\n493\tEnter an address\n"
        "495\tRecent places\n496\tMy position\n525\tInbox\n526\tMy position\n"
        "543\tPoints of interest\n548\tCall for an address\n";

    // The session, handler and screen are hooked into the core before handler.init() runs. The
    // recorded calls are dropped last, so a test sees only those it causes itself.
    MenuRig() {
        (void)core.setTexts(kTexts);
        session.positionSource = std::make_unique<Source>();
        core.navigation = &session;
        core.handlers[AddressSearchHandler::kHandlerId] = &handler;
        core.components[Screen600::kScreenId] = &screen;
        handler.init();
        core.calls.clear();
    }
    // Kept apart from the constructor so that a test can first set the parameters and flags that
    // decide where row 4 goes.
    void build() {
        screen.init();
        core.calls.clear();
    }
    // The search started for the requester: the menu pushed and shown.
    void start() {
        // Makes the requester the current level at depth 0; a level pushed afterwards sits at
        // depth 1.
        handler.start(&requester);
        screen.refresh();
        screen.show();
        core.calls.clear();
    }
    // Follows the item links from the head, so the ids come out in list order, which is what the
    // row 4 cases compare.
    std::vector<int32_t> rowIds() const {
        std::vector<int32_t> ids;
        for (const CdeckItem* item = screen.headItem(); item != nullptr; item = item->next) {
            ids.push_back(item->itemId);
        }
        return ids;
    }
    // Same walk as rowIds(), but disabled rows are skipped. A row can be in the list and still be
    // missing here.
    std::vector<int32_t> enabledRows() const {
        std::vector<int32_t> ids;
        for (const CdeckItem* item = screen.headItem(); item != nullptr; item = item->next) {
            if (!item->isDisabled()) {
                ids.push_back(item->itemId);
            }
        }
        return ids;
    }

    Places places;
    NoStoredPosition noStored;
    // Members are initialised in the order they are declared, so places and noStored must stay
    // above the session that is given them, and handler above screen.
    NavSession session{core.services, places, noStored};
    AddressSearchHandler handler{core, AddressSearchHandler::kHandlerId};
    Requester requester;
    Screen600 screen{core, handler};
};

// A service number puts row 4 first and wins over the other two flags. Without it, address
// messages put the row between 3 and 5 if there is a sender, or at the end if there is none. A
// sender alone adds no row.
TEST(Screen600, RowFourTakesOneOfThreePlacesOrNone) {
    const struct {
        bool serviceNumber;  // server parameter 20
        bool addressSms;
        bool sender;  // server parameter 5
        std::vector<int32_t> rows;
    } cases[] = {
        {false, false, false, {0, 1, 2, 3, 5, 6, 7, 8}},
        {false, false, true, {0, 1, 2, 3, 5, 6, 7, 8}},
        {true, false, false, {4, 0, 1, 2, 3, 5, 6, 7, 8}},
        {false, true, true, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {false, true, false, {0, 1, 2, 3, 5, 6, 7, 8, 4}},
        {true, true, true, {4, 0, 1, 2, 3, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.serviceNumber << c.addressSms << c.sender);
        MenuRig f;
        if (c.serviceNumber) {
            f.core.placeData.params[20] = String("0800 100 200");
        }
        if (c.sender) {
            f.core.placeData.params[5] = String("+33 6 00 00 00 00");
        }
        f.core.placeData.addressSms = c.addressSms;
        f.build();
        EXPECT_EQ(f.rowIds(), c.rows);
    }
}

// In the first case rows 0 and 1 are disabled, as there is neither text nor current position, so
// the focus falls on 2. In the second both are enabled, yet the focus skips the text row and
// starts on 1. Row 4 is absent from both because no server data is set.
TEST(Screen600, ShowTakesTitleTextAndSourcesFromTheLevel) {
    const struct {
        int32_t code;
        const char* line;
        std::vector<int32_t> enabled;
        int32_t focus;
    } cases[] = {
        // A destination: no current position; the first source is address entry.
        {3, "", {2, 3, 5, 6, 7, 8}, 2},
        // A start point: the current position too, and the level's text above the sources.
        {8, "Start of the drive", {0, 1, 2, 3, 5, 6, 7, 8}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        MenuRig f;
        f.requester.code = c.code;
        f.requester.line = String(c.line);
        f.requester.title = String("Destination");
        f.build();
        f.start();
        EXPECT_EQ(utf8(f.screen.title()), "Destination");
        EXPECT_EQ(f.enabledRows(), c.enabled);
        ASSERT_NE(f.screen.focusedItem(), nullptr);
        EXPECT_EQ(f.screen.focusedItem()->itemId, c.focus);
        EXPECT_EQ(utf8(f.screen.row(Screen600::kRowPosition)->getLabel()), "My position");
        if (*c.line != 0) {
            EXPECT_EQ(utf8(f.screen.row(Screen600::kRowText)->getLabel()), c.line);
            EXPECT_TRUE(f.screen.row(Screen600::kRowText)->isFocusable());
        }
    }
}

// A level without a title of its own (the menu's "Plan route", whose level only gives the
// first line) would leave the title bar blank: the menu names the program instead.
TEST(Screen600, ALevelWithoutATitleLeavesTheProgramsName) {
    // Null and empty are different states of a String, so both are tried; either must give the
    // program's name.
    for (const String& title : {String(), String(u""), String("To")}) {
        MenuRig f;
        f.requester.title = title;
        f.build();
        f.start();
        const std::string expected = title.isNull() || title.length() == 0 ? "KelvorNav" : "To";
        EXPECT_EQ(utf8(f.screen.title()), expected);
        RecordingGraphics g(240, 320);
        f.screen.paint(g);
        // The quotes are part of the search, so "To" has to be drawn as a text of its own and
        // cannot match inside a longer one.
        EXPECT_NE(g.logText().find("\"" + expected + "\""), std::string::npos) << g.logText();
    }
}

TEST(Screen600, SourcesRunTheirCommandsOfTheAddressSearch) {
    const struct {
        int32_t row;
        // Looked up as a substring of the recorded calls, so an entry ending at the bracket leaves
        // the arguments open.
        const char* call;  // the core call the handler's command makes
        bool fromMenu;
    } cases[] = {
        {Screen600::kRowPosition, "getCurrentFixQuiet(15,0)", false},
        {Screen600::kRowAddress, "openScreen(601,0)", false},
        {Screen600::kRowContent, "openCdeckContent(", false},
        {Screen600::kRowRecent, "602", true},
        {Screen600::kRowAddressBook, "openAddressBook(", false},
        {Screen600::kRowInbox, "openInbox(", false},
        {Screen600::kRowContact, "navigateToContact(0)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        MenuRig f;
        f.build();
        f.start();
        // The row is activated directly, without passing through focus. The position row thus runs
        // its command even though code 3 leaves it disabled.
        f.screen.onItemActivated(f.screen.row(c.row), 0);
        const std::string calls = f.takeCalls();
        EXPECT_NE(calls.find(c.call), std::string::npos) << calls;
        EXPECT_EQ(f.handler.resultsFromMenu(), c.fromMenu);
    }
}

TEST(Screen600, SelectRunsTheFocusedRowAndNothingElseIsTheMenus) {
    MenuRig f;
    f.requester.code = 8;
    f.requester.line = String("Start of the drive");
    f.build();
    f.start();
    // The text row can take the focus but has no command, so select on it must leave the call log
    // empty.
    f.screen.focusItemById(Screen600::kRowText, false);
    f.screen.dispatchCommand(f.screen.ownCommand());
    EXPECT_EQ(f.takeCalls(), "");
    // The list's page command is not handled here.
    CdeckItem* focus = f.screen.focusedItem();
    f.screen.dispatchCommand(f.canvas.command(SysCanvas::kNextPage));
    EXPECT_EQ(f.screen.focusedItem(), focus);
    EXPECT_EQ(f.takeCalls(), "");
    f.screen.focusItemById(Screen600::kRowContact, false);
    f.screen.dispatchCommand(f.screen.ownCommand());
    EXPECT_EQ(f.takeCalls(), "navigateToContact(0)\n");
}

TEST(Screen600, RowFourCallsTheServiceNumberOrAsksAboutAddressMessages) {
    {
        MenuRig f;
        f.core.placeData.params[20] = String("0800 100 200");
        f.build();
        f.start();
        f.screen.onItemActivated(f.screen.row(Screen600::kRowService), 0);
        ASSERT_EQ(f.core.device.numbersCalled.size(), 1u);
        // The spaces are removed before dialling: "0800 100 200" is called as "0800100200".
        EXPECT_EQ(utf8(f.core.device.numbersCalled[0]), "0800100200");
    }
    {
        MenuRig f;
        f.core.placeData.addressSms = true;
        f.core.placeData.params[20] = String("0800 100 200");
        f.build();
        f.start();
        // With address messages on, the same row asks first: nothing is dialled although a service
        // number is set, and the handler holds the open question as its pending choice.
        f.screen.onItemActivated(f.screen.row(Screen600::kRowService), 0);
        EXPECT_TRUE(f.core.device.numbersCalled.empty());
        EXPECT_EQ(f.handler.pendingChoice(), AddressSearchHandler::kChoiceCallSender);
    }
}

TEST(Screen600, LeavingTheMenuEndsTheLevelAndBackHandsItTwoEmptyValues) {
    MenuRig f;
    f.build();
    f.start();
    Requester second;
    f.handler.pushLevel(&second);
    ASSERT_EQ(f.handler.depth(), 1);
    f.screen.goBack();
    // The values go to the level on top, here the second requester, not to the one that started
    // the search.
    EXPECT_EQ(second.values, std::vector<std::string>{"0,0"});
    EXPECT_EQ(f.takeCalls(), "goBack(1)\n");
    // The test delivers the pop itself. It is what ends the level and makes the first requester
    // current again.
    f.screen.onPopped();
    EXPECT_EQ(f.handler.depth(), 0);
    EXPECT_EQ(f.handler.currentLevel(), &f.requester);
}

TEST(Screen600, ThePictureShowsTheSources) {
    MenuRig f;
    // Gives image ids 0 to 59 a picture of 16 by 16, so rows asking for one of them are painted
    // with it.
    for (int32_t id = 0; id < 60; ++id) {
        f.core.images[id] = SharedRef<Image>(std::make_unique<FakeImage>(16, 16));
    }
    f.requester.code = 8;
    f.requester.line = String("Start of the drive");
    f.requester.title = String("Destination");
    f.build();
    f.start();
    RecordingGraphics g(240, 320);
    f.screen.paint(g);
    const std::string drawn = g.logText();
    for (const char* shown : {"\"Destination\"", "\"Start of the drive\"", "\"My position\"",
                              "\"Enter an address\"", "\"Recent places\""}) {
        EXPECT_NE(drawn.find(shown), std::string::npos) << shown;
    }
    EXPECT_TRUE(g.writePngIfAsked("destination_menu"));
}

TEST(Screen600, ALevelWithoutTextShowsNoneLeftByAnEarlierLevel) {
    MenuRig f;
    for (int32_t id = 0; id < 60; ++id) {
        f.core.images[id] = SharedRef<Image>(std::make_unique<FakeImage>(16, 16));
    }
    f.requester.line = String("Choose the destination.");
    f.build();
    f.start();
    ASSERT_EQ(utf8(f.screen.row(Screen600::kRowText)->getLabel()), "Choose the destination.");
    // The next level (the route plan's destination row) has no text.
    f.requester.line = String(u"");
    f.screen.refresh();
    f.screen.show();
    EXPECT_EQ(utf8(f.screen.row(Screen600::kRowText)->getLabel()), "");
    EXPECT_TRUE(f.screen.row(Screen600::kRowText)->isDisabled());
    EXPECT_EQ(f.screen.focusedItem()->itemId, Screen600::kRowAddress);
    RecordingGraphics g(240, 320);
    f.screen.paint(g);
    EXPECT_EQ(g.logText().find("Choose the destination."), std::string::npos) << g.logText();
    // A level with text again shows it.
    f.requester.line = String("Start of the drive");
    f.screen.refresh();
    f.screen.show();
    EXPECT_EQ(utf8(f.screen.row(Screen600::kRowText)->getLabel()), "Start of the drive");
    EXPECT_FALSE(f.screen.row(Screen600::kRowText)->isDisabled());
}

TEST(Screen600, TheProgramsEnglishLevelsSayWhatIsChosen) {
    // The menu's first line and title come from the level that asks for a place: they name
    // what the place is for, above a list of its sources (which may have no position).
    std::ifstream in(KELVOR_RUNTIME_ROOT "/res/text_en.bin", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened gives an empty pack.
    const std::vector<uint8_t> pack((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    TextTable texts;
    ASSERT_EQ(texts.load(pack.data(), static_cast<int32_t>(pack.size())), TextTable::kOk);
    const struct {
        int32_t id;
        const char* words;
    } cases[] = {
        {HomeHandler::kTextCommandWaits, "Choose the destination."},
        {AddressBookHandler::kTextMenuTitle, "Place of the entry"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8(texts.getText(c.id)), c.words) << c.id;
    }
}

}  // namespace
}  // namespace kelvor::screentest
