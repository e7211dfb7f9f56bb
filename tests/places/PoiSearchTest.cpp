// The point-of-interest search handler over FakeCore: how a search starts for each centre and
// setting, the pages it reads (clamped, checked, released), paging, browsing, the result
// commands, and failures and cancel.
#include "places/PoiSearch.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AppLocation.h"
#include "tests/places/PoiSearchFixture.h"
#include "ui/UiComponent.h"

namespace kelvor::poitest {
namespace {

using PoiSearchTest = PoiSearchFixture;

// An empty part is found in every text, so a case whose call is "" passes this check whatever was
// logged; such cases rest on the checks of what was sent.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

SharedRef<Location> placeOfKind(FakeCore& core, int32_t kind) {
    auto place = std::make_unique<AppLocation>(core.richLocationContext(), kind);
    place->latitude = 51000000;
    place->longitude = -2000000;
    return SharedRef<Location>(std::move(place));
}

// The outcome of a row is a request sent at once, a message, or a question to the device for its
// position. For example, the current position without a fix sends the stored position as kind 16
// when the setting is on and one is stored, but asks with sendIdentityRequest when none is stored.
TEST_F(PoiSearchTest, StartsOrAsksForTheCentreByCentreSettingFixAndStoredPosition) {
    enum Centre { kPlaceholder, kCurrent, kStored, kOther };
    struct Case {
        const char* name;
        Centre centre;
        bool aroundPosition;
        bool fix;
        bool stored;
        // A call that must be made, the centre kind sent (none: nothing sent), the search kind.
        const char* call;
        int32_t sentKind;
        int32_t searchKind;
    };
    // Marks rows that send nothing. It can't be -1, since that is the kind sent for the
    // placeholder centre.
    constexpr int32_t kNone = -99;
    const Case cases[] = {
        {"no centre", kPlaceholder, false, false, false, "showMessage(\"T109\",3,5000)", kNone, 6},
        {"no centre, around position", kPlaceholder, true, false, false, "", -1, 6},
        {"position, no fix", kCurrent, false, false, false,
         "showMessage(\"T108\",1,2147483647)", kNone, 7},
        {"position with a fix", kCurrent, false, true, false, "", 12, 6},
        {"position, no fix, stored", kCurrent, true, false, true, "", 16, 6},
        {"position, no fix, none stored", kCurrent, true, false, false,
         "sendIdentityRequest(listener,50,0)", kNone, 6},
        {"stored position", kStored, false, false, false, "", 16, 6},
        {"a place", kOther, false, false, false, "", 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests left by the previous row go first, or submitted() would count them for this
        // one.
        queue.manager.cancelRequests(search->request());
        make(&tree);
        session.startLocation = placeOfKind(core, 12);
        session.storedPosition.reset();
        // On while beginSearch runs, the setting makes the search begin at the current position;
        // off, at the placeholder. The row's own value is set further down, so "position, no fix"
        // begins with the setting on and starts the search with it off.
        core.placeData.storedPosition = c.centre == kCurrent;
        search->beginSearch(&results, 0);
        if (c.centre == kStored) {
            (void)search->onCentreChosen(placeOfKind(core, 16));
        } else if (c.centre == kOther) {
            chooseCentre();
        }
        core.placeData.storedPosition = c.aroundPosition;
        core.currentFix = c.fix;
        if (c.stored) {
            GeoPoint point;
            point.latitude = 52000000;
            point.longitude = 1000000;
            // One minute ahead of the fake clock, so the position does not count as old when
            // startSearch looks at it.
            point.time = static_cast<int32_t>(core.services.GetUptimeMillis()) + 60000;
            session.storedPosition = point;
        }
        core.calls.clear();
        search->startSearch();
        const std::string made = calls();
        EXPECT_TRUE(contains(made, c.call)) << made;
        EXPECT_EQ(search->searchKind(), c.searchKind);
        if (c.sentKind == kNone) {
            EXPECT_EQ(submitted(), 0);
            continue;
        }
        ASSERT_EQ(submitted(), 1);
        EXPECT_EQ(request().firstIndex, 0);
        EXPECT_EQ(request().lastIndex, 19);
        EXPECT_EQ(request().categoryId, 10);
        ASSERT_FALSE(request().centre.isEmpty());
        EXPECT_EQ(request().centre->kind, c.sentKind);
        EXPECT_TRUE(contains(made, "showConfirmDefault(listener,\"T135\")")) << made;
    }
}

// Brings the search to the point where it waits for the device: the current position is the
// centre, with no fix and no stored position, so startSearch registers the search as location
// listener. The tests then answer through that listener in place of the device.
class PoiSearchPositionTest : public PoiSearchFixture {
protected:
    void SetUp() override {
        session.startLocation = placeOfKind(core, 12);
        core.placeData.storedPosition = true;
        search->beginSearch(&results, 0);
        search->startSearch();
        ASSERT_EQ(core.locationListener, search.get());
        core.calls.clear();
    }
};

TEST_F(PoiSearchPositionTest, TheDevicePositionRunsTheSearchFromIt) {
    // The answer resumes the waiting search by itself: no second startSearch is needed, and the
    // delivered place becomes the centre sent.
    core.locationListener->onLocation(placeOfKind(core, 16));
    ASSERT_EQ(submitted(), 1);
    EXPECT_EQ(request().centre->kind, 16);
    EXPECT_FALSE(contains(calls(), "sendIdentityRequest"));
}

TEST_F(PoiSearchPositionTest, NoPositionOpensTheCentreChoiceWithoutAskingAgain) {
    // Both ways of getting no position, an empty place and an error, go to the same listener one
    // after the other and must end alike: centre choice opened, nothing sent.
    for (const bool failure : {false, true}) {
        if (failure) {
            core.locationListener->onLocationError(String("no answer"));
        } else {
            core.locationListener->onLocation(SharedRef<Location>());
        }
        // Read once and kept, since calls() empties the log as it returns it.
        const std::string made = calls();
        EXPECT_TRUE(contains(made, "createHandler(601)")) << made;
        EXPECT_FALSE(contains(made, "sendIdentityRequest")) << made;
        EXPECT_EQ(search->searchKind(), PoiSearch::kKindNoPosition);
        EXPECT_EQ(submitted(), 0);
    }
}

TEST_F(PoiSearchTest, WithoutCategoriesTheSearchIsRefused) {
    PoiCategories empty(core.services, core.services);
    make(&empty);
    search->beginSearch(&results, 0);
    // A centre is chosen first, so the refusal can come from the empty category tree alone.
    chooseCentre();
    core.calls.clear();
    search->startSearch();
    EXPECT_EQ(calls(), "showMessage(\"T612\",3,3000)\n");
    EXPECT_EQ(submitted(), 0);
}

TEST_F(PoiSearchTest, APageAnnouncingMoreThanTwentyKeepsTwenty) {
    searchWithPage(60, 0, 20);
    // The page starts at 20 and announces 25 places, P20 to P44. Twenty are kept, so the next
    // index is 20 + 20 = 40 rather than 45, and index 19 holds P39. The next window then begins at
    // P40 and skips nothing.
    answer(pageOf(60, 20, 25, placesFrom(20, 25)));
    EXPECT_EQ(search->firstIndex(), 20);
    EXPECT_EQ(search->nextIndex(), 40);
    EXPECT_EQ(search->totalCount(), 60);
    EXPECT_EQ(search->selectedIndex(), 1);
    EXPECT_EQ(nameAt(19), "P39");
    EXPECT_EQ(nameAt(20), "none");
}

TEST_F(PoiSearchTest, AShorterPageReleasesTheTailOfTheLongerOne) {
    searchWithPage(25, 0, 20);
    EXPECT_EQ(nameAt(19), "P19");
    answer(pageOf(25, 20, 5, placesFrom(20, 5)));
    EXPECT_EQ(nameAt(4), "P24");
    EXPECT_EQ(nameAt(5), "none");
    // Indices 5 to 19 held P5 to P19 of the first page. Running a command on each shows that none
    // of those places can still be reached through the selection.
    for (int32_t i = 5; i < PoiSearch::kPageSize; ++i) {
        search->setSelectedIndex(i);
        search->navigateToSelected();
    }
    EXPECT_FALSE(contains(calls(), "navigateTo"));
}

TEST_F(PoiSearchTest, AResultOfAnUnknownCategoryTakesTheChosenOne) {
    search->beginSearch(&results, 0);
    chooseCentre();
    search->openCategoryRoot();
    // Index 0 descends into Food and index 1 there takes a leaf, so the chosen category is 12. The
    // place with category 77, which the tree lacks, gets icon 12, while the known 11 stays.
    search->chooseCategoryAt(0);
    search->chooseCategoryAt(1);  // Bakery 12
    search->startSearch();
    answer(pageOf(2, 0, 2, {{"Known", 11}, {"Unknown", 77}}));
    auto* known = dynamic_cast<StoredLocation*>(search->resultAt(0).get());
    auto* unknown = dynamic_cast<StoredLocation*>(search->resultAt(1).get());
    ASSERT_NE(known, nullptr);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(known->iconId, 11);
    EXPECT_EQ(unknown->iconId, 12);
    EXPECT_EQ(known->kind, Location::kKindStored);
}

TEST_F(PoiSearchTest, TheFirstPageShowsTheResultScreen) {
    search->beginSearch(&results, 0);
    chooseCentre();
    search->startSearch();
    EXPECT_TRUE(search->resultsScreenOpen());
    core.calls.clear();
    answer(pageOf(1, 0, 1, placesFrom(0, 1)));
    // The order matters: the dialog closes before the result screen comes up. showScreen logs null
    // because no component is registered under 612 here; the next test registers one and sees 612.
    EXPECT_EQ(calls(), "dismissDialog(0)\nreturnToScreen(612)\nshowScreen(null)\n");
}

// The program's own screens list every page, also for a set in phase 2 (the map's, which takes
// places without a list): the page is shown on screen 612, not handed over as an array.
TEST_F(PoiSearchTest, TheOwnScreensListThePageForASetInPhaseTwo) {
    UiComponent resultsScreen(core, PoiSearch::kResultsScreenId);
    core.components[PoiSearch::kResultsScreenId] = &resultsScreen;
    results.phase = PoiSearch::kPhaseNoScreen;
    search->beginSearch(&results, 0);
    chooseCentre();
    search->startSearch();
    EXPECT_TRUE(search->resultsScreenOpen());
    core.calls.clear();
    answer(pageOf(1, 0, 1, placesFrom(0, 1)));
    EXPECT_EQ(calls(), "dismissDialog(0)\nreturnToScreen(612)\nshowScreen(612)\n");
    EXPECT_EQ(core.currentScreenId(), PoiSearch::kResultsScreenId);
    EXPECT_EQ(nameAt(0), "P0");
    EXPECT_TRUE(results.picked.empty());
}

TEST_F(PoiSearchTest, ServerScreensReceiveThePageAsAnArray) {
    search->beginSearch(&results, 0);
    TestResultSet server;
    server.phase = PoiSearch::kPhaseNoScreen;
    // The server's set is in the phase without a screen, so the page goes to its picked places and
    // not to screen 612. The page starts at 4, hence picked[1] is P5, and the own screens' next
    // index stays 0.
    search->beginSearchAt(&server, placeOfKind(core, 3));
    search->startSearch();
    EXPECT_FALSE(search->resultsScreenOpen());
    core.calls.clear();
    answer(pageOf(9, 4, 2, placesFrom(4, 2)));
    ASSERT_EQ(server.picked.size(), 2u);
    EXPECT_EQ(utf8(server.picked[1]->titleText(true)), "P5");
    EXPECT_EQ(search->nextIndex(), 0);
    EXPECT_FALSE(contains(calls(), "612"));
}

TEST_F(PoiSearchTest, AnUnreadablePageIsDroppedWithOnlyTheDialogDismissed) {
    searchWithPage(3, 0, 3);
    const Bytes whole = pageOf(3, 0, 3, placesFrom(0, 3));
    // Three ints make the 12-byte header: total 3, first 0, count INT32_MAX, and no places after
    // it. The reader has to hold the count against the bytes left instead of making room for it.
    ByteStream huge(16);
    for (const int32_t value : {3, 0, INT32_MAX}) {
        ASSERT_EQ(huge.writeInt(value), ByteStream::kOk);
    }
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The header cut after 6 bytes ends inside its second int; the last case loses 3 bytes of its
    // third place, after two that read whole.
    const Case cases[] = {
        {"cut header", Bytes(whole.begin(), whole.begin() + 6)},
        {"count beyond the bytes", Bytes(huge.readPointer(), huge.readPointer() + 12)},
        {"negative count", pageOf(3, 0, -1, {})},
        {"cut result", Bytes(whole.begin(), whole.end() - 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.bytes);
        // Nothing is taken from a page that fails part way: P2 and the next index 3 are those of
        // the page before.
        EXPECT_EQ(calls(), "dismissDialog(0)\n");
        EXPECT_EQ(nameAt(2), "P2");
        EXPECT_EQ(search->nextIndex(), 3);
    }
}

TEST_F(PoiSearchTest, AnotherReplyTypeChangesNothing) {
    searchWithPage(3, 0, 3);
    answer(pageOf(1, 0, 1, {{"Other"}}), 4);
    // Not even the dialog is dismissed, unlike for an unreadable page of the right type.
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(nameAt(0), "P0");
}

TEST_F(PoiSearchTest, PagingRequestsTheWindowBeforeOrAfter) {
    struct Case {
        int32_t total;
        int32_t first;
        int32_t count;
        bool next;
        int32_t requested;  // -1: nothing requested
    };
    // Going back subtracts 20 and stops at 0: from 10 it asks for 0, from 45 for 25. Going on adds
    // the places held: 10 + 20 = 30 reaches the total of 30, so nothing is asked; 20 + 20 = 40 is
    // below 50 and goes out.
    const Case cases[] = {
        {30, 10, 20, false, 0}, {30, 0, 20, false, 0}, {70, 45, 20, false, 25},
        {30, 10, 20, true, -1}, {50, 20, 20, true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + (c.next ? " next" : " previous"));
        searchWithPage(c.total, c.first, c.count);
        queue.manager.cancelRequests(search->request());
        search->requestResultPage(c.next);
        if (c.requested < 0) {
            EXPECT_EQ(submitted(), 0);
            continue;
        }
        ASSERT_EQ(submitted(), 1);
        EXPECT_EQ(request().firstIndex, c.requested);
        EXPECT_EQ(request().lastIndex, c.requested + 19);
    }
}

TEST_F(PoiSearchTest, BrowsingDescendsChoosesAndGoesUp) {
    search->beginSearch(&results, 0);
    EXPECT_EQ(utf8(search->categoryTitle(search->chosenCategory())), "Food");
    search->openCategoryRoot();
    EXPECT_EQ(utf8(search->categoryTitle(search->currentNode())), "T261");
    StringList names;
    ASSERT_TRUE(search->childCategoryNames(names));
    EXPECT_EQ(utf8(names[1]), "Fuel");
    // A leaf is chosen without moving; the next call still picks from the root's children.
    search->chooseCategoryAt(1);  // Fuel, a leaf
    EXPECT_EQ(search->chosenCategory()->id(), 20);
    search->chooseCategoryAt(0);  // Food: descends
    EXPECT_EQ(search->currentNode()->id(), 10);
    EXPECT_EQ(search->selectedChild(), 0);
    core.calls.clear();
    search->goUpCategory();
    EXPECT_EQ(search->currentNode()->id(), 0);
    EXPECT_EQ(search->selectedChild(), 0);
    EXPECT_EQ(calls(), "showTopScreen()\n");
    // The root has no parent, so the second step up leaves the screen with goBack instead.
    search->goUpCategory();
    EXPECT_EQ(calls(), "goBack(1)\n");
    EXPECT_EQ(utf8(search->categoryTitle(nullptr)), "");
    // Past the last child: ignored, and Fuel (20) stays chosen.
    search->chooseCategoryAt(7);
    EXPECT_EQ(search->chosenCategory()->id(), 20);
}

TEST_F(PoiSearchTest, ALeafChosenForServerScreensLeavesTheOwnScreensChoice) {
    search->beginSearch(&results, 0);
    search->openCategoryRoot();
    search->chooseCategoryAt(1);
    TestResultSet server;
    // The server's set starts from the default Food (10), not from Fuel (20) chosen above for the
    // own screens.
    search->beginSearchAt(&server, SharedRef<Location>());
    EXPECT_EQ(search->chosenCategory()->id(), 10);
    search->openCategoryRoot();
    search->chooseCategoryAt(0);
    search->chooseCategoryAt(1);
    EXPECT_EQ(search->chosenCategory()->id(), 12);
    search->beginSearch(&results, 0);  // a new search of set A starts from the default again
    EXPECT_EQ(search->chosenCategory()->id(), 10);
}

TEST_F(PoiSearchTest, EachCommandActsOnlyOnAResultOfThePage) {
    struct Command {
        const char* name;
        void (PoiSearch::*run)();
        const char* call;
        // Whether the command also calls for handler 601; showing the details does not.
        bool recent;
    };
    const Command commands[] = {
        {"details", &PoiSearch::showSelectedDetails,
         "showPlaceResult(place,\"P1\",null,\"0123\",\"P1\",requester)", false},
        {"call", &PoiSearch::callSelected, "setStatusText(\"0123\")", true},
        {"sms", &PoiSearch::sendSelectedBySms, "sendLocationSms(place,\"P1\",\"0123\")", true},
        {"navigate", &PoiSearch::navigateToSelected, "navigateTo(place)", true},
        {"save", &PoiSearch::saveSelectedToAddressBook, "editAddressBookEntry(place,612)", true},
    };
    search->beginSearch(&results, 0);
    chooseCentre();
    search->startSearch();
    answer(pageOf(2, 0, 2, {{"P0", 11}, {"P1", 11, 40, "0123"}}));
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        // One below and one past the two places of the page; a command has to find nothing there
        // and log nothing.
        for (const int32_t index : {-1, 2}) {
            core.calls.clear();
            search->setSelectedIndex(index);
            (search.get()->*command.run)();
            EXPECT_EQ(calls(), "");
        }
        search->setSelectedIndex(1);
        (search.get()->*command.run)();
        const std::string made = calls();
        EXPECT_TRUE(contains(made, command.call)) << made;
        EXPECT_EQ(contains(made, "createHandler(601)"), command.recent) << made;
    }
    // P0 came without a phone number, so calling it gives a message instead of a call.
    search->setSelectedIndex(0);
    search->callSelected();
    EXPECT_TRUE(contains(calls(), "showMessage(\"T74\",3,5000)"));
}

TEST_F(PoiSearchTest, SelectShowsTheDetailsOrHandsACopyByPhase) {
    searchWithPage(1, 0, 1);
    results.phase = PoiSearch::kPhaseDetails;
    search->setSelectedIndex(0);
    search->openSelectedResult();
    EXPECT_TRUE(contains(calls(), "showPlaceResult"));
    EXPECT_TRUE(results.taken.empty());
    // In phase 0 the result is handed to the set. It gets a copy, so the pointers differ while the
    // title is the same.
    results.phase = 0;
    search->openSelectedResult();
    ASSERT_EQ(results.taken.size(), 1u);
    EXPECT_NE(results.taken[0].get(), search->resultAt(0).get());
    EXPECT_EQ(utf8(results.taken[0]->titleText(true)), "P0");
}

TEST_F(PoiSearchTest, ASessionForgottenOnceIsResentOnceThenReported) {
    searchWithPage(40, 0, 20);
    const SharedRef<ServerMessage> message = search->request();
    // The first report of an unknown session sends the message again silently; the second is
    // passed on as code, text and 6000.
    search->onRequestFailed(message, RequestSender::kSessionUnknown, String("gone"));
    EXPECT_EQ(sender.sent.size(), 1u);
    search->onRequestFailed(message, RequestSender::kSessionUnknown, String("gone"));
    EXPECT_EQ(sender.sent.size(), 1u);
    ASSERT_EQ(sender.reported.size(), 1u);
    EXPECT_EQ(sender.reported[0], "-61,gone,6000");
    // The next page is a new request of the same message: it may go again once more.
    search->requestResultPage(true);
    search->onRequestFailed(message, RequestSender::kSessionUnknown, String("gone"));
    EXPECT_EQ(sender.sent.size(), 2u);
    // A code other than kSessionUnknown is reported at once, without another send.
    search->onRequestFailed(message, -3, String("timeout"));
    EXPECT_EQ(sender.reported.back(), "-3,timeout,6000");
}

TEST_F(PoiSearchTest, CancelEndsTheSearchAndGoesBack) {
    search->beginSearch(&results, 0);
    chooseCentre();
    search->startSearch();
    ASSERT_EQ(submitted(), 1);
    core.calls.clear();
    // The cancel arrives through the dialog's listener, withdraws the queued request and then goes
    // back.
    core.confirmListener->onCancel(1);
    EXPECT_EQ(submitted(), 0);
    EXPECT_EQ(calls(), "cancelCurrentRequest()\ngoBack(1)\nreleaseHelper(0,0)\n");
}

TEST_F(PoiSearchTest, TheCentreListenerAnswersForTheAddressSearch) {
    search->beginSearch(&results, 0);
    EXPECT_EQ(search->requestCodeFor(3, 4), 34);
    EXPECT_EQ(search->answerMode(), 0);
    EXPECT_EQ(utf8(search->menuTitle(0, 0)), "T246");
    search->startSearchKind6();
    EXPECT_EQ(search->requestCode(), 6);
    // A busy result set makes chooseCentre do nothing, yet a place delivered in that state still
    // becomes the centre.
    results.state = PoiSearch::kStateBusy;
    core.calls.clear();
    search->chooseCentre();
    EXPECT_EQ(calls(), "");
    (void)search->deliverPlace(placeOfKind(core, 3));
    EXPECT_EQ(search->centre()->kind, 3);
    search->discardResults();
    EXPECT_EQ(results.cleared.size(), 1u);
}

}  // namespace
}  // namespace kelvor::poitest
