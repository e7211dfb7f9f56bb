// Handler 102 over FakeCore with the real address search (handler 601): what it takes from a
// place of each kind, the lookup of an unresolved place behind the wait dialog, and where each
// command of the details screen leads.
#include "places/PoiResultList.h"

#include "foundation/AppLocation.h"
#include "foundation/RichLocation.h"
#include "foundation/StoredLocation.h"
#include "tests/places/AddressSearchFixture.h"
#include "tests/support/FakeImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvor::placestest {
namespace {

// Both coordinates are non-zero on purpose: the list shows a position only when neither is zero,
// so a zero here would empty the coordinate texts that the table test expects for each kind.
constexpr int32_t kLatitude = 51500000;
constexpr int32_t kLongitude = -120000;

// A requester of a settable code that keeps the places handed back and which operation took
// each.
class HandBackRequester : public PlaceRequester {
public:
    // The code decides whether the list hands places back at all: 4 receives them, while 5 stands
    // for a requester that must be left alone.
    explicit HandBackRequester(int32_t code) : code(code) {}
    int32_t requestCode() override { return code; }
    int32_t deliverPlace(SharedRef<Location> place) override { return take("deliver", place); }
    int32_t editPlace(SharedRef<Location> place) override { return take("edit", place); }
    int32_t removePlace(SharedRef<Location> place) override { return take("remove", place); }

    int32_t code;
    std::vector<SharedRef<Location>> received;
    std::string operations;

private:
    // Each call appends its name without a separator, so one "deliver" reads exactly "deliver" and
    // a second unexpected call would make the comparison fail. The place is kept by reference,
    // which lets the test check whether it is the list's own object or a copy.
    int32_t take(const char* operation, const SharedRef<Location>& place) {
        received.push_back(place);
        operations += operation;
        return 0;
    }
};

// Runs the list with the fixture's fake core and its real address search. The list is a member of
// this derived class, so it is built after the core and the handler of the base and destroyed
// before them.
class PoiResultListTest : public AddressSearchFixture {
public:  // the table's place makers reach the fixture through a reference
    PoiResultListTest() {
        // Text 74 is added to the fixture's own texts because callLocation shows it when a place
        // has no phone number.
        EXPECT_TRUE(core.setTexts(std::string(kTexts) + "74\tNo number\n")) << core.error();
        // Registered under its own id, so that the list's createHandler(601) reaches this very
        // object and a test can read the recent places from it.
        core.handlers[AddressSearchHandler::kHandlerId] = handler.get();
        // Drops whatever the set-up recorded, so the first comparison of calls in a test starts
        // from an empty record.
        core.calls.clear();
    }

    // An address-like place that counts as resolved. The filled text2 matters for kind 1: with it
    // text7 is taken as the address to display, without it as a note that describes the place.
    SharedRef<Location> appPlace(int32_t kind, const char* text7) {
        auto place = std::make_unique<AppLocation>(core.richLocationContext(), kind);
        place->text1 = String("GB--");
        place->text2 = String("Kelby");
        place->text7 = String(text7);
        place->title = String("Title");
        place->latitude = kLatitude;
        place->longitude = kLongitude;
        // With the flag set, show goes straight to the details screen; tests of the lookup set it
        // back to false.
        place->flag = true;
        return SharedRef<Location>(std::move(place));
    }
    // A search result keeps its name in storedText4 and its phone in storedText7, apart from the
    // common text7 that becomes the description. The flag stays as constructed, so the table test
    // sets it itself.
    SharedRef<Location> storedPlace() {
        auto place = std::make_unique<StoredLocation>(core.richLocationContext());
        place->kind = Location::kKindStored;
        place->storedText4 = String("Stored name");
        place->storedText7 = String("0123 456");
        place->text7 = String("Stored detail");
        place->latitude = kLatitude;
        place->longitude = kLongitude;
        return SharedRef<Location>(std::move(place));
    }
    // The same three facts as storedPlace, held in other fields: name, phoneNumber and text7. The
    // different values show which kind of place a text came from.
    SharedRef<Location> richPlace() {
        auto place = std::make_unique<RichLocation>(core.richLocationContext());
        place->kind = RichLocation::kKindRich;
        place->name = String("Rich name");
        place->phoneNumber = String("0999");
        place->text7 = String("Rich detail");
        place->latitude = kLatitude;
        place->longitude = kLongitude;
        return SharedRef<Location>(std::move(place));
    }

    // Gives null a spelling of its own, so a text that was never set cannot pass for an empty one.
    // The table relies on this: an empty phone given by the caller has to end as null.
    static std::string text(const StringRep& value) {
        return value.isNull() ? "(null)" : utf8(String(value));
    }

    PoiResultList list{core, PoiResultList::kHandlerId};
};

// Each case shows one place and compares the four texts the list ends up with. The caller's name,
// phone and display text win where they are given, and the kind of the place decides what fills
// the rest.
TEST_F(PoiResultListTest, FillTakesFromThePlaceWhatTheCallerDidNotGive) {
    struct Case {
        const char* name;
        // A maker instead of a finished place, so that each case gets a fresh object built inside
        // the loop from the fixture's core.
        std::function<SharedRef<Location>(PoiResultListTest&)> place;
        // Null and "" are different inputs. For kind 13 a null phone lets the place supply "0123
        // 456", while "" suppresses it and the list's phone stays null.
        const char* givenName;  // null: none given
        const char* givenPhone;
        const char* givenDisplay;
        const char* wantName;
        const char* wantDescription;
        const char* wantPhone;
        const char* wantDisplay;
    };
    const Case cases[] = {
        // A place of an address gives its display text as its address and a text of the
        // caller's (an address book entry's description) as its description; the name stays
        // the caller's.
        {"kind 1", [](PoiResultListTest& t) { return t.appPlace(1, "Mill Lane 7"); }, "Home",
         nullptr, "Ring twice", "Home", "Ring twice", "(null)", "Mill Lane 7"},
        {"kind 1 alone", [](PoiResultListTest& t) { return t.appPlace(1, "Mill Lane 7"); },
         "Home", nullptr, nullptr, "Home", "(null)", "(null)", "Mill Lane 7"},
        // A place known by its position and a note (a location message) is described by it.
        {"kind 1 note",
         [](PoiResultListTest& t) {
             SharedRef<Location> place = t.appPlace(1, "Lunch at the mill");
             // Removing text2 is the only change from the first kind 1 cases, and it moves text7
             // from the expected display text to the expected description.
             place->text2 = String();
             return place;
         },
         nullptr, nullptr, nullptr, "(null)", "Lunch at the mill", "(null)", "(null)"},
        {"kind 3 empty", [](PoiResultListTest& t) { return t.appPlace(3, ""); }, nullptr, "",
         "", "(null)", "(null)", "(null)", "(null)"},
        {"kind 4", [](PoiResultListTest& t) { return t.appPlace(4, "Kelby"); }, nullptr,
         nullptr, nullptr, "(null)", "(null)", "(null)", "Kelby"},
        {"kind 8", [](PoiResultListTest& t) { return t.appPlace(8, "Brill"); }, "", nullptr,
         nullptr, "(null)", "(null)", "(null)", "Brill"},
        {"kind 10", [](PoiResultListTest& t) { return t.appPlace(10, "Ash"); }, "Given", "12",
         nullptr, "Given", "(null)", "12", "Ash"},
        // Other kinds take their title when no name was given, and no description.
        {"kind 11", [](PoiResultListTest& t) { return t.appPlace(11, "ignored"); }, nullptr,
         nullptr, nullptr, "Title", "(null)", "(null)", "(null)"},
        {"kind 12 named", [](PoiResultListTest& t) { return t.appPlace(12, "ignored"); },
         "Given", nullptr, nullptr, "Given", "(null)", "(null)", "(null)"},
        // Search results carry their description and phone; an empty given phone is not taken
        // from the place.
        {"kind 13", [](PoiResultListTest& t) { return t.storedPlace(); }, nullptr, nullptr,
         nullptr, "Stored name", "Stored detail", "0123 456", "(null)"},
        {"kind 13 empty phone", [](PoiResultListTest& t) { return t.storedPlace(); }, "Shop", "",
         "Addr", "Shop", "Stored detail", "(null)", "Addr"},
        {"kind 15", [](PoiResultListTest& t) { return t.richPlace(); }, nullptr, nullptr,
         nullptr, "Rich name", "Rich detail", "0999", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One list serves all the cases, so the texts and icon of the previous place are cleared
        // before the next one is shown.
        list.reset();
        const SharedRef<Location> place = c.place(*this);
        // Set for stored and rich places too, so that no case turns into a lookup and the texts
        // can be checked right after show.
        place->flag = true;
        list.show(place, String(c.givenName), SharedRef<Image>(), String(c.givenPhone),
                  String(c.givenDisplay), nullptr);
        EXPECT_EQ(text(list.name()), c.wantName);
        EXPECT_EQ(text(list.description()), c.wantDescription);
        EXPECT_EQ(text(list.phone()), c.wantPhone);
        EXPECT_EQ(text(list.displayText()), c.wantDisplay);
        // The list holds the caller's place itself and not a copy; == tells the two apart, as the
        // hand-back test below shows with a copy that equals its source but is not == to it.
        EXPECT_TRUE(list.location() == place);
        EXPECT_NE(text(list.latitudeText()), "(null)");
        // The second argument selects the axis: 0 formats a latitude, 1 a longitude.
        EXPECT_EQ(text(list.latitudeText()),
                  utf8(core.textFormatter().formatCoordinate(kLatitude, 0)));
        EXPECT_EQ(text(list.longitudeText()),
                  utf8(core.textFormatter().formatCoordinate(kLongitude, 1)));
    }
}

TEST_F(PoiResultListTest, CoordinatesAreShownOnlyWhenBothAreNonZero) {
    // A single zero hides both texts: with latitude 0 and longitude -120000 the longitude is left
    // out as well.
    const std::pair<int32_t, int32_t> positions[] = {{0, kLongitude}, {kLatitude, 0}, {0, 0}};
    for (const auto& [latitude, longitude] : positions) {
        const SharedRef<Location> place = appPlace(1, "Mill Lane");
        place->latitude = latitude;
        place->longitude = longitude;
        list.show(place, String(), SharedRef<Image>(), String(), String(), nullptr);
        EXPECT_TRUE(list.latitudeText().isNull()) << latitude << "," << longitude;
        EXPECT_TRUE(list.longitudeText().isNull()) << latitude << "," << longitude;
    }
}

TEST_F(PoiResultListTest, AGivenIconIsKeptAndOtherwiseThePlaceGivesItsOwn) {
    const SharedRef<Location> place = appPlace(1, "Mill Lane");
    const SharedRef<Image> given(std::make_unique<FakeImage>(5, 5));
    list.show(place, String(), given, String(), String(), nullptr);
    EXPECT_TRUE(list.icon() == given);
    // No getImage appears here: an icon from the caller keeps the list from asking the catalogue.
    EXPECT_EQ(calls(), "showComponent(102,handler102)\n");

    // An address place's own picture is the catalogue's image 48.
    const SharedRef<Image> own(std::make_unique<FakeImage>(7, 7));
    // Put into the fake catalogue first, so that the look-up of image 48 returns an object the
    // test can recognise.
    core.images[48] = own;
    list.showLocation(place, nullptr);
    EXPECT_TRUE(list.icon() == own);
    EXPECT_EQ(calls(), "getImage(48,1)\nshowComponent(102,handler102)\n");
}

TEST_F(PoiResultListTest, AResolvedPlaceIsShownAtOnce) {
    // No place, nothing to show.
    list.show(SharedRef<Location>(), String("Home"), SharedRef<Image>(), String(), String(),
              nullptr);
    EXPECT_EQ(calls(), "");
    TestRequester requester(4);
    list.show(appPlace(1, "Mill Lane"), String("Home"), SharedRef<Image>(), String(), String(),
              &requester);
    EXPECT_EQ(calls(), "getImage(48,1)\nshowComponent(102,handler102)\n");
    // The list keeps the plain pointer it was given, so a requester has to outlive the list's use
    // of it.
    EXPECT_EQ(list.listener(), &requester);
}

TEST_F(PoiResultListTest, AnUnresolvedPlaceIsLookedUpBehindTheWaitDialog) {
    const SharedRef<Location> asked = appPlace(11, "");
    // The cleared flag is what makes show ask the server for the position instead of opening the
    // screen.
    asked->flag = false;
    list.show(asked, String("Pin"), SharedRef<Image>(), String(), String(), nullptr);
    EXPECT_EQ(calls(),
              "showConfirmDefault(listener,\"T136\")\n"
              "sendPointRequest(listener,51500000,-120000)\n");
    // The list must be registered twice: as location listener to get the answer, and as confirm
    // listener to hear a cancel from the wait dialog. The test then calls those methods itself in
    // place of the core.
    ASSERT_EQ(core.locationListener, &list);
    ASSERT_EQ(core.confirmListener, &list);

    // The answer fills the list and shows it.
    const SharedRef<Location> answer = appPlace(1, "Mill Lane 7");
    list.onLocation(answer);
    // The order is part of the check: the list takes the answer and its icon first, then closes
    // the wait dialog, and opens the screen last.
    EXPECT_EQ(calls(), "getImage(48,1)\ndismissDialog(0)\nshowComponent(102,handler102)\n");
    EXPECT_TRUE(list.location() == answer);
    // The name given to show survives the lookup, although the answer has the title "Title".
    EXPECT_EQ(utf8(list.name()), "Pin");
    // The address found for the position is shown as its address.
    EXPECT_EQ(utf8(list.displayText()), "Mill Lane 7");
}

TEST_F(PoiResultListTest, ALookupWithoutAPlaceShowsThePlaceAsked) {
    const SharedRef<Location> asked = appPlace(11, "");
    asked->flag = false;
    list.showLocation(asked, nullptr);
    calls();
    // An empty answer falls back to the place asked. Its flag is still false, yet the expected
    // calls hold no second point request, so the lookup is not repeated. Image 53 is the icon of
    // this kind 11 place.
    list.onLocation(SharedRef<Location>());
    EXPECT_EQ(calls(), "getImage(53,1)\ndismissDialog(0)\nshowComponent(102,handler102)\n");
    EXPECT_TRUE(list.location() == asked);
}

// Plays three endings of the same lookup in a row. Each one starts again with showLocation and
// throws away the calls of that start, so only the ending is compared.
TEST_F(PoiResultListTest, AFailedLookupShowsItsTextAndACancelEndsTheRequest) {
    const SharedRef<Location> asked = appPlace(11, "");
    asked->flag = false;
    list.showLocation(asked, nullptr);
    calls();
    list.onLocationError(String("Network error"));
    // A failure closes the dialog and shows the text, but does not open the details screen.
    EXPECT_EQ(calls(), "dismissDialog(0)\nshowMessage(\"Network error\",3,5000)\n");
    // A failure already shown (no text) is not shown again as an empty box.
    list.showLocation(asked, nullptr);
    calls();
    list.onLocationError(String(""));
    EXPECT_EQ(calls(), "dismissDialog(0)\n");

    list.showLocation(asked, nullptr);
    calls();
    list.onCancel(1);
    // The pending request is cancelled before the dialog goes away. The dialog is dismissed with 1
    // here, against 0 when an answer or an error ends the lookup.
    EXPECT_EQ(calls(), "cancelPointRequest()\ndismissDialog(1)\nreleaseHelper(0,0)\n");
}

TEST_F(PoiResultListTest, UsingThePlacePlansARouteToItAndRemembersIt) {
    const SharedRef<Location> place = appPlace(1, "Mill Lane 7");
    list.showLocation(place, nullptr);
    calls();
    list.useLocation();
    EXPECT_EQ(calls(), "setSessionRef(place)\nshowScreenConfirmed(300)\ncreateHandler(601)\n");
    // The entry lands in the fixture's address search because the list reached it through
    // createHandler(601).
    ASSERT_EQ(handler->recentLocations().count(), 1);
    // Compares contents and not identity, so this does not settle whether the recent list keeps
    // the place itself or a copy.
    EXPECT_TRUE(handler->recentLocations().entryAt(0)->equals(*place));

    list.navigateToLocation();
    // This command only navigates: unlike useLocation it does not call createHandler again, so it
    // adds nothing to the recent places.
    EXPECT_EQ(calls(), "navigateTo(place)\n");
}

TEST_F(PoiResultListTest, CallingNeedsAPhoneNumber) {
    list.show(storedPlace(), String(), SharedRef<Image>(), String(), String(), nullptr);
    calls();
    list.callLocation();
    EXPECT_EQ(calls(), "setStatusText(\"0123 456\")\n");

    // Showing a second place without resetting the list also proves that the phone number of the
    // first one does not linger.
    list.show(appPlace(1, "Mill Lane"), String(), SharedRef<Image>(), String(), String(),
              nullptr);
    calls();
    list.callLocation();
    EXPECT_EQ(calls(), "showMessage(\"No number\",3,5000)\n");
}

TEST_F(PoiResultListTest, SendingClosesTheDetailsAndSendsTheNameAndPhone) {
    list.show(storedPlace(), String("Shop"), SharedRef<Image>(), String(), String(), nullptr);
    calls();
    list.sendLocationBySms(nullptr, 3);
    // The details screen is closed before the message is sent. The name is the caller's "Shop",
    // not the place's "Stored name", while the phone comes from the place because none was given.
    EXPECT_EQ(calls(), "popScreens(1)\nsendLocationSms(place,\"Shop\",\"0123 456\")\n");
}

// For code 4 each command closes the screen and hands over a copy. Otherwise saving falls back to
// the address book editor, and editing or removing does nothing.
TEST_F(PoiResultListTest, SaveEditAndRemoveHandTheCopyBackOnlyToARequesterOfCode4) {
    struct Case {
        int32_t code;  // -1: no requester
        // A pointer to the command method, so the three commands share one loop and one set of
        // checks.
        void (PoiResultList::*command)(Command*, int32_t);
        const char* calls;
        const char* handedTo;
    };
    const Case cases[] = {
        {4, &PoiResultList::saveToAddressBook, "popScreens(1)\n", "deliver"},
        {5, &PoiResultList::saveToAddressBook, "editAddressBookEntry(place,102)\n", ""},
        {-1, &PoiResultList::saveToAddressBook, "editAddressBookEntry(place,102)\n", ""},
        {4, &PoiResultList::editInRequester, "popScreens(1)\n", "edit"},
        {5, &PoiResultList::editInRequester, "", ""},
        {4, &PoiResultList::removeInRequester, "popScreens(1)\n", "remove"},
        {5, &PoiResultList::removeInRequester, "", ""},
        {-1, &PoiResultList::removeInRequester, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.code << " calls " << c.calls);
        // Built even for code -1, where it is not passed to the list; its operations must then
        // stay empty.
        HandBackRequester requester(c.code);
        const SharedRef<Location> place = storedPlace();
        list.show(place, String(), SharedRef<Image>(), String(), String(),
                  c.code < 0 ? nullptr : &requester);
        calls();
        (list.*c.command)(nullptr, 4);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(requester.operations, c.handedTo);
        // Only the cases with code 4 receive a place; for the others there is nothing to compare.
        if (!requester.received.empty()) {
            // A copy: the requester may keep or change it without touching the list's place.
            EXPECT_FALSE(requester.received[0] == place);
            EXPECT_TRUE(requester.received[0]->equals(*place));
        }
    }
}

}  // namespace
}  // namespace kelvor::placestest
