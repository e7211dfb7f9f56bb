// Screen 601 over the real handler 601: its rows by configuration and country, enabling and
// mode commands, the notice strip, the search button, what a show fills in, its commands and
// what leaving stores in the text history.
#include "tests/places/AddressScreenFixture.h"

#include "places/PlacesContext.h"
#include "platform/Font.h"
#include "tests/support/FixedWidthFont.h"
#include "tests/support/pack/PhoneFrame.h"
#include "ui/ListItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvor::placestest {
namespace {

using Entry = AddressEntryScreen;

// Checks the address entry screen against a handler, a text history and a fake core that records
// calls. A test sets the configuration, country or entry mode and shows the screen, because show()
// is where the handler's state reaches rows, commands and title. Texts go in after that, since a
// fresh show clears the city, streets and postal code. The outcome is read from the rows, the
// handler's pending request, the recorded calls or the painted texts. The two phone tests build
// the fixture by hand for several screen sizes and look at where the texts land.
class AddressEntryScreenTest : public AddressScreenFixture {
protected:
    // The row has to exist: textItem() gives null for a postal code row that the configuration
    // leaves out.
    std::string typed(Entry& screen, int32_t id) { return utf8(screen.textItem(id)->getText()); }
    void type(Entry& screen, int32_t id, const char* text) {
        // Sets the row's text directly, with no key event or text box, so focus and commands stay
        // as they were.
        screen.textItem(id)->setLabel(String(text));
    }
    // The ids of the disabled rows in list order.
    static std::string disabled(const Entry& screen) {
        // The ids are single digits and are joined without a separator, so disabled rows 2, 3, 4
        // and 5 read as "2345".
        std::string out;
        for (const CdeckItem* item = screen.headItem(); item != nullptr; item = item->next) {
            if (item->isDisabled()) {
                out += std::to_string(item->itemId);
            }
        }
        return out;
    }
};

TEST_F(AddressEntryScreenTest, PostalCodeRowBySettingAndCountry) {
    struct Case {
        int32_t setting;
        const char* country;
        bool present;
        int32_t mode;
    };
    // Input mode 0 is expected for one pair only, the text setting with the United Kingdom. The
    // digits setting gives 1 for that country too, and the text setting gives 1 for Germany and
    // France.
    const Case cases[] = {
        {PlacesContext::kPostalCodeNone, "Germany", false, 0},
        {PlacesContext::kPostalCodeText, "United Kingdom", true, 0},
        {PlacesContext::kPostalCodeText, "Germany", true, 1},
        {PlacesContext::kPostalCodeText, "France", true, 1},
        {PlacesContext::kPostalCodeDigits, "United Kingdom", true, 1},
        {PlacesContext::kPostalCodeDigits, "France", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + " setting " + std::to_string(c.setting));
        // Setting and country are in place before the screen is made, and each case makes a new
        // one, so no row is left over from the case before.
        core.placeData.postalCode = c.setting;
        handler->selectCountry(String(c.country));
        auto screen = makeEntry();
        screen->show();
        std::string ids;
        for (const CdeckItem* item = screen->headItem(); item != nullptr; item = item->next) {
            ids += std::to_string(item->itemId);
        }
        // Without the postal code row the id 4 is missing from the list and the other rows keep
        // their ids, which is why "012356" has a gap.
        EXPECT_EQ(ids, c.present ? "0123456" : "012356");
        ASSERT_EQ(screen->textItem(Entry::kPostalCode) != nullptr, c.present);
        // The mode is read only where the row exists; in the first case the pointer is null.
        if (c.present) {
            EXPECT_EQ(screen->textItem(Entry::kPostalCode)->inputMode, c.mode);
        }
        EXPECT_EQ(label(screen->item(Entry::kCountry)), c.country);
        EXPECT_EQ(screen->textItem(Entry::kHouseNumber)->inputMode, 1);
        EXPECT_EQ(screen->textItem(Entry::kCity)->inputMode, 0);
    }
}

TEST_F(AddressEntryScreenTest, CaptionsNameTheRowsAndSingleCountryModeHasItsLabel) {
    auto screen = makeEntry();
    screen->show();
    std::string captions;
    for (const int32_t id : {1, 2, 3, 4, 5}) {
        // The bar after each caption keeps neighbours apart, so a word moved from one caption to
        // the next would show up in the comparison.
        captions += utf8(String(screen->textItem(id)->caption())) + "|";
    }
    EXPECT_EQ(captions, "City|Street|Cross street|Postal code|House number|");
    EXPECT_EQ(screen->textItem(Entry::kStreet)->historyField, 1);
    // The cross street shares history 1 with the street, so a name typed in either row is offered
    // in both.
    EXPECT_EQ(screen->textItem(Entry::kSecondStreet)->historyField, 1);
    EXPECT_EQ(screen->textItem(Entry::kPostalCode)->historyField, 3);
    EXPECT_EQ(screen->textItem(Entry::kHouseNumber)->historyField, 5);

    core.placeData.singleCountry = 1;
    // The same screen is shown again rather than made anew: the country label has to follow the
    // configuration on every show.
    screen->show();
    EXPECT_EQ(label(screen->item(Entry::kCountry)), "** Israel **");
}

TEST_F(AddressEntryScreenTest, AnEmptyTextRowIsAsHighAsATypedOne) {
    auto screen = makeEntry();
    screen->show();
    // The house number keeps its text over a show, so it is laid out by the entry's making.
    for (const int32_t id :
         {Entry::kCity, Entry::kStreet, Entry::kPostalCode, Entry::kHouseNumber}) {
        TextBoxItem* row = screen->textItem(id);
        // Measured before any text is put in, then compared with the height after "13", so a row
        // does not change height once it is filled.
        const int32_t empty = row->height(false);
        type(*screen, id, "13");
        EXPECT_EQ(empty, row->height(false)) << id;
        // The height has to exceed the insets above and below; otherwise two equally flat rows
        // would pass the comparison before it.
        EXPECT_GT(empty, 2 * row->insetY) << id;
    }
}

TEST_F(AddressEntryScreenTest, EnablingAndModeCommandsByCityOnlyEntryAndMode) {
    struct Case {
        bool cityOnly;
        int32_t mode;
        const char* disabled;
        bool streetMode;  // 413 offered
        bool placeMode;   // 414 offered
    };
    // Mode 0 disables the cross street (3) and mode 1 the house number (5), and each offers the
    // command that leads to the other. City-only entry disables rows 2 to 5 in both modes and
    // offers neither command.
    const Case cases[] = {
        {false, 0, "3", false, true},
        {false, 1, "5", true, false},
        {true, 0, "2345", false, false},
        {true, 1, "2345", false, false},
    };
    TestRequester level(13);
    handler->pushLevel(&level);
    // One screen serves all the cases, so each show also has to enable again what the case before
    // had disabled.
    auto screen = makeEntry();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cityOnly) + " mode " + std::to_string(c.mode));
        // The city-only bit is added to the default options, and a case without it sets the
        // defaults alone, which takes the bit away again.
        handler->setMenuOptions(AddressSearchHandler::kDefaultOptions |
                                (c.cityOnly ? AddressSearchHandler::kOptionCityOnly : 0));
        handler->setEntryMode(c.mode);
        screen->show();
        EXPECT_EQ(disabled(*screen), c.disabled);
        EXPECT_EQ(offers(*screen, screen->command(Entry::kCmdStreetMode)), c.streetMode);
        EXPECT_EQ(offers(*screen, screen->command(Entry::kCmdPlaceMode)), c.placeMode);
    }
    // A command shown again goes back to its place: after the back command, in text order.
    handler->setMenuOptions(AddressSearchHandler::kDefaultOptions);
    handler->setEntryMode(0);
    screen->show();
    EXPECT_EQ(offered(*screen), "Back|Search|History|Country|Place search|Clear");
}

TEST_F(AddressEntryScreenTest, NoticeStripFollowsTheFontHeightAndTheSearchButtonTheShape) {
    struct Case {
        int32_t dpi;
        int32_t fontHeight;
    };
    // Each font height comes with two dpi values and the same expected formula, so a notice that
    // scaled with the dpi instead of the font would fail.
    const Case cases[] = {{96, 10}, {192, 10}, {96, 20}, {192, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, font " + std::to_string(c.fontHeight));
        core.config.scale = c.dpi;
        // The font is replaced before either screen is made, so both tops are measured with the
        // same one.
        core.config.fonts[0] = std::make_unique<FixedWidthFont>(c.fontHeight);
        // Built directly and not through makeEntry(), this screen gives the content top without
        // the notice; the difference between the two tops is the strip's height.
        Entry plain(core, Entry::kScreenId, *handler);
        const int32_t before = plain.contentTop();
        auto screen = makeEntry();
        const int32_t lines = screen->notice().lineCount();
        EXPECT_GE(lines, 1);
        // The notice's lines, the pads of (h + 50) / 100 above and below, and one pixel.
        EXPECT_EQ(screen->contentTop() - before,
                  lines * c.fontHeight + 2 * ((c.fontHeight + 50) / 100) + 1);
        // The wrap width leaves 2 x ((h + 25) x 2 / 100) of the screen's width.
        EXPECT_LE(screen->notice().widestWidth(), kWidth - 2 * ((c.fontHeight + 25) * 2 / 100));
    }
}

TEST_F(AddressEntryScreenTest, SearchButtonIsAQuarterOfTheWidthOrHalfOnAWideScreen) {
    struct Case {
        int32_t width;
        int32_t height;
        int32_t button;
    };
    // 240 / 4 = 60 on the upright screen and 400 / 2 = 200 on the wide one.
    for (const Case& c : {Case{240, 320, 60}, Case{400, 180, 200}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Surface and canvas take the new size together, before the screen is made, so its layout
        // does not mix two sizes.
        core.services.setBackBuffer(c.width, c.height);
        canvas.setup(c.width, c.height);
        auto screen = makeEntry();
        screen->show();
        auto* button = static_cast<ListItem*>(screen->item(Entry::kSearch));
        EXPECT_EQ(label(button), "Search");
        EXPECT_EQ(button->width(), c.button);
        // Inset and button together fill the list's width, whatever that width is once the list
        // has taken its share of the screen.
        EXPECT_EQ(button->boxInset(), screen->listWidth(false) - c.button);
    }
}

TEST_F(AddressEntryScreenTest, ShowClearsTheTextsAndTakesTheNewestCityOfTheHistory) {
    auto screen = makeEntry();
    screen->show();
    // With no city stored yet there is nothing to take over, so the row stays empty.
    EXPECT_EQ(typed(*screen, Entry::kCity), "");
    EXPECT_EQ(utf8(screen->title()), "T162");
    EXPECT_EQ(screen->focusedItem(), screen->item(Entry::kCity));

    history.store(0, String("Oldtown"));
    // Stored after "Oldtown", so this is the newest entry and the one the next show has to pick.
    history.store(0, String("Kelby"));
    for (const int32_t id : {1, 2, 3, 4, 5}) {
        type(*screen, id, "typed");
    }
    screen->show();
    EXPECT_EQ(typed(*screen, Entry::kCity), "Kelby");
    // The house number (5) is left out, as it keeps its text over a show, and the city (1) was
    // filled from the history.
    for (const int32_t id : {2, 3, 4}) {
        EXPECT_EQ(typed(*screen, id), "") << id;
    }
}

TEST_F(AddressEntryScreenTest, AWholeAddressFillsTheRowsAndSelectsItsCountry) {
    // A city in the history would fill the row on a plain show; it is here to prove that the
    // address's own city goes first.
    history.store(0, String("Oldtown"));
    // Starts from another country, so the change to the United Kingdom can only come from the
    // address.
    handler->selectCountry(String("France"));
    searchWholeAddress();
    auto screen = makeEntry();
    screen->show();
    EXPECT_EQ(utf8(handler->selectedRegionCode()), "GB--");
    EXPECT_EQ(label(screen->item(Entry::kCountry)), "United Kingdom");
    // The title comes from the search here, in place of the "T162" that a plain show gives.
    EXPECT_EQ(utf8(screen->title()), "Home");
    EXPECT_EQ(typed(*screen, Entry::kCity), "Kelby");
    EXPECT_EQ(typed(*screen, Entry::kPostalCode), "KB1");
    EXPECT_EQ(typed(*screen, Entry::kStreet), "Mill Lane");
    EXPECT_EQ(typed(*screen, Entry::kHouseNumber), "7");
}

TEST_F(AddressEntryScreenTest, SearchReadsTheEnabledRows) {
    struct Case {
        int32_t postalSetting;
        int32_t mode;
        const char* street;
        const char* house;
        const char* second;
        const char* postal;
    };
    // The rows are all typed in each case and only the enabled ones may be sent: mode 0 drops the
    // cross street, mode 1 drops the house number, and without a postal code row that field stays
    // empty.
    const Case cases[] = {
        {PlacesContext::kPostalCodeText, 0, "Mill Lane", "7", "", "KB1"},
        {PlacesContext::kPostalCodeText, 1, "Mill Lane", "", "High Street", "KB1"},
        {PlacesContext::kPostalCodeNone, 0, "Mill Lane", "7", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.postalSetting) + " mode " + std::to_string(c.mode));
        core.placeData.postalCode = c.postalSetting;
        // The mode is set before the show, which is what enables and disables the rows the search
        // reads.
        handler->setEntryMode(c.mode);
        auto screen = makeEntry();
        screen->show();
        type(*screen, Entry::kCity, "Kelby");
        type(*screen, Entry::kStreet, "Mill Lane");
        type(*screen, Entry::kHouseNumber, "7");
        type(*screen, Entry::kSecondStreet, "High Street");
        // The row is missing in the last case, where textItem() gives null and there is nothing to
        // type into.
        if (screen->textItem(Entry::kPostalCode) != nullptr) {
            type(*screen, Entry::kPostalCode, "KB1");
        }
        screen->onCommand(screen->command(Entry::kCmdSearch));
        // Checked first, so that the record is not read when no search was started.
        ASSERT_FALSE(handler->pendingRequest().isEmpty());
        const AddressRecord& sent = record();
        EXPECT_EQ(utf8(sent.city), "Kelby");
        EXPECT_EQ(utf8(sent.street), c.street);
        EXPECT_EQ(utf8(sent.houseNumber), c.house);
        EXPECT_EQ(utf8(sent.secondStreet), c.second);
        EXPECT_EQ(utf8(sent.postalCode), c.postal);
    }
}

TEST_F(AddressEntryScreenTest, SelectingTheSearchRowSearchesAndTheCountryRowOpensTheRegionList) {
    auto screen = makeEntry();
    screen->show();
    type(*screen, Entry::kCity, "Kelby");
    // Activating the row has to start the same search as the command does, with the city typed
    // above in its record.
    screen->onItemActivated(screen->item(Entry::kSearch), 0);
    ASSERT_FALSE(handler->pendingRequest().isEmpty());
    EXPECT_EQ(utf8(record().city), "Kelby");

    core.calls.clear();
    screen->onItemActivated(screen->item(Entry::kCountry), 0);
    ASSERT_FALSE(core.shown.empty());
    // The newest entry is compared because the list of shown screens is not cleared, only the
    // recorded calls are.
    EXPECT_EQ(core.shown.back(), screen->regionList());
}

TEST_F(AddressEntryScreenTest, HistoryCommandFollowsTheFocusedRowsHistory) {
    // Stored under kind 1 alone, so the street has a history and the city has none.
    history.store(1, String("Mill Lane"));
    auto screen = makeEntry();
    screen->show();
    // The city's history (kind 0) is empty.
    EXPECT_FALSE(screen->command(Entry::kCmdHistory)->isEnabled());
    screen->onDown(0, SysCanvas::kKeyDown);
    ASSERT_EQ(screen->focusedItem(), screen->item(Entry::kStreet));
    // The command follows the focus as soon as it moves, without another show.
    EXPECT_TRUE(screen->command(Entry::kCmdHistory)->isEnabled());

    type(*screen, Entry::kStreet, "Mi");
    core.calls.clear();
    screen->onCommand(screen->command(Entry::kCmdHistory));
    // The arguments are the history kind 1, the row id 2 and the text typed so far. The row id
    // comes back with the choice, which is how the text finds its way to the right row.
    EXPECT_EQ(calls(), "createHandler(900)\nshowTextHistory(1,2,\"Mi\",listener)\n");
    ASSERT_EQ(core.historyListener, screen.get());
    // Plays the history screen's part: the choice is handed to the listener, and the screen
    // replaces "Mi" with it.
    core.historyListener->onHistoryChosen(Entry::kStreet, String("Mill Lane"));
    // Coming back from the history keeps what was typed and picked.
    type(*screen, Entry::kCity, "Kelby");
    screen->show();
    EXPECT_EQ(typed(*screen, Entry::kStreet), "Mill Lane");
    EXPECT_EQ(typed(*screen, Entry::kCity), "Kelby");

    // On a row whose history is empty the command does nothing.
    screen->onUp(0, SysCanvas::kKeyUp);
    core.calls.clear();
    // The command is sent although it is disabled on this row, so the screen itself has to ignore
    // it.
    screen->onCommand(screen->command(Entry::kCmdHistory));
    EXPECT_EQ(calls().find("showTextHistory"), std::string::npos);
}

TEST_F(AddressEntryScreenTest, ModeCommandsCountryCommandAndClear) {
    auto screen = makeEntry();
    screen->show();
    core.calls.clear();
    screen->onCommand(screen->command(Entry::kCmdPlaceMode));
    EXPECT_EQ(handler->entryMode(), 1);
    screen->onCommand(screen->command(Entry::kCmdStreetMode));
    EXPECT_EQ(handler->entryMode(), 0);
    // Each mode command asks the core once to show the top screen again, and it is that show which
    // brings the rows in line with the new mode.
    EXPECT_EQ(calls(), "showTopScreen()\nshowTopScreen()\n");

    // The country chosen on the region list shows on return, the typed texts kept.
    type(*screen, Entry::kCity, "Kelby");
    screen->onCommand(screen->command(Entry::kCmdCountry));
    ASSERT_EQ(core.shown.back(), screen->regionList());
    // The test shows the list itself; the check above only tells that the core was asked to.
    screen->regionList()->show();
    // The list's items go by country index, and one past the first country is France in the
    // fixture's table.
    screen->regionList()->onItemActivated(
        screen->regionList()->findItemById(handler->firstCountryIndex() + 1), 0);
    EXPECT_EQ(utf8(handler->selectedCountry().name), "France");
    screen->show();
    EXPECT_EQ(label(screen->item(Entry::kCountry)), "France");
    // The return from the region list is no fresh start, so the city is neither cleared nor
    // replaced from the history.
    EXPECT_EQ(typed(*screen, Entry::kCity), "Kelby");

    for (const int32_t id : {1, 2, 3, 4, 5}) {
        type(*screen, id, "typed");
    }
    // Moves the focus off the city first; a clear that put it back on the first row would go
    // unnoticed otherwise.
    screen->onDown(0, SysCanvas::kKeyDown);
    CdeckItem* focused = screen->focusedItem();
    screen->onCommand(screen->command(Entry::kCmdClear));
    // Clear empties the house number too, unlike a show.
    for (const int32_t id : {1, 2, 3, 4, 5}) {
        EXPECT_EQ(typed(*screen, id), "") << id;
    }
    EXPECT_EQ(screen->focusedItem(), focused);
}

TEST_F(AddressEntryScreenTest, LeavingStoresTheTextsOfTheMode) {
    struct Case {
        int32_t postalSetting;
        int32_t mode;
        const char* stored;
    };
    // The texts go in row order and one save follows them. Mode 1 adds the cross street under the
    // street's kind 1, a missing postal code row drops kind 3, and mode 2 neither stores nor
    // saves. The house number is typed in each case and is never stored.
    const Case cases[] = {
        {PlacesContext::kPostalCodeText, 0,
         "storeTextHistory(0,\"Kelby\")\nstoreTextHistory(1,\"Mill Lane\")\n"
         "storeTextHistory(3,\"KB1\")\nsaveTextHistory(0,0)\n"},
        {PlacesContext::kPostalCodeText, 1,
         "storeTextHistory(0,\"Kelby\")\nstoreTextHistory(1,\"Mill Lane\")\n"
         "storeTextHistory(1,\"High Street\")\nstoreTextHistory(3,\"KB1\")\n"
         "saveTextHistory(0,0)\n"},
        {PlacesContext::kPostalCodeNone, 0,
         "storeTextHistory(0,\"Kelby\")\nstoreTextHistory(1,\"Mill Lane\")\n"
         "saveTextHistory(0,0)\n"},
        {PlacesContext::kPostalCodeText, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.postalSetting) + " mode " + std::to_string(c.mode));
        core.placeData.postalCode = c.postalSetting;
        handler->setEntryMode(c.mode);
        auto screen = makeEntry();
        screen->show();
        type(*screen, Entry::kCity, "Kelby");
        type(*screen, Entry::kStreet, "Mill Lane");
        type(*screen, Entry::kHouseNumber, "7");
        type(*screen, Entry::kSecondStreet, "High Street");
        if (screen->textItem(Entry::kPostalCode) != nullptr) {
            type(*screen, Entry::kPostalCode, "KB1");
        }
        // Drops what making and showing the screen recorded, so the calls left are those of
        // hide().
        core.calls.clear();
        screen->hide();
        std::string stored;
        for (const std::string& call : core.calls) {
            // Picks out the store and save calls by the part of the name they share and keeps
            // their order; other calls hide() makes do not matter here.
            if (call.find("TextHistory") != std::string::npos) {
                stored += call + "\n";
            }
        }
        EXPECT_EQ(stored, c.stored);
    }
}

TEST_F(AddressEntryScreenTest, FilledScreenPicture) {
    auto screen = makeEntry();
    screen->show();
    type(*screen, Entry::kCity, "Kelby");
    type(*screen, Entry::kStreet, "Mill Lane");
    type(*screen, Entry::kHouseNumber, "7");
    screen->paint(surface());
    const std::string drawn = surface().logText();
    // "then Search" belongs to the notice, the others to a caption, the typed rows and the button,
    // so each part of the screen is seen to be drawn.
    for (const char* text : {"then Search", "City", "Kelby", "Mill Lane", "Search"}) {
        EXPECT_NE(drawn.find(text), std::string::npos) << text;
    }
    EXPECT_TRUE(surface().writePngIfAsked("AddressEntryScreen_filled"));
}

// Screen 601 as the phone shows it, with its fonts, texts and pictures, at both orientations:
// an address typed in, the list at its top and scrolled to its end. The notice, every caption
// and every typed text stand whole, none over another; the captions take a smaller font where
// the caption font would cut them.
TEST(AddressEntryOnThePhone, EveryTextStandsWhole) {
    const struct {
        int32_t width;
        int32_t height;
    } sizes[] = {{240, 320}, {320, 240}};
    for (const auto& size : sizes) {
        // Focus on the city leaves the list at its top, and focus on the search button scrolls it
        // to the end.
        for (const int32_t focus : {Entry::kCity, Entry::kSearch}) {
            const std::string name = "address_entry_" + std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + "_" + std::to_string(focus);
            SCOPED_TRACE(name);
            phonetest::PhoneLook look(size.width, size.height);
            class Rig : public AddressScreenFixture {
            public:
                using AddressScreenFixture::AddressScreenFixture;
                // The fixture is used as a plain object inside a loop, and Test leaves TestBody()
                // pure virtual, so an empty one is needed to create it.
                void TestBody() override {}
            } f([&](FakeCore& core) { look.apply(core); }, size.width, size.height);
            f.core.placeData.postalCode = PlacesContext::kPostalCodeText;
            auto screen = f.makeEntry();
            f.core.showScreen(screen.get());
            screen->show();
            // Comes after the show, which would clear the city and the street again.
            screen->textItem(Entry::kCity)->setLabel(String("Tarnmouth"));
            screen->textItem(Entry::kStreet)->setLabel(String("Church Lane"));
            screen->textItem(Entry::kHouseNumber)->setLabel(String("13"));
            // The labels were set directly, so the rows are laid out again before the focus moves;
            // the scroll position then rests on the final heights.
            screen->relayoutItems(false, false);
            ASSERT_TRUE(screen->focusItemById(focus, false));

            const std::vector<DrawnText> drawn =
                phonetest::paintFrame(size.width, size.height, name, [&](Graphics& g) {
                    screen->paint(g);
                    // The menu bar is painted over the screen in the same frame, so a text it
                    // covers or collides with is caught too.
                    f.canvas.barInUse()->paint(g);
                });
            // What is expected differs by end: the first rows at the top, the house number and the
            // button after scrolling.
            const std::vector<std::string> shown =
                focus == Entry::kCity
                    ? std::vector<std::string>{"City", "Tarnmouth", "Street", "Church Lane"}
                    : std::vector<std::string>{"House number", "13", "Search"};
            for (const std::string& whole : shown) {
                EXPECT_NE(phonetest::find(drawn, whole), nullptr) << whole;
            }
            std::string notice;
            for (const DrawnText& t : drawn) {
                // Texts that end at or above the content top lie outside the list, which is where
                // the notice stands.
                if (t.cell.bottom <= screen->contentTop()) {
                    // The notice may be wrapped, so its pieces are joined with spaces and the
                    // sentence is found wherever the line breaks fall.
                    notice += (notice.empty() ? "" : " ") + t.text;
                }
            }
            EXPECT_NE(notice.find("Type the address, then Search."), std::string::npos) << notice;
            phonetest::expectWholeAndApart(drawn, size.width, size.height);
        }
    }
}

// Filling an address in goes down the rows one at a time, and the user sees where the focus
// goes next: on every screen, whichever row has the focus, the captions of the next two rows (or
// the search button's label) show whole as well. On a 320 x 240 screen the caption line of each
// row leaves room for two rows in the list's own caption font only, so the captions step down
// to a smaller one there.
TEST(AddressEntryOnThePhone, TheNextTwoRowsShowWhileTheFocusWalksDown) {
    // In the order of the row ids from the city on, so rows[i] belongs to id kCity + i.
    const std::vector<std::string> rows = {"City",         "Street", "Cross street", "Postal code",
                                           "House number", "Search"};
    for (const phonetest::PhoneSize& size : phonetest::kPhoneSizes) {
        const std::string name = size.frameName("address_entry_walk");
        SCOPED_TRACE(name);
        phonetest::PhoneLook look(size.width, size.height);
        class Rig : public AddressScreenFixture {
        public:
            using AddressScreenFixture::AddressScreenFixture;
            void TestBody() override {}
        } f([&](FakeCore& core) { look.apply(core); }, size.width, size.height);
        f.core.placeData.postalCode = PlacesContext::kPostalCodeText;
        // The phone's input panel, 80 rows over the 26-row menu bar, where the device reports
        // it (less its 26-row caption bar): a row edited below its top comes to the list's top.
        f.core.services.inputPanelHeight = size.height - 80 - 26 - 26;
        // The phone's soft-key bar, as high as its buttons make it.
        f.widgets.bar->barHeight = 44;
        // The same 44 pixels bound the box the captions are checked against: on a screen 320 high,
        // bar and box meet at 276.
        f.widgets.bar->barTop = size.height - 44;
        auto screen = f.makeEntry();
        f.core.showScreen(screen.get());
        screen->show();
        // Stops one short of the end, because each round moves the focus on and there is no row
        // after the search button.
        for (size_t focus = 0; focus + 1 < rows.size(); ++focus) {
            SCOPED_TRACE(rows[focus]);
            const std::vector<DrawnText> drawn = phonetest::paintFrame(
                size.width, size.height, name + "_" + std::to_string(focus),
                [&](Graphics& g) { screen->paint(g); });
            // Between the list's top and the soft-key bar.
            const phonetest::Box list{0, screen->listTop(), size.width, size.height - 44};
            // Looks at the focused row and the two after it, cut off at the end: focus 0 checks 0,
            // 1 and 2, focus 4 only 4 and 5.
            for (size_t k = focus; k < std::min(focus + 3, rows.size()); ++k) {
                const DrawnText* t = phonetest::find(drawn, rows[k]);
                ASSERT_NE(t, nullptr) << rows[k];
                // The whole cell has to lie in the box, so a caption cut by the bar or by the
                // list's top fails.
                EXPECT_TRUE(list.holds(t->cell)) << phonetest::describe(*t);
            }
            // The key's press moves the focus, its release opens the row's text box.
            screen->onDown(0, SysCanvas::kKeyDown);
            screen->onDown(1, SysCanvas::kKeyDown);
            // For focus 0 this is id 1 + 0 + 1 = 2, the street. The focus stops at each row in
            // turn, the cross street included.
            ASSERT_EQ(screen->focusedItem(), screen->item(Entry::kCity + static_cast<int32_t>(focus) + 1));
        }
    }
}

}  // namespace
}  // namespace kelvor::placestest
