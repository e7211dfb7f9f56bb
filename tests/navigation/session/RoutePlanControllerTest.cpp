/*
 * Checks the questions about start and destination that come before a route is planned. In the
 * usual path confirmStart returns 0 and leaves a pending code, a chosen place is delivered, and
 * the code decides which end of the route it becomes and how planning resumes. Tables whose rows
 * leave a code pending build a fresh RoutePlanFixture for each row, so nothing carries over.
 * takeCalls hands over the recorded core calls as text and empties the log, so the order of calls
 * counts and setup calls are cleared beforehand.
 */
#include "navigation/session/RoutePlanController.h"

#include <string>

#include <gtest/gtest.h>

#include "foundation/RichLocation.h"
#include "foundation/StoredLocation.h"
#include "tests/navigation/session/RoutePlanFixture.h"

namespace kelvor::test {
namespace {

using Controller = RoutePlanController;

// Result 1 lets the planning go ahead and 0 holds it back. From the current position, reason 1
// asks without a fix and goes ahead with one, while reason 3 asks even with one.
TEST(RoutePlanController, ConfirmStartGoesAheadOrAsksForAStartPoint) {
    constexpr int32_t kHere = NavSession::kKindCurrentPosition;
    constexpr int32_t kAddress = 1;
    const struct {
        int32_t reason;
        int32_t flag;
        int32_t originKind;
        bool fix;
        bool pending;  // a start point was asked for before this call
        int32_t result;
        int32_t code;  // the pending code after the call (0: none set)
        bool searched;
    } cases[] = {
        // Away from the current position every planning goes ahead.
        {0, 0, kAddress, false, false, 1, 0, false},
        {4, 1, kAddress, false, false, 1, 0, false},
        // Guidance without the flag needs no fix; itinerary and preview ask even with one.
        {2, 0, kHere, false, false, 1, 0, false},
        {2, 1, kHere, true, false, 0, Controller::kCodeGuidanceStart, true},
        {0, 1, kHere, true, false, 0, Controller::kCodeGuidanceStart, true},
        {1, 0, kHere, false, false, 0, Controller::kCodePlanStart, true},
        {1, 0, kHere, true, false, 1, 0, false},
        {3, 0, kHere, true, false, 0, Controller::kCodePlanStart, true},
        {0, 0, kHere, true, false, 0, Controller::kCodeItineraryStart, true},
        {4, 0, kHere, true, false, 0, Controller::kCodeDriveFrom, true},
        // The planning resumed after the question: only the current position without a fix
        // holds it back, and the question is not asked again.
        {0, 0, kAddress, false, true, 1, Controller::kCodeItineraryStart, false},
        {0, 0, kHere, true, true, 1, Controller::kCodeItineraryStart, false},
        {0, 0, kHere, false, true, 0, Controller::kCodeItineraryStart, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "reason " << c.reason << " flag " << c.flag << " kind " << c.originKind
                     << " fix " << c.fix << " pending " << c.pending);
        RoutePlanFixture f;
        // On a fresh fixture the origin is the current position, so this call asks and leaves
        // kCodeItineraryStart. The rows with pending set expect that code even where the second
        // call returns 1, because going ahead does not clear it.
        if (c.pending) {
            ASSERT_EQ(f.controller.confirmStart(0, 0), 0);
        }
        f.session.origin = c.originKind == kHere ? f.session.startLocation : f.place(c.originKind);
        f.core.currentFix = c.fix;
        // The first question already opened the address search; left in the log, it would count as
        // a search made by the call under test.
        f.core.calls.clear();
        EXPECT_EQ(f.controller.confirmStart(c.reason, c.flag), c.result);
        EXPECT_EQ(f.controller.pendingCode(), c.code);
        // An answer is awaited just when this call asked the question itself. In the last row the
        // result is 0 too, but the question came before, so nothing is awaited any more.
        EXPECT_EQ(f.controller.answerPending(), c.result == 0 && !c.pending);
        EXPECT_EQ(f.takeCalls().find("openAddressSearch") != std::string::npos, c.searched);
    }
}

// The reason and flag of the question have to survive until the place arrives: confirmStart(1, 0)
// comes back as beginRoutePlanningConfirmed(1,0).
TEST(RoutePlanController, AStartPointChosenAfterTheQuestionLetsThePlanningGoOn) {
    RoutePlanFixture f;
    ASSERT_EQ(f.controller.confirmStart(1, 0), 0);
    EXPECT_EQ(f.controller.requestCode(), Controller::kCodePlanStart);
    const SharedRef<Location> start = f.place(1, "Station Road");
    f.core.calls.clear();
    EXPECT_EQ(f.controller.deliverPlace(start), 0);
    EXPECT_EQ(f.takeCalls(), "beginRoutePlanningConfirmed(1,0)\n");
    // Pointers are compared, so the session must hold the delivered object itself and not an equal
    // copy.
    EXPECT_EQ(f.session.origin.get(), start.get());
    // The core resumes the planning and asks again.
    EXPECT_EQ(f.controller.confirmStart(1, 0), 1);
    EXPECT_FALSE(f.controller.answerPending());
}

// The pending code picks both the end of the route and the next call. The planning codes resume
// with the reason and flag they were asked with, except that reason 4 comes back as 2. kCodeStart
// sets the origin but just returns to screen 300, and a code that is unknown or not set fills in
// the destination.
TEST(RoutePlanController, TheChosenPlaceGoesWhereThePendingCodeSays) {
    using Ask = void (*)(RoutePlanFixture&);
    const struct {
        const char* start;  // what set the code
        // Lambdas without captures convert to this plain function pointer. A failing ASSERT inside
        // one leaves just the lambda, so the test body checks the code again after the call.
        Ask ask;
        int32_t code;
        bool origin;  // the place is the origin, else the destination
        const char* call;
    } cases[] = {
        {"itinerary", [](RoutePlanFixture& f) { ASSERT_EQ(f.controller.confirmStart(0, 0), 0); },
         Controller::kCodeItineraryStart, true, "beginRoutePlanningConfirmed(0,0)\n"},
        {"options", [](RoutePlanFixture& f) { ASSERT_EQ(f.controller.confirmStart(1, 0), 0); },
         Controller::kCodePlanStart, true, "beginRoutePlanningConfirmed(1,0)\n"},
        {"guidance", [](RoutePlanFixture& f) { ASSERT_EQ(f.controller.confirmStart(2, 1), 0); },
         Controller::kCodeGuidanceStart, true, "beginRoutePlanningConfirmed(2,1)\n"},
        {"drive from", [](RoutePlanFixture& f) { ASSERT_EQ(f.controller.confirmStart(4, 0), 0); },
         Controller::kCodeDriveFrom, true, "beginRoutePlanningConfirmed(2,0)\n"},
        {"a start point alone", [](RoutePlanFixture& f) { f.controller.setPendingCode(2); },
         Controller::kCodeStart, true, "returnToScreen(300)\n"},
        {"destination", [](RoutePlanFixture& f) { f.controller.chooseDestination(); },
         Controller::kCodeDestination, false, "returnToScreen(300)\n"},
        {"an unknown code", [](RoutePlanFixture& f) { f.controller.setPendingCode(99); }, 99, false,
         "returnToScreen(300)\n"},
        {"nothing asked", [](RoutePlanFixture&) {}, Controller::kCodeNone, false,
         "returnToScreen(300)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        RoutePlanFixture f;
        c.ask(f);
        ASSERT_EQ(f.controller.pendingCode(), c.code);
        const SharedRef<Location> chosen = f.place(1, "Mill Lane");
        const SharedRef<Location> destination = f.session.destination;
        f.core.calls.clear();
        f.controller.onLocationChosen(chosen);
        EXPECT_EQ(f.takeCalls(), c.call);
        // One end may change; the other must keep the object it had before the choice.
        EXPECT_EQ(f.session.origin.get(), c.origin ? chosen.get() : f.session.startLocation.get());
        EXPECT_EQ(f.session.destination.get(), c.origin ? destination.get() : chosen.get());
    }
}

// An empty reference is a choice that brought no place. Even with a question open it must neither
// resume the planning nor overwrite an end of the route with null.
TEST(RoutePlanController, NoPlaceChangesNothing) {
    RoutePlanFixture f;
    ASSERT_EQ(f.controller.confirmStart(4, 0), 0);
    const SharedRef<Location> destination = f.session.destination;
    f.core.calls.clear();
    f.controller.onLocationChosen(SharedRef<Location>());
    EXPECT_EQ(f.takeCalls(), "");
    EXPECT_EQ(f.session.origin.get(), f.session.startLocation.get());
    EXPECT_EQ(f.session.destination.get(), destination.get());
}

// The first line depends on the position source as well as on the code: reason 0 gives "Start from
// where?" with a source available and "Start without a position" without one. Reason 4 leaves both
// texts empty.
TEST(RoutePlanController, TheMenuReadsItsTitleAndFirstLineFromThePendingCode) {
    const struct {
        int32_t reason;  // -1: the destination is chosen
        int32_t flag;
        bool position;
        const char* firstLine;
        const char* title;
    } cases[] = {
        {-1, 0, true, "", "To"},
        {2, 1, true, "Start of the drive", "From"},
        {1, 0, true, "Start of the route", "From"},
        {0, 0, true, "Start from where?", "From"},
        {0, 0, false, "Start without a position", "From"},
        {4, 0, true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reason << "," << c.flag << " position " << c.position);
        RoutePlanFixture f;
        f.source->available = c.position;
        if (c.reason < 0) {
            f.controller.chooseDestination();
        } else {
            ASSERT_EQ(f.controller.confirmStart(c.reason, c.flag), 0);
        }
        String line;
        f.controller.menuText(line, 1);
        EXPECT_EQ(utf8(line), c.firstLine);
        EXPECT_EQ(utf8(f.controller.menuTitle(0, 0)), c.title);
        EXPECT_EQ(f.controller.requestCodeFor(0, 0), f.controller.pendingCode());
        EXPECT_EQ(f.controller.answerMode(), 0);
    }
}

// An unset destination ends in a message before a fix is asked for. The current position needs a
// fix first, and without one the action stops after asking; an address goes straight to its
// action.
TEST(RoutePlanController, DestinationActionsCheckTheDestinationFirst) {
    const struct {
        const char* destination;
        bool fix;
        const char* map;
        const char* nearby;
        const char* store;
    } cases[] = {
        {"here", false, "getCurrentFixQuiet(15,1)\n", "getCurrentFixQuiet(15,1)\n",
         "getCurrentFixQuiet(15,1)\n"},
        {"here", true, "getCurrentFixQuiet(15,1)\nnavigateTo(place)\n",
         "getCurrentFixQuiet(15,1)\nshowPlaceResults(place,requester)\n",
         "getCurrentFixQuiet(15,1)\neditAddressBookEntry(place,300)\n"},
        {"unset", true, "showMessage(\"Choose a destination first.\",3,5000)\n",
         "showMessage(\"Choose a destination first.\",3,5000)\n",
         "showMessage(\"Choose a destination first.\",3,5000)\n"},
        {"address", false, "navigateTo(place)\n", "showPlaceResults(place,requester)\n",
         "editAddressBookEntry(place,300)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.destination << " fix " << c.fix);
        RoutePlanFixture f;
        const std::string kind = c.destination;
        if (kind == "here") {
            f.session.destination = f.session.startLocation;
        } else if (kind == "address") {
            f.session.destination = f.place(1, "Mill Lane");
        }
        f.core.currentFix = c.fix;
        f.core.calls.clear();
        f.controller.showDestinationOnMap();
        EXPECT_EQ(f.takeCalls(), c.map);
        f.controller.showNearDestination();
        EXPECT_EQ(f.takeCalls(), c.nearby);
        // The result list may hand the place back to the controller.
        const bool shown = std::string(c.nearby).find("showPlaceResults") != std::string::npos;
        // The cast gives the address of the controller's PlaceRequester part, which is the pointer
        // the core records. Where the action stopped early, no listener may be left behind.
        EXPECT_EQ(f.core.placeListener,
                  shown ? static_cast<PlaceRequester*>(&f.controller) : nullptr);
        f.controller.storeDestination();
        EXPECT_EQ(f.takeCalls(), c.store);
    }
}

// The text sent depends on the type of the place: a stored one gives storedText7, a rich one
// phoneNumber. A plain place gives an empty text, and its title must not be used instead.
TEST(RoutePlanController, SendingTheDestinationTakesTheTextOfStoredAndRichPlaces) {
    RoutePlanFixture f;
    auto stored = std::make_unique<StoredLocation>(f.places);
    stored->kind = Location::kKindStored;
    stored->storedText7 = String("+44 20 7946 0000");
    auto rich = std::make_unique<RichLocation>(f.core.richLocationContext());
    rich->phoneNumber = String("+44 20 7946 0001");
    auto plain = std::make_unique<AppLocation>(f.places, 1);
    plain->title = String("Mill Lane");
    // The moves hand the places over to the table, so the three pointers above are empty
    // afterwards and their fields have to be filled before this point.
    const struct {
        SharedRef<Location> place;
        const char* call;
    } cases[] = {
        {SharedRef<Location>(std::move(stored)),
         "sendLocationSms(place,\"+44 20 7946 0000\",\"\")\n"},
        {SharedRef<Location>(std::move(rich)),
         "sendLocationSms(place,\"+44 20 7946 0001\",\"\")\n"},
        {SharedRef<Location>(std::move(plain)), "sendLocationSms(place,\"\",\"\")\n"},
    };
    for (const auto& c : cases) {
        f.session.destination = c.place;
        f.core.calls.clear();
        f.controller.sendDestination();
        EXPECT_EQ(f.takeCalls(), c.call);
    }
}

// The third argument picks the core call: 0 leads to beginRoutePlanningConfirmed and 1 to
// beginRoutePlanning, with the first two arguments passed on unchanged.
TEST(RoutePlanController, StartPlanningAsksTheRouteQuestionUnlessConfirmed) {
    RoutePlanFixture f;
    ASSERT_EQ(f.controller.confirmStart(0, 0), 0);
    f.core.calls.clear();
    f.controller.startPlanning(3, 0, 0);
    // confirmStart had left an answer awaited; starting a planning directly drops it.
    EXPECT_FALSE(f.controller.answerPending());
    f.controller.startPlanning(0, 0, 1);
    EXPECT_EQ(f.takeCalls(), "beginRoutePlanningConfirmed(3,0)\nbeginRoutePlanning(0,0)\n");
}

// The line is empty for a destination that is unset or is the current position, and for a place
// whose name is empty or equal to its address.
TEST(RoutePlanController, TheDestinationRowTexts) {
    RoutePlanFixture f;
    EXPECT_EQ(utf8(f.controller.destinationLine()), "");
    f.session.destination = f.session.startLocation;
    EXPECT_EQ(utf8(f.controller.destinationLine()), "");
    // Under the label (the place as the core describes it in one line) the address goes only
    // where the place has a name above it.
    struct Case {
        const char* name;
        const char* address;
        const char* line;
    };
    // In the last row the name and the separator after it are cut from "Kings Restaurant, 1 Alder
    // Street", which leaves "1 Alder Street".
    const Case cases[] = {
        {"Anna Home", "Alder Street 81", "Alder Street 81"},
        {"Anna Home", "", ""},
        {"", "Alder Street 81", ""},
        {"Alder Street 81", "Alder Street 81", ""},
        // A place found by a search: its description begins with its name.
        {"Kings Restaurant", "Kings Restaurant, 1 Alder Street", "1 Alder Street"},
    };
    for (const Case& c : cases) {
        SharedRef<Location> place = f.place(1, c.name);
        place->text7 = String(c.address);
        f.session.destination = place;
        EXPECT_EQ(utf8(f.controller.destinationLine()), c.line) << c.name << c.address;
    }
    // The last row's place is still the destination. With the log emptied, the label has to make
    // exactly one call to the core.
    f.core.calls.clear();
    (void)f.controller.destinationLabel();
    EXPECT_EQ(f.takeCalls(), "positionStateLine(1)\n");
}

}  // namespace
}  // namespace kelvor::test
