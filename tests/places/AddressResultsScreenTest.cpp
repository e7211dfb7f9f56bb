// Screen 602 over the real handler 601: the title, rows, notice and commands it takes from the
// handler, what each command reaches, and the rebuild after the handler's list changed.
#include "tests/places/AddressScreenFixture.h"

#include "foundation/StoredLocation.h"
#include "foundation/TextTable.h"
#include "tests/support/pack/PhoneFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvor::placestest {
namespace {

using Results = AddressResultsScreen;

// The tests here change the handler's list first, by found() or addRecent() with showResults(),
// and then call show(), because the screen takes over title, rows and commands at that point.
class AddressResultsScreenTest : public AddressScreenFixture {
protected:
    // A search answered with places of the given cities.
    void found(std::initializer_list<const char*> cities) {
        // search() has to come first: it leaves the pending request that answer() hands the bytes
        // back for. With an empty list the answer still arrives, holding no places, which is not
        // the same as no search at all.
        search();
        std::vector<std::vector<uint8_t>> places;
        for (const char* city : cities) {
            places.push_back(plainPlace(1, "GB--", city));
        }
        answer(answerOf(places));
    }
    static std::string enabled(const Results& screen) {
        std::string out;
        // Goes by the fixed command index, not by what the menu offers, so position i in the
        // result is command i. With seven commands, all enabled reads "1111111".
        for (int32_t i = 0; i < Results::kCommandCount; ++i) {
            out += screen.command(i)->isEnabled() ? "1" : "0";
        }
        return out;
    }
};

TEST_F(AddressResultsScreenTest, WithoutResultsTheTitleIs161AndTheCommandsAreDisabled) {
    // One screen serves both halves, so the second show() has to replace the notice left by the
    // first.
    auto screen = makeResults();
    // The recent list opened from the destination menu, empty.
    handler->showResults();
    screen->show();
    EXPECT_EQ(utf8(screen->title()), "T161");
    EXPECT_EQ(enabled(*screen), "0000000");
    EXPECT_EQ(screen->itemCount(), 0);
    EXPECT_EQ(utf8(screen->noticeText()), "T238");

    // The list is empty again, but now it comes from a search, so the notice is text 239 where the
    // empty recent list gave 238.
    found({});
    screen->show();
    EXPECT_EQ(utf8(screen->title()), "T161");
    EXPECT_EQ(enabled(*screen), "0000000");
    EXPECT_EQ(utf8(screen->noticeText()), "T239");
}

TEST_F(AddressResultsScreenTest, ThreeResultsFillTheRowsAndCountInTheTitle) {
    // Text 163 is "<ADDRS_FOUND> found" in the fixture, so three places must turn the title into
    // "3 found".
    found({"Kelby", "Ashford", "Brill"});
    auto screen = makeResults();
    screen->show();
    EXPECT_EQ(utf8(screen->title()), "3 found");
    EXPECT_EQ(enabled(*screen), "1111111");
    EXPECT_EQ(screen->itemCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        // A row's id is the index of its result in the handler. The later tests rely on this when
        // they focus row 1 and expect result 1.
        EXPECT_EQ(label(screen->findItemById(i)), utf8(handler->resultAt(i)->titleText(false)))
            << i;
    }
    EXPECT_EQ(screen->focusedItem(), screen->findItemById(0));
    // Holding the right title is not enough; the painted frame must contain it too.
    screen->paint(surface());
    EXPECT_NE(surface().logText().find("3 found"), std::string::npos);
    EXPECT_TRUE(surface().writePngIfAsked("AddressResultsScreen_three"));

    // Another title than 165 is shown as it is.
    addRecent({"Kelby"});
    handler->showResults();
    screen->show();
    EXPECT_EQ(utf8(screen->title()), "T161");
    EXPECT_EQ(screen->itemCount(), 1);
}

// On the phone's small screens, upright and across, with its fonts and texts, a recent place
// whose title takes more than two lines shows it whole, to the town at its end.
TEST(AddressResultsScreenPhoneTest, ALongTitleWrapsWholeOnThePhonesSmallScreens) {
    const std::string title = "Harbour Fast food 3, 78 Castle Road, Harbourside, KB1 Kelby";
    // A new look, fixture and screen are made for each size, since fonts and canvas size are fixed
    // when the canvas is set up.
    for (const phonetest::PhoneSize size : {phonetest::kPhoneSizes[0], phonetest::kPhoneSizes[1]}) {
        SCOPED_TRACE(size.frameName("AddressResultsScreen_long"));
        // Declared before the fixture because the lambda holds it by reference and the fixture's
        // constructor calls that lambda.
        phonetest::PhoneLook look(size.width, size.height);
        // TEST_F would build the fixture without arguments, and here it needs the look and the
        // size. The empty TestBody makes the class concrete, so that it can be created as a local
        // object.
        class Rig : public AddressScreenFixture {
        public:
            using AddressScreenFixture::AddressScreenFixture;
            void TestBody() override {}
        } f([&](FakeCore& core) { look.apply(core); }, size.width, size.height);
        auto place = std::make_unique<StoredLocation>(f.core.richLocationContext());
        place->title = String(title.c_str());
        f.handler->addRecentLocation(SharedRef<Location>(std::move(place)));
        f.addRecent({"Ashford"});
        f.handler->showResults();
        auto screen = f.makeResults();
        f.core.showScreen(screen.get());
        screen->show();
        // The row is looked up by its label, so the test does not depend on the order of the
        // recent list. A shortened label would not match: the walk then ends at null and the
        // assertion prints the labels that were there.
        const CdeckItem* row = screen->headItem();
        while (row != nullptr && AddressScreenFixture::label(row) != title) {
            row = row->next;
        }
        ASSERT_NE(row, nullptr) << AddressScreenFixture::labels(*screen);
        // Guards the test's own premise: if the title fitted in two lines, the checks below would
        // say nothing about long titles.
        EXPECT_GT(row->lineCount(), 2);
        const std::vector<DrawnText> drawn = phonetest::paintFrame(
            size.width, size.height, size.frameName("AddressResultsScreen_long"),
            [&](Graphics& g) { screen->paint(g); });
        phonetest::expectWholeAndApart(drawn, size.width, size.height);
        // The title is drawn in pieces, one line at a time. Joining them with spaces lets a phrase
        // match even when the line break fell inside it, as between "KB1" and "Kelby".
        std::string words;
        for (const DrawnText& t : drawn) {
            words += t.text + " ";
        }
        for (const char* part : {"Harbour Fast", "Castle Road,", "Harbourside,", "KB1 Kelby"}) {
            EXPECT_NE(words.find(part), std::string::npos) << part << " in " << words;
        }
    }
}

TEST_F(AddressResultsScreenTest, CommandsByConfigurationAndSource) {
    struct Case {
        bool freeText;
        bool sms;
        bool smsSend;
        bool fromMenu;
        const char* offered;
    };
    // Refine comes with a whole-address search, Delete with the recent list, and Send needs both
    // sms flags: the third case has sms without smsSend, the fourth the reverse, and neither
    // offers Send.
    const Case cases[] = {
        {false, true, true, false, "Choose|Show on map|Details|Send|Save"},
        {true, true, true, false, "Choose|Show on map|Refine|Details|Send|Save"},
        {false, true, false, false, "Choose|Show on map|Details|Save"},
        {false, false, true, false, "Choose|Show on map|Details|Save"},
        {false, false, false, true, "Choose|Show on map|Details|Save|Delete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.offered));
        // Set before the screen is made, and every case makes its own screen, so it does not
        // matter whether the flags are read in init() or in show().
        core.placeData.sms = c.sms;
        core.placeData.smsSendCommand = c.smsSend;
        if (c.fromMenu) {
            addRecent({"Kelby"});
            handler->showResults();
        } else if (c.freeText) {
            searchWholeAddress();
            answer(answerOf({plainPlace(1)}));
        } else {
            found({"Kelby"});
        }
        auto screen = makeResults();
        screen->show();
        std::string labels;
        // commandAt() walks the commands offered, in menu order, whereas command() reaches any of
        // them by its fixed index, offered or not.
        for (int32_t i = 0; i < screen->commandCount(); ++i) {
            labels += (labels.empty() ? "" : "|") + utf8(screen->commandAt(i)->label());
        }
        EXPECT_EQ(labels, c.offered);
        // The back command goes to its soft key.
        EXPECT_EQ(screen->negativeCommand(), canvas.command(SysCanvas::kBack));
    }
}

// Row 1 is focused instead of the first row, so a command that ignored the focus and took result 0
// would show up in the kChoose check.
TEST_F(AddressResultsScreenTest, EachCommandReachesTheHandlerWithTheFocusedResult) {
    TestRequester level(5);
    handler->pushLevel(&level);
    found({"Kelby", "Ashford"});
    auto screen = makeResults();
    screen->show();
    (void)screen->focusItemById(1, false);
    struct Case {
        int32_t index;
        const char* call;
    };
    const Case cases[] = {
        {Results::kNavigate, "navigateTo("},  {Results::kShow, "showPlaceResults("},
        {Results::kSend, "sendLocationSms("}, {Results::kSave, "addToAddressBook("},
        {Results::kRemove, "showChoice("},
    };
    // The call log is emptied before each command, so a match can only come from that command.
    // kRemove is expected to get as far as the question put by showChoice.
    for (const Case& c : cases) {
        core.calls.clear();
        screen->onCommand(screen->command(c.index));
        EXPECT_NE(calls().find(c.call), std::string::npos) << c.call;
    }
    // Choosing is kept out of the table because its effect is a delivery to the top level, not a
    // core call. Comparing the pointers proves that the handler's own object arrives, not a copy.
    screen->onCommand(screen->command(Results::kChoose));
    ASSERT_EQ(level.delivered.size(), 1U);
    EXPECT_EQ(level.delivered[0].get(), handler->resultAt(1).get());

    // Choosing a row runs command 0 for it.
    screen->onItemActivated(screen->findItemById(0), 0);
    ASSERT_EQ(level.delivered.size(), 2U);
    EXPECT_EQ(level.delivered[1].get(), handler->resultAt(0).get());
}

TEST_F(AddressResultsScreenTest, WithoutAFocusedRowOnlyRefineReachesTheHandler) {
    searchWholeAddress();
    answer(answerOf({}));
    auto screen = makeResults();
    screen->show();
    ASSERT_EQ(screen->focusedItem(), nullptr);
    // onCommand() is called directly, past the disabled state, so each command must itself cope
    // with having no focused row. Even one core call fails the test.
    for (int32_t i = 0; i < Results::kCommandCount; ++i) {
        if (i == Results::kRefine) {
            continue;
        }
        core.calls.clear();
        screen->onCommand(screen->command(i));
        EXPECT_EQ(calls(), "") << i;
    }
    // Refine works on the search and not on a result, so it opens screen 601 even with an empty
    // list.
    screen->onCommand(screen->command(Results::kRefine));
    EXPECT_NE(calls().find("openScreen(601,0)"), std::string::npos);
}

TEST_F(AddressResultsScreenTest, ARefilledRecentListRebuildsOnTheNextShow) {
    addRecent({"Kelby", "Ashford"});
    handler->showResults();
    auto screen = makeResults();
    screen->show();
    ASSERT_EQ(screen->itemCount(), 2);
    (void)screen->focusItemById(1, false);
    // Showing again with the same list keeps the focus.
    screen->show();
    // A rebuild would move the focus back to the first row, so focus on row 1 shows that the
    // unchanged list was left alone.
    EXPECT_EQ(screen->focusedItem(), screen->findItemById(1));

    // The list changes here without another showResults(), so the screen has to notice the change
    // by itself in show().
    handler->onPlaceChosen(handler->resultAt(1));
    addRecent({"Brill"});
    screen->show();
    // Count and first label are read from the handler, which leaves it free to decide where chosen
    // and added places go.
    EXPECT_EQ(screen->itemCount(), static_cast<int32_t>(handler->results().size()));
    EXPECT_EQ(label(screen->findItemById(0)), utf8(handler->resultAt(0)->titleText(false)));
}

}  // namespace
}  // namespace kelvor::placestest
