// The address search's levels, its destination menu, the results commands, the current
// position and the country of address entry.
#include <string>

#include "core/api/CommonScreenHandler.h"
#include "foundation/RichLocation.h"
#include "foundation/StoredLocation.h"
#include "tests/places/AddressSearchFixture.h"
#include "ui/UiComponent.h"

namespace kelvor::placestest {
namespace {

using AddressSearchLevelsTest = AddressSearchFixture;

// The dialog model's number calls.
class Caller : public HandlerBase, public CommonScreenHandler {
public:
    // The handler carries the id -1, the same one that createHandler(-1) asks for, so a test can
    // put it into core.handlers under that key and have the address search reach it.
    explicit Caller(NavigatorCore& core) : HandlerBase(core, -1) {}
    void setMessage(ProgressCancelListener*, const String&, bool) override {}
    void setChoice(DialogListener*, const String&, bool, int32_t, int32_t, bool, Font*) override {}
    void setProgress(const String&, const StringList&, int32_t, int32_t) override {}
    void setText(const String&) override {}
    void setStatusText(const String&) override {}
    void askExit(const String&) override {}
    ProgressCancelListener* messageListener() const override { return nullptr; }
    void setFlag(uint8_t) override {}
    uint8_t flag() const override { return 0; }
    // Numbers are kept as UTF-8 so that a test can compare them with plain strings. The other
    // overrides are empty because callNumber is the one call whose effect is looked at.
    void callNumber(const String& number) override { numbers.push_back(utf8(number)); }

    std::vector<std::string> numbers;
};

// Four levels are pushed on a base to go one past the limit of three. The handler keeps requesters
// by address, so they must live as long as it uses them, and the expectations compare pointers.
TEST_F(AddressSearchLevelsTest, TheStackHoldsTheBaseAndThreeLevels) {
    TestRequester base;
    TestRequester pushed[4];
    handler->start(&base);
    for (TestRequester& level : pushed) {
        handler->pushLevel(&level);
    }
    // The fourth push is dropped and does not replace the top: the depth stays 3 and the current
    // level is pushed[2], not pushed[3].
    EXPECT_EQ(handler->depth(), 3);
    EXPECT_FALSE(handler->canPushLevel());
    EXPECT_EQ(handler->levelAt(0), &base);
    // Index 0 is the base, so index i holds the level that was pushed as pushed[i - 1].
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(handler->levelAt(i), &pushed[i - 1]) << i;
    }
    EXPECT_EQ(handler->currentLevel(), &pushed[2]);

    // Forwarding reaches the top of the stack, here pushed[2], which notes both numbers as one
    // pair.
    handler->forwardToCurrentLevel(4, 5);
    EXPECT_EQ(pushed[2].values, (std::vector<std::pair<int32_t, int32_t>>{{4, 5}}));
    EXPECT_EQ(utf8(handler->currentLevelTitle(1, 2)), "title 12");
    EXPECT_EQ(utf8(handler->currentLevelText()), "text of 5");
    // currentLevelText takes no argument, so the 1 noted here is a flag that the handler itself
    // passes to the level.
    EXPECT_EQ(pushed[2].textFlags, (std::vector<int32_t>{1}));

    for (int32_t i = 0; i < 3; ++i) {
        handler->popLevel();
    }
    EXPECT_EQ(handler->depth(), 0);
    // Three pops take off the three levels and make the base current again. Index 1 then yields
    // null, although the popped requesters still exist.
    EXPECT_EQ(handler->currentLevel(), &base);
    EXPECT_EQ(handler->levelAt(1), nullptr);
    // At depth 0 the base goes and the depth stays.
    handler->popLevel();
    EXPECT_EQ(handler->depth(), 0);
    // Without a level the calls must not reach through the null pointer: forwarding does nothing,
    // the text comes back empty and the title comes back as a null String, which a caller has to
    // be able to take.
    EXPECT_EQ(handler->currentLevel(), nullptr);
    handler->forwardToCurrentLevel(1, 1);
    EXPECT_EQ(utf8(handler->currentLevelText()), "");
    EXPECT_TRUE(handler->currentLevelTitle(1, 1).isNull());

    // start resets the stack to its level.
    handler->pushLevel(&pushed[0]);
    // The call comes while a pushed level is still there. Depth 0 and null at index 1 show that
    // nothing of the old stack stays above the new base.
    handler->start(&pushed[3]);
    EXPECT_EQ(handler->depth(), 0);
    EXPECT_EQ(handler->currentLevel(), &pushed[3]);
    EXPECT_EQ(handler->levelAt(1), nullptr);
}

TEST_F(AddressSearchLevelsTest, TheMenuIsMadeOnceAndShownForEachStartAndShownPush) {
    TestRequester base;
    TestRequester level;
    // Without a screen 600 nothing is shown.
    handler->start(&base);
    // calls() hands back the log and empties it, so each expectation covers what was called since
    // the one before. Making the menu is tried here although no component 600 exists yet.
    EXPECT_EQ(calls(), "createComponent(600,handler601)\n");

    // From here on the core has a component under the menu's id, so the next attempt to make the
    // menu succeeds.
    UiComponent menu(core, AddressSearchHandler::kMenuScreenId);
    core.components[AddressSearchHandler::kMenuScreenId] = &menu;
    // The return value is the depth after the push: 1, 2, 3, and 3 again once the stack is full.
    EXPECT_EQ(handler->pushLevelAndShow(&level), 1);
    // The earlier attempt gave no menu, so it is made now. The later pushes log showScreen alone,
    // because the handler has kept the menu it got.
    EXPECT_EQ(calls(), "createComponent(600,handler601)\nshowScreen(600)\n");
    EXPECT_EQ(handler->pushLevelAndShow(&level), 2);
    EXPECT_EQ(handler->pushLevelAndShow(&level), 3);
    EXPECT_EQ(calls(), "showScreen(600)\nshowScreen(600)\n");
    // A push beyond the stack shows nothing.
    EXPECT_EQ(handler->pushLevelAndShow(&level), 3);
    EXPECT_EQ(calls(), "");
    handler->start(&base);
    EXPECT_EQ(calls(), "showScreen(600)\n");

    // The level becomes the base at depth 0, as with start, but the content is opened with that
    // level as its listener and the menu is not shown.
    handler->startWithContent(&level);
    EXPECT_EQ(calls(), "openCdeckContent(listener,\"main\",\"\")\n");
    EXPECT_EQ(core.contentListener, &level);
    EXPECT_EQ(handler->currentLevel(), &level);
    EXPECT_EQ(handler->depth(), 0);
}

// Each row sets up the level, the core and the session afresh, asks the ten yes-or-no questions
// and joins the answers into one string, so a failure shows all ten at once.
TEST_F(AddressSearchLevelsTest, TheMenuOffersItsItemsByLevelOptionsAndPosition) {
    // Items 1, 2, 3, 4, 4 with the address message flag, 5, 6, 7, 8, then city-only entry.
    struct Case {
        int32_t code;  // -1: no level
        // The option bits given to setMenuOptions. For code 13, 0 turns everything off, 4 | 8
        // leaves items 1 and 5, and 255 also brings city-only entry, which stays off in the rows
        // with 127.
        int32_t bits;
        bool addressSms;
        // Parameters by id. They are set for one row and cleared before the next.
        std::vector<std::pair<int32_t, const char*>> params;
        int32_t source;  // 0 none, 1 delivers, 2 does not
        int32_t stored;  // 0 none, 1 with the setting on, 2 with it off
        // One digit for each answer, in the order of the answers array. "1110011110" reads as
        // items 1, 2, 3, 5, 6, 7 and 8 offered, with neither form of item 4 and no city-only
        // entry.
        const char* expected;
    };
    // Parameter 20 brings item 4 for code 1 but not for code 5. With the message flag, "+33" in
    // parameter 5 and "TRUE" in 6, the flagged form appears instead; an empty 5 or a "yes" in 6
    // takes it away. For code 4, item 1 is offered without a source if a stored position and its
    // setting are there, and is gone when the source does not deliver and the setting is off.
    // Codes 1, 3, 7 and 12 lack item 1 even with a delivering source.
    const Case cases[] = {
        {-1, 127, false, {{20, "0800"}}, 1, 1, "0000000000"},
        {5, 127, false, {}, 1, 0, "1110011110"},
        {1, 127, false, {{20, "0800"}}, 1, 0, "0111011010"},
        {1, 127, true, {{5, "+33"}, {6, "TRUE"}, {20, "0800"}}, 1, 0, "0110111010"},
        {1, 127, true, {{5, ""}, {6, "true"}}, 1, 0, "0110011010"},
        {1, 127, true, {{5, "+33"}, {6, "yes"}}, 1, 0, "0110011010"},
        {5, 127, false, {{20, "0800"}}, 1, 0, "1110011110"},
        {13, 0, false, {}, 1, 0, "0000000000"},
        {13, 255, false, {}, 1, 0, "1100011111"},
        {13, 4 | 8, false, {}, 1, 0, "1000010000"},
        {4, 127, false, {}, 0, 1, "1110010110"},
        {4, 127, false, {}, 2, 2, "0110010110"},
        {6, 127, false, {}, 0, 0, "0100011110"},
        {3, 127, false, {}, 1, 1, "0110011110"},
        {7, 127, false, {}, 1, 1, "0100011110"},
        {12, 127, false, {}, 1, 1, "0110011110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "code " << c.code << " bits " << c.bits << " sms " << c.addressSms
                     << " source " << c.source << " stored " << c.stored);
        TestRequester level(c.code);
        // Code -1 hands null to start, so the menu has no level to ask. Each digit is then 0,
        // although the options, the source and the stored position would allow items.
        handler->start(c.code >= 0 ? &level : nullptr);
        handler->setMenuOptions(c.bits);
        core.placeData.addressSms = c.addressSms;
        // The rows share one core. Without the clearing, the "0800" of one row would still offer
        // item 4 in a later one.
        core.placeData.params.clear();
        for (const auto& [id, value] : c.params) {
            core.placeData.params[id] = String(value);
        }
        // The reset makes source 0 mean that there is no source object, which differs from source
        // 2, an object that says it is not available.
        session.positionSource.reset();
        if (c.source != 0) {
            auto source = std::make_unique<SwitchedSource>();
            source->available = c.source == 1;
            session.positionSource = std::move(source);
        }
        session.storedPosition.reset();
        if (c.stored != 0) {
            GeoPoint point;
            point.latitude = 1;
            point.longitude = 2;
            // The time lies 60 seconds ahead of the device's uptime, so the short run of the table
            // cannot make the position old. At an uptime of 5000 it is 65000.
            point.time = static_cast<int32_t>(core.services.GetUptimeMillis() + 60000);
            session.storedPosition = point;
        }
        // Value 2 leaves a position in the session but turns the setting off, so the table tells a
        // missing position from an unwanted one.
        core.placeData.storedPosition = c.stored == 1;
        // The order here must match the digits in expected; a new question needs a new digit at
        // the same place in each row.
        const bool answers[] = {
            handler->isMenuItem1Enabled(),         handler->isMenuItem2Enabled(),
            handler->isMenuItem3Enabled(),         handler->isMenuItem4Enabled(),
            handler->isMenuItem4EnabledWithFlag(), handler->isMenuItem5Enabled(),
            handler->isMenuItem6Enabled(),         handler->isMenuItem7Enabled(),
            handler->isMenuItem8Enabled(),         handler->isCityOnlyEntry()};
        std::string got;
        for (const bool answer : answers) {
            got.push_back(answer ? '1' : '0');
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(AddressSearchLevelsTest, TheFirstItemsTextByCodeAndStoredPosition) {
    struct Case {
        int32_t code;
        bool storedSetting;
        bool currentPlace;
        bool fix;
        int32_t expected;
    };
    // Codes 1 and 5 give 496 whatever the rest says. Codes 6 and 13 give 325 when the stored
    // position's setting is on, unless a current place and a position fix are both there: code 6
    // with both gives 526, and without the fix 325. With the setting off, codes 7 and 13 give 526.
    const Case cases[] = {
        {5, false, false, false, 496},  {7, false, false, false, 526}, {13, true, false, true, 325},
        {6, true, true, true, 526},     {6, true, true, false, 325},   {5, true, false, false, 496},
        {13, false, false, false, 526}, {1, true, false, false, 496},
    };
    GeoPoint point;
    point.time = static_cast<int32_t>(core.services.GetUptimeMillis() + 60000);
    // The stored position stays in the session for all rows, so storedSetting alone decides
    // whether it counts.
    session.storedPosition = point;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.code << " " << c.storedSetting << " " << c.currentPlace << " " << c.fix);
        TestRequester level(c.code);
        handler->start(&level);
        core.placeData.storedPosition = c.storedSetting;
        // An empty reference is assigned when the row has no current place, since the place of the
        // row before would otherwise remain.
        session.startLocation =
            c.currentPlace
                ? SharedRef<Location>(std::make_unique<AppLocation>(core.richLocationContext(), 12))
                : SharedRef<Location>();
        core.currentFix = c.fix;
        EXPECT_EQ(handler->menuItem1Text(), c.expected);
    }
}

TEST_F(AddressSearchLevelsTest, TheMenusOtherItemsCallTheCore) {
    TestRequester level(1);
    handler->start(&level);
    addRecent({"Lyon", "Nice"});
    // start and addRecent may have logged calls of their own; the long expectation below is to
    // hold the five menu calls alone.
    core.calls.clear();
    handler->openContentForCurrent();
    EXPECT_EQ(core.contentListener, &level);
    handler->openAddressBookForCurrent();
    handler->openInboxWithCurrent();
    handler->pickContactAddress();
    handler->showChoiceDialog();
    // The lines stand in the order of the five calls above. The content gets the current level as
    // listener, while the choice dialog gets text 590 and the answer texts 383 and 385.
    EXPECT_EQ(calls(),
              "openCdeckContent(listener,\"main\",\"\")\nopenAddressBook(requester)\nopenInbox(requester)\n"
              "navigateToContact(0)\nshowChoice(\"T590\",listener,1,383,385,1,null)\n");
    // The first answer has the dialog model call the sender's number.
    core.placeData.params[5] = String("+33 1");
    // The core hands out the caller for id -1, in place of the dialog model that the answer looks
    // up.
    Caller caller(core);
    core.handlers[-1] = &caller;
    // onAnswer does not say which question it answers, so the handler goes by the one it asked
    // last, here that of showChoiceDialog. It then passes parameter 5 on unchanged as the number.
    handler->onAnswer(0, 0);
    EXPECT_EQ(calls(), "createHandler(-1)\n");
    EXPECT_EQ(caller.numbers, (std::vector<std::string>{"+33 1"}));

    // No search has run, so the results screen is filled from the recent list and takes that
    // list's title and empty notice, 161 and 238, instead of a search's 165 and 239.
    handler->showResults();
    EXPECT_EQ(calls(), "showComponent(602,handler601)\n");
    EXPECT_EQ(utf8(handler->resultTitle()), "T161");
    EXPECT_EQ(handler->emptyNoticeTextId(), 238);
    ASSERT_EQ(handler->resultCount(), 2);
    // The newest place comes first: "Nice" was added after "Lyon" and so stands at index 0.
    EXPECT_EQ(utf8(handler->resultAt(0)->text2), "Nice");
    EXPECT_TRUE(handler->resultsFromMenu());
}

// A search first leaves one result. Showing the recent list must replace it even when that list is
// empty; otherwise the old place would appear under the recent list's title.
TEST_F(AddressSearchLevelsTest, AnEmptyRecentListShowsNoEarlierResults) {
    search();
    answer(answerOf({plainPlace(1)}));
    ASSERT_EQ(handler->resultCount(), 1);
    handler->showResults();
    EXPECT_EQ(handler->resultCount(), 0);
    EXPECT_TRUE(handler->results().empty());
}

class ResultsTest : public AddressSearchFixture {
protected:
    // Results: a plain place in "MX", a stored place and a rich place.
    void fill(bool wholeAddress) {
        // The level is started before the search, so that the results belong to it and
        // openSelectedResult has a requester to hand a place to.
        handler->start(&level);
        // The kind of search matters for saving: after a whole address's search a plain place is
        // saved with the name "Home" and the number "0123", and after an entry search with both
        // empty.
        if (wholeAddress) {
            searchWholeAddress();
        } else {
            search();
        }
        PlaceFormWriter::Stored stored;
        // Commands take the third text, "Mill Inn", as the place's name and the fifth, "0123", as
        // its number; the other texts are set so that a mix-up would show.
        stored.texts = {"second", "description", "Mill Inn", "fifth", "0123", "sixth"};
        stored.place.kind = 1;
        PlaceFormWriter::Rich rich;
        rich.name = "Bridge Cafe";
        rich.shortDescription = "Cafe";
        rich.phoneNumber = "0456";
        // The order fixes the indexes that the tests use: 0 plain, 1 stored, 2 rich.
        answer(answerOf(
            {plainPlace(1, "MX", "Puebla"),
             written([&](ByteStream& out) { return PlaceFormWriter::writeStored(out, stored); }),
             written([&](ByteStream& out) { return PlaceFormWriter::writeRich(out, rich); })}));
        core.calls.clear();
    }
    int32_t recentCount() { return handler->recentLocations().count(); }

    // A member and not a local of fill, because the handler keeps its address and uses it after
    // fill has returned.
    TestRequester level;
};

TEST_F(ResultsTest, ACommandForAnIndexOutsideTheResultsDoesNothing) {
    fill(false);
    // Wrapping the member functions lets one loop call each as command(handler, index), so a new
    // command by index needs one more line here.
    const std::function<void(AddressSearchHandler&, int32_t)> commands[] = {
        &AddressSearchHandler::openSelectedResult,
        &AddressSearchHandler::navigateToResult,
        &AddressSearchHandler::showResult,
        &AddressSearchHandler::sendResultBySms,
        &AddressSearchHandler::saveResultToAddressBook,
        &AddressSearchHandler::confirmRemoveRecent};
    for (const auto& command : commands) {
        // With three results the valid indexes are 0 to 2, so -1 and 3 are the nearest ones
        // outside on either side.
        for (const int32_t index : {-1, 3}) {
            command(*handler, index);
        }
    }
    // The commands must stop before their first effect: no call to the core, no recent place,
    // nothing delivered and no question left open that a later answer could act on.
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(recentCount(), 0);
    EXPECT_TRUE(level.delivered.empty());
    EXPECT_EQ(handler->pendingChoice(), AddressSearchHandler::kChoiceNone);
}

TEST_F(ResultsTest, EachCommandHandsTheResultOnAndTheRightOnesRememberIt) {
    struct Case {
        const char* name;
        std::function<void(AddressSearchHandler&)> run;
        bool wholeAddress;
        // The level's answer to a chosen place: with 0 the place is handed over to it, with 1 the
        // core shows the place instead and nothing is delivered.
        int32_t answerMode;
        const char* expected;
        int32_t recent;
        size_t delivered;
    };
    // Showing a result is the one command here that leaves the recent list alone. Sending takes
    // the stored place's name but the rich place's short description, "Cafe", while saving takes
    // the rich place's name, "Bridge Cafe", and its number. A plain place brings no name of its
    // own.
    const Case cases[] = {
        {"choose, handed over", [](AddressSearchHandler& h) { h.openSelectedResult(0); }, false, 0,
         "", 1, 1},
        {"choose, shown", [](AddressSearchHandler& h) { h.openSelectedResult(0); }, false, 1,
         "showPlaceResults(place,requester)\n", 1, 0},
        {"navigate", [](AddressSearchHandler& h) { h.navigateToResult(0); }, false, 0,
         "navigateTo(place)\n", 1, 0},
        {"show", [](AddressSearchHandler& h) { h.showResult(0); }, false, 0,
         "showPlaceResults(place,requester)\n", 0, 0},
        {"send a plain place", [](AddressSearchHandler& h) { h.sendResultBySms(0); }, false, 0,
         "sendLocationSms(place,\"\",\"\")\n", 1, 0},
        {"send a stored place", [](AddressSearchHandler& h) { h.sendResultBySms(1); }, false, 0,
         "sendLocationSms(place,\"Mill Inn\",\"\")\n", 1, 0},
        {"send a rich place", [](AddressSearchHandler& h) { h.sendResultBySms(2); }, false, 0,
         "sendLocationSms(place,\"Cafe\",\"\")\n", 1, 0},
        {"save a plain place", [](AddressSearchHandler& h) { h.saveResultToAddressBook(0); }, false,
         0, "addToAddressBook(place,602,\"\",\"\",\"\")\n", 1, 0},
        {"save a plain place of a whole address",
         [](AddressSearchHandler& h) { h.saveResultToAddressBook(0); }, true, 0,
         "addToAddressBook(place,602,\"Home\",\"\",\"0123\")\n", 1, 0},
        {"save a stored place", [](AddressSearchHandler& h) { h.saveResultToAddressBook(1); }, true,
         0, "addToAddressBook(place,602,\"Mill Inn\",\"\",\"0123\")\n", 1, 0},
        {"save a rich place", [](AddressSearchHandler& h) { h.saveResultToAddressBook(2); }, false,
         0, "addToAddressBook(place,602,\"Bridge Cafe\",\"\",\"0456\")\n", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list, the deliveries and the place listener are put back for each row. Without that,
        // the counts of 1 would include places from earlier rows.
        handler->recentLocations().reset();
        level.delivered.clear();
        level.mode = c.answerMode;
        fill(c.wholeAddress);
        core.placeListener = nullptr;
        c.run(*handler);
        EXPECT_EQ(calls(), c.expected);
        // A place shown on the result list goes with the level that asked, to take it back.
        const bool shown = std::string(c.expected).find("showPlaceResults") != std::string::npos;
        EXPECT_EQ(core.placeListener, shown ? &level : nullptr);
        EXPECT_EQ(recentCount(), c.recent);
        ASSERT_EQ(level.delivered.size(), c.delivered);
        if (c.delivered > 0) {
            // The level receives the very result that stands in the list at the chosen index.
            EXPECT_EQ(level.delivered[0], handler->resultAt(0));
        }
    }
    // What joined the recent list is in its file.
    EXPECT_TRUE(core.services.files().contains(String("data/recent_locations")));
}

TEST_F(ResultsTest, DeletingARecentPlaceAsksFirst) {
    // Newest first, the list reads Paris, Nice, Lyon, so index 1 is "Nice", the name that the
    // question must carry.
    addRecent({"Lyon", "Nice", "Paris"});
    handler->start(&level);
    handler->showResults();
    core.calls.clear();
    handler->confirmRemoveRecent(1);
    EXPECT_EQ(calls(), "showChoice(\"Delete Nice?\",listener,1,372,373,1,null)\n");
    // The second answer keeps it and closes the question.
    handler->onClose();
    EXPECT_EQ(recentCount(), 3);
    EXPECT_EQ(calls(), "goBack(1)\n");

    // Closing ended the first question, so it has to be asked again before an answer can delete
    // anything.
    handler->confirmRemoveRecent(1);
    core.calls.clear();
    // The file's bytes are taken before the answer. That they differ afterwards shows the deletion
    // was written at once and not left for a later save.
    const std::vector<uint8_t> before =
        core.services.files().bytes(String("data/recent_locations"));
    handler->onAnswer(0, 0);
    EXPECT_EQ(calls(), "goBack(1)\n");
    EXPECT_EQ(recentCount(), 2);
    // The shown results shrink with the list, so the indexes on the screen keep matching the
    // recent places: Lyon moves from 2 to 1.
    ASSERT_EQ(handler->resultCount(), 2);
    EXPECT_EQ(utf8(handler->resultAt(0)->text2), "Paris");
    EXPECT_EQ(utf8(handler->resultAt(1)->text2), "Lyon");
    EXPECT_NE(core.services.files().bytes(String("data/recent_locations")), before);
    EXPECT_EQ(handler->pendingChoice(), AddressSearchHandler::kChoiceNone);
}

TEST_F(ResultsTest, RefineGoesBackToEntryInTheFirstResultsCountry) {
    // The first result carries the region "MX". Refining turns it into the four-character code
    // "MX--" and selects its country, in place of the United Kingdom chosen at the start.
    fill(true);
    handler->refineSearch();
    // The stack is unwound to the menu before the entry screen opens, so going back from entry
    // leads to the menu and not to the old results.
    EXPECT_EQ(calls(), "unwindToScreen(600)\nopenScreen(601,0)\n");
    EXPECT_EQ(utf8(handler->recentLocations().regionCode()), "MX--");
    EXPECT_EQ(utf8(handler->selectedRegionCode()), "MX--");
    EXPECT_EQ(utf8(handler->selectedCountry().name), "Mexico");

    // Without results the region stays.
    search();
    answer(answerOf({}));
    core.calls.clear();
    handler->refineSearch();
    EXPECT_EQ(calls(), "unwindToScreen(600)\nopenScreen(601,0)\n");
    EXPECT_EQ(utf8(handler->selectedRegionCode()), "MX--");
}

TEST_F(AddressSearchLevelsTest, TheCurrentPositionGoesWhereTheLevelAndTheFixSay) {
    SharedRef<Location> here(std::make_unique<AppLocation>(core.richLocationContext(), 12));
    GeoPoint stored;
    stored.latitude = 51500000;
    stored.longitude = -120000;
    stored.time = static_cast<int32_t>(core.services.GetUptimeMillis() + 60000);
    struct Case {
        const char* name;
        int32_t code;
        int32_t mode;
        bool fix;
        bool storedPosition;
        const char* calls;
        int32_t deliveredKind;  // 0: nothing delivered
    };
    // The second argument of getCurrentFixQuiet follows the level's mode. With a fix the session's
    // start place is used, shown in mode 1 and delivered in mode 0. Without one, code 13 gets a
    // place of kind 16 made from the stored position, while code 5 gets the status text although a
    // stored position is there.
    const Case cases[] = {
        {"shown with a fix", 5, 1, true, false,
         "getCurrentFixQuiet(15,1)\nshowPlaceResults(place,requester)\n", 0},
        {"the current place with a fix", 5, 0, true, false, "getCurrentFixQuiet(15,0)\n", 12},
        {"the stored position", 13, 0, false, true, "getCurrentFixQuiet(15,0)\n", 16},
        {"the status otherwise", 5, 0, false, true, "getCurrentFixQuiet(15,0)\nshowStatusText()\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRequester level(c.code, c.mode);
        handler->start(&level);
        // The start place is set in each row, so the rows without a fix show that the place alone
        // is not enough.
        session.startLocation = here;
        session.storedPosition.reset();
        if (c.storedPosition) {
            session.storedPosition = stored;
        }
        core.currentFix = c.fix;
        core.calls.clear();
        handler->useCurrentPosition();
        EXPECT_EQ(calls(), c.calls);
        if (c.deliveredKind == 0) {
            EXPECT_TRUE(level.delivered.empty());
            continue;
        }
        // The assertion ends the test when nothing was delivered, so that the lines below do not
        // index an empty list.
        ASSERT_EQ(level.delivered.size(), 1u);
        EXPECT_EQ(level.delivered[0]->kind, c.deliveredKind);
        if (c.deliveredKind == 16) {
            EXPECT_EQ(level.delivered[0]->latitude, 51500000);
            EXPECT_EQ(level.delivered[0]->longitude, -120000);
        }
    }
}

TEST_F(AddressSearchLevelsTest, AddressEntryRemembersTheSessionsPlaceForCodes2And3) {
    SharedRef<Location> origin(std::make_unique<AppLocation>(core.richLocationContext(), 1));
    SharedRef<Location> destination(std::make_unique<AppLocation>(core.richLocationContext(), 4));
    session.origin = origin;
    session.destination = destination;
    // Code 2 stands for the session's origin and code 3 for its destination; the kinds 1 and 4
    // keep the two places apart.
    for (const auto& [code, expected] :
         std::vector<std::pair<int32_t, SharedRef<Location>>>{{2, origin}, {3, destination}}) {
        TestRequester level(code);
        handler->start(&level);
        // A whole address's search comes first, so that isFreeTextSearch is read after
        // chooseCurrentLevel has followed such a search and not on an untouched handler.
        searchWholeAddress();
        core.calls.clear();
        handler->chooseCurrentLevel();
        EXPECT_EQ(calls(), "openScreen(601,0)\n");
        EXPECT_EQ(handler->rememberedPlace(), expected);
        EXPECT_FALSE(handler->isFreeTextSearch());
    }
}

TEST_F(AddressSearchLevelsTest, APlaceFromElsewhereJoinsTheRecentListAndTheShownResults) {
    TestRequester level;
    handler->start(&level);
    // The recent list is on show, though empty, before the place arrives; that is why the shown
    // count can go from 0 to 1 without another showResults.
    handler->showResults();
    EXPECT_EQ(handler->resultCount(), 0);
    auto place = std::make_unique<AppLocation>(core.richLocationContext(), 3);
    place->text1 = String("MX--");
    handler->onPlaceChosen(SharedRef<Location>(std::move(place)));
    EXPECT_EQ(handler->resultCount(), 1);
    // Taking the refresh mark also clears it, so the screen redraws once for one change: the first
    // call is true, the second false.
    EXPECT_TRUE(handler->takeRecentRefresh());
    EXPECT_FALSE(handler->takeRecentRefresh());
    // The list's region changed: the country follows it.
    EXPECT_EQ(utf8(handler->selectedRegionCode()), "MX--");
}

TEST_F(AddressSearchLevelsTest,
       TheDefaultCountryComesFromTheRecentListTheServerOrTheConfiguration) {
    struct Case {
        const char* name;
        const char* recent;   // the recent list's region code
        const char* param15;  // null: absent
        const char* configured;
        bool force;
        const char* expected;
    };
    // The order is the recent list's code, then parameter 15, then the configured region. Force
    // skips the list: "FR--" in the list and "MX--" from the server give "MX--". An unknown code
    // such as "XX--" counts as none, so the search goes on to the next source.
    const Case cases[] = {
        {"the recent list's", "FR--", "MX--", "GB--", false, "FR--"},
        {"the server's when the list has none", "", "MX--", "FR--", false, "MX--"},
        {"the server's when forced", "FR--", "MX--", "GB--", true, "MX--"},
        {"the configured one without the server's", "", nullptr, "FR--", false, "FR--"},
        {"the configured one for an unknown code", "XX--", nullptr, "MX--", false, "MX--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new handler for each row, because a choice made by an earlier row would otherwise be
        // the starting point. The list's code is set after init, since init loads the list from
        // its file.
        handler = std::make_unique<AddressSearchHandler>(core, AddressSearchHandler::kHandlerId);
        handler->init();
        handler->recentLocations().setRegionCode(String(c.recent));
        core.placeData.params.clear();
        // Null leaves the parameter out altogether, which is not the same as an empty one.
        if (c.param15 != nullptr) {
            core.placeData.params[15] = String(c.param15);
        }
        core.placeData.region = String(c.configured);
        handler->chooseDefaultCountry(false, c.force);
        EXPECT_EQ(utf8(handler->selectedRegionCode()), c.expected);
        EXPECT_EQ(utf8(handler->selectedCountry().regionCode), c.expected);
        // The index counts in the list of names, which can begin with other groups, so it is
        // checked by looking up the name it points to.
        EXPECT_EQ(utf8(handler->countryNames()[handler->selectedCountryIndex()]),
                  utf8(handler->selectedCountry().name));
    }
}

TEST_F(AddressSearchLevelsTest, TheSameGroupOnlyMovesTheRegionAndTheChoiceIsStoredWhenAsked) {
    EXPECT_EQ(utf8(handler->selectedRegionCode()), "GB--");
    EXPECT_EQ(utf8(handler->recentLocations().regionCode()), "");
    // Not asked: the list keeps its empty code.
    core.placeData.params[15] = String("FR--");
    // The first argument asks for the choice to be stored, the second forces the server's code.
    // France lies in the same group as the United Kingdom, so the group stays "Europe" and the
    // recent list is not touched.
    handler->chooseDefaultCountry(false, true);
    EXPECT_EQ(utf8(handler->selectedRegionCode()), "FR--");
    EXPECT_EQ(utf8(handler->selectedCountry().name), "France");
    EXPECT_EQ(utf8(handler->countryGroup()), "Europe");
    EXPECT_EQ(utf8(handler->recentLocations().regionCode()), "");

    core.placeData.params[15] = String("MX--");
    handler->chooseDefaultCountry(true, true);
    EXPECT_EQ(utf8(handler->countryGroup()), "America");
    EXPECT_EQ(utf8(handler->recentLocations().regionCode()), "MX--");
    // The list is no longer dirty, so the stored code is not waiting for a later save.
    EXPECT_FALSE(handler->recentLocations().isDirty());
}

TEST_F(AddressSearchLevelsTest, TheCountryListShowsTheOtherGroupsThenTheGroupsCountries) {
    SharedRef<Image> flag(std::make_unique<CatalogueImage>(7));
    core.placeData.groups[0].second[1].image = flag;
    handler->buildCountryList(String());
    const StringList& names = handler->countryNames();
    // The four entries are the other group "America", a null name as divider, and the two
    // countries of Europe. So the first country is at 2 and the count of 2 leaves out the rows
    // above it.
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(utf8(names[0]), "America");
    EXPECT_TRUE(names[1].isNull());
    EXPECT_EQ(utf8(names[2]), "United Kingdom");
    EXPECT_EQ(utf8(names[3]), "France");
    EXPECT_EQ(handler->firstCountryIndex(), 2);
    EXPECT_EQ(handler->countryCount(), 2);
    // Images run parallel to names, with an empty reference where there is none. France's flag is
    // set on the group's second country and so turns up at 2 + 1 = 3.
    ASSERT_EQ(handler->countryImages().size(), 4u);
    EXPECT_TRUE(handler->countryImages()[0].isEmpty());
    EXPECT_EQ(handler->countryImages()[3], flag);

    // With one group there are only its countries.
    core.placeData.groups.pop_back();
    // Without another group the divider goes too, and the countries begin at 0. Code that counts
    // from a fixed 2 would skip both.
    handler->buildCountryList(String("Europe"));
    ASSERT_EQ(handler->countryNames().size(), 2);
    EXPECT_EQ(handler->firstCountryIndex(), 0);
    EXPECT_EQ(utf8(handler->countryNames()[0]), "United Kingdom");
}

TEST_F(AddressSearchLevelsTest, SelectingACountryOrAGroup) {
    handler->buildCountryList(String("Europe"));
    // "America" is in the list, but as a group, and "Atlantis" is not there at all. Neither may
    // change the region.
    for (const char* name : {"America", "Atlantis"}) {
        handler->selectCountry(String(name));
        EXPECT_EQ(utf8(handler->selectedRegionCode()), "GB--") << name;
    }
    handler->selectCountry(String());
    EXPECT_EQ(utf8(handler->recentLocations().regionCode()), "");

    handler->selectCountry(String("France"));
    EXPECT_EQ(utf8(handler->selectedRegionCode()), "FR--");
    // France is the second country after the two leading entries, hence index 3. Unlike a choice
    // made without storing, selecting a country writes its code to the recent list.
    EXPECT_EQ(handler->selectedCountryIndex(), 3);
    EXPECT_EQ(utf8(handler->recentLocations().regionCode()), "FR--");
    EXPECT_FALSE(handler->recentLocations().isDirty());

    // The result tells whether the group changed: a null name and the group already shown give
    // false. Moving to "America" swaps the entries, so "Europe" now heads the list as the other
    // group.
    EXPECT_FALSE(handler->selectCountryGroup(String()));
    EXPECT_FALSE(handler->selectCountryGroup(String("Europe")));
    EXPECT_TRUE(handler->selectCountryGroup(String("America")));
    EXPECT_EQ(utf8(handler->countryNames()[handler->firstCountryIndex()]), "Mexico");
    EXPECT_EQ(utf8(handler->countryNames()[0]), "Europe");
}

TEST_F(AddressSearchLevelsTest, InitLoadsTheRecentListAndTheFixedTextsAndImages) {
    addRecent({"Lyon"});
    core.calls.clear();
    // A second handler on the same core can know "Lyon" through the file alone, so its count of 1
    // shows that adding a place saved it and that init read it back.
    AddressSearchHandler fresh(core, AddressSearchHandler::kHandlerId);
    fresh.init();
    EXPECT_EQ(calls(), "getImageDefault(48)\ngetImageDefault(52)\n");
    EXPECT_EQ(fresh.recentLocations().count(), 1);
    ASSERT_EQ(fresh.fixedTexts().size(), 2);
    // A text appears in these tests as "T" and its id, so "T241" is text 241.
    EXPECT_EQ(utf8(fresh.fixedTexts()[0]), "T241");
    EXPECT_EQ(utf8(fresh.fixedTexts()[1]), "T242");
    EXPECT_EQ(utf8(fresh.entryTitle()), "T162");
}

}  // namespace
}  // namespace kelvor::placestest
