/*
 * Feeds actions through the controller's dispatchAction and compares the core calls they cause,
 * written as text with one call per line. For a table row, run() renews the controller, opens item
 * content if the row wants a listener, clears the log, dispatches, and returns the log. action(),
 * place() and form() build the arguments from small enums. The later tests call the controller
 * directly, because state they set beforehand would be lost in run(). Reading calls() also empties
 * the log, so each comparison covers just what happened since the previous read or clear.
 */
#include "tests/cdeck/CdeckFixture.h"

#include "cdeck/FormMessage.h"
#include "foundation/AppLocation.h"
#include "foundation/GeoPoint.h"
#include "foundation/GpsFix.h"
#include "foundation/PositionSource.h"
#include "foundation/RichLocation.h"
#include "foundation/StoredLocation.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "ui/CdeckAction.h"

namespace kelvor::cdecktest {
namespace {

// Answers with a default GpsFix and no alternative routes, so the session gets no real position
// from its settings; the tests assign session.storedPosition themselves.
class NoStoredSettings : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

// A source whose availability is fixed at construction. Nothing else in it works: getFix() returns
// 0 and leaves the caller's fix untouched, so a test can vary availability alone.
class FixedSource final : public PositionSource {
public:
    explicit FixedSource(bool available) : available_(available) {}
    void start() override {}
    void stop() override {}
    bool isAvailable() const override { return available_; }
    uint32_t getFix(GpsFix&) override { return 0; }
    uint32_t fixCount() override { return 0; }
    int32_t sourceKind() const override { return 0; }

private:
    bool available_;
};

// Chooses what place() builds. kRichWithUrl is the kRich place plus a "url" field, and kNone gives
// an empty reference.
enum class Place { kNone, kRich, kRichWithUrl, kStored, kPoint };
// Chooses what form() builds. kNoTarget is a FormMessage whose target is left unset, kOther is a
// message made by testing::idMessage(), and kNone gives an empty reference.
enum class Form { kNone, kForm, kNoTarget, kOther };

// One row of the dispatch table. The expected text must match the whole log, including the newline
// after each call, so an empty string means that the dispatch logged no core call.
struct Case {
    const char* label;
    int32_t type;
    // Null leaves the attribute out of the action altogether, while "" puts it in with an empty
    // value; the type 15 rows use the empty form.
    const char* parameter;
    Form form;
    Place place;
    // When true, run() opens item content with the fixture's listener before it dispatches.
    bool listener;
    std::string expected;
};

class CdeckDispatchTest : public CdeckFixture {
public:
    // The core keeps a pointer to a member of this fixture. The member is already built when this
    // body runs.
    CdeckDispatchTest() { core.navigation = &session; }

    // Builds the action through the same begin() and endTag() steps that reading an XML element
    // takes. The type goes in as decimal text, so 23 becomes the attribute value "23".
    std::unique_ptr<CdeckAction> action(int32_t type, const char* parameter) {
        XmlParser parser(owner, core.scheduler());
        StringMap attributes;
        (void)attributes.put(String("type"), String(std::to_string(type).c_str()));
        if (parameter != nullptr) {
            (void)attributes.put(String("parameter"), String(parameter));
        }
        CdeckAction read;
        (void)read.begin(parser, String("action"), attributes);
        (void)read.endTag(String("action"));
        // The action read here is a local that ends with this call, so the caller gets a copy that
        // it owns.
        return read.copy();
    }

    // Gives the caller a new place on each call, so a test that changes or keeps one does not
    // affect the next.
    SharedRef<Location> place(Place kind) {
        switch (kind) {
            case Place::kRich:
            case Place::kRichWithUrl: {
                auto rich = std::make_unique<RichLocation>(core.richLocationContext());
                rich->kind = RichLocation::kKindRich;
                // The type 12 row for a rich place expects this number in the status text, and the
                // type 13 row expects the name below in the message call.
                rich->phoneNumber = String("+44 1");
                rich->name = String("Cafe");
                if (kind == Place::kRichWithUrl) {
                    (void)rich->fields.put(String("url"), String("cafe.example"));
                }
                return SharedRef<Location>(std::move(rich));
            }
            case Place::kStored: {
                // No phone number is set, which is what makes the type 12 row with this place
                // expect a message instead of a number.
                auto stored = std::make_unique<StoredLocation>(core.richLocationContext());
                return SharedRef<Location>(std::move(stored));
            }
            case Place::kPoint: {
                // The routing and origin tests recognise this place by its kind, 11.
                auto point = std::make_unique<AppLocation>(core.richLocationContext(), 11);
                point->latitude = 1;
                point->longitude = 2;
                return SharedRef<Location>(std::move(point));
            }
            case Place::kNone:
                break;
        }
        return {};
    }

    // Wraps the chosen message for dispatchAction. The two FormMessage variants differ only in the
    // target, so a difference in their results comes from the target alone.
    SharedRef<ServerMessage> form(Form kind) {
        switch (kind) {
            case Form::kForm:
            case Form::kNoTarget: {
                auto message = std::make_unique<FormMessage>(core);
                if (kind == Form::kForm) {
                    message->setTarget(String("nearby"));
                }
                return SharedRef<ServerMessage>(std::move(message));
            }
            case Form::kOther:
                return testing::idMessage(1);
            case Form::kNone:
                break;
        }
        return {};
    }

    // Dispatches the case on a fresh controller state and answers the calls it made.
    std::string run(const Case& c) {
        renew();
        // Named screens are held by the core, which outlives the renewed controller; without this,
        // names left by one row could affect the lookup in the next.
        core.namedScreens.clear();
        if (c.listener) {
            controller->setItemContent({}, String("nothere"));
            controller->openItemContent(&listener);
        }
        // Must come after the listener setup and before the dispatch, so that calls made while
        // opening the item content stay out of the compared text.
        core.calls.clear();
        const auto read = action(c.type, c.parameter);
        // The 77 comes back as the second argument of editAddressBookEntry in the type 14 row.
        controller->dispatchAction(read.get(), form(c.form), place(c.place), 77, String("page"),
                                   {});
        return calls();
    }

    // Declared before session because members are built in declaration order and the session's
    // initialiser uses this object.
    NoStoredSettings sessionSettings;
    NavSession session{core.services, core.richLocationContext(), sessionSettings};
    TestListener listener;
};

TEST_F(CdeckDispatchTest, EachTypeCallsTheCore) {
    // The rows with the parameter "Search" expect the lower-case names "search" and "search.xml",
    // so the page is stored under the lower-case name.
    put("search.xml", "<screen title=\"S\"/>");
    const std::string wait = "showConfirmDefault(listener,\"T135\")\n";
    // Neighbouring rows often differ in one condition. Type 8, for example, starts planning with a
    // place and a listener but logs nothing when either is missing; types 4 and 23 show the dialog
    // for a form with a target and stay silent without one.
    const Case cases[] = {
        {"0 loads and keeps", 0, "Search", Form::kNone, Place::kNone, false,
         "hasNamedScreen(\"search\")\nopenCdeckStream(\"search.xml\")\n"},
        {"1 the screen's own", 1, nullptr, Form::kNone, Place::kPoint, true, ""},
        {"2 exits", 2, nullptr, Form::kNone, Place::kNone, false, "exitApplication(0)\n"},
        {"3 exits asking", 3, nullptr, Form::kNone, Place::kNone, false, "exitApplication(1)\n"},
        {"4 with a form", 4, nullptr, Form::kForm, Place::kNone, false, wait},
        {"4 without a form", 4, nullptr, Form::kNone, Place::kNone, false, ""},
        {"4 another message", 4, nullptr, Form::kOther, Place::kNone, false, ""},
        {"4 without a target", 4, nullptr, Form::kNoTarget, Place::kNone, false, ""},
        {"23 with a form", 23, nullptr, Form::kForm, Place::kNone, false, wait},
        {"23 without a target", 23, nullptr, Form::kNoTarget, Place::kNone, false, ""},
        {"6 rich place", 6, nullptr, Form::kNone, Place::kRich, false, "openScreen(901,0)\n"},
        {"6 other place", 6, "", Form::kNone, Place::kPoint, false, "openScreen(901,0)\n"},
        {"6 no place", 6, nullptr, Form::kNone, Place::kNone, false, "openScreen(901,0)\n"},
        {"6 named", 6, "Search", Form::kNone, Place::kRich, false,
         "hasNamedScreen(\"search\")\nopenCdeckStream(\"search.xml\")\n"},
        {"8 place and listener", 8, nullptr, Form::kNone, Place::kPoint, true,
         "createHandler(601)\nbeginRoutePlanning(1,0)\n"},
        {"8 no listener", 8, nullptr, Form::kNone, Place::kPoint, false, ""},
        {"8 no place", 8, nullptr, Form::kNone, Place::kNone, true, ""},
        {"9 place and listener", 9, nullptr, Form::kNone, Place::kPoint, true,
         "createHandler(601)\n"},
        {"9 no listener", 9, nullptr, Form::kNone, Place::kPoint, false, ""},
        {"10 place and listener", 10, "Search", Form::kNone, Place::kPoint, true,
         "hasNamedScreen(\"search\")\nopenCdeckStream(\"search.xml\")\n"},
        {"10 no place", 10, "Search", Form::kNone, Place::kNone, true,
         "hasNamedScreen(\"search\")\nopenCdeckStream(\"search.xml\")\n"},
        {"11 place", 11, nullptr, Form::kNone, Place::kPoint, false, "navigateTo(place)\n"},
        {"12 rich place", 12, nullptr, Form::kNone, Place::kRich, false,
         "setStatusText(\"+44 1\")\n"},
        {"12 stored place without number", 12, nullptr, Form::kNone, Place::kStored, false,
         "showMessage(\"T74\",3,2147483647)\n"},
        {"12 no place", 12, nullptr, Form::kNone, Place::kNone, false,
         "showMessage(\"T74\",3,2147483647)\n"},
        {"13 place", 13, nullptr, Form::kNone, Place::kRich, false,
         "sendLocationSms(place,\"Cafe\",\"\")\n"},
        {"13 no place", 13, nullptr, Form::kNone, Place::kNone, false, ""},
        {"14 place", 14, nullptr, Form::kNone, Place::kPoint, false,
         "editAddressBookEntry(place,77)\n"},
        {"14 no place", 14, nullptr, Form::kNone, Place::kNone, false, ""},
        {"15 no scheme", 15, "example.org", Form::kNone, Place::kNone, false, "auditCount104()\n"},
        {"15 capital scheme", 15, "HTTPS://A", Form::kNone, Place::kNone, false,
         "auditCount104()\n"},
        {"15 url field", 15, "", Form::kNone, Place::kRichWithUrl, false, "auditCount104()\n"},
        {"15 nothing to open", 15, "", Form::kNone, Place::kRich, false,
         "showMessage(\"T117\",3,2147483647)\n"},
        {"16", 16, nullptr, Form::kNone, Place::kPoint, true, ""},
        {"17", 17, nullptr, Form::kNone, Place::kNone, false, "openScreen(101,0)\n"},
        {"18", 18, nullptr, Form::kNone, Place::kNone, false, "openScreen(5,0)\n"},
        {"19", 19, nullptr, Form::kNone, Place::kNone, false, "openScreen(110,0)\n"},
        {"20", 20, nullptr, Form::kNone, Place::kNone, false, ""},
        {"21", 21, nullptr, Form::kNone, Place::kNone, false, "openScreen(7,0)\n"},
        {"22", 22, nullptr, Form::kNone, Place::kNone, false, "openScreen(1,0)\n"},
        {"24", 24, nullptr, Form::kNone, Place::kNone, false, "showTopScreen()\n"},
        {"25 the screen's own", 25, nullptr, Form::kNone, Place::kRich, true, ""},
        {"26 searches places", 26, nullptr, Form::kNone, Place::kNone, true,
         "startSearch(null,requester,0)\n"},
        {"255 is -1", 255, nullptr, Form::kNone, Place::kRich, true, ""},
        {"99", 99, nullptr, Form::kNone, Place::kRich, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The opened addresses and the deliveries are not part of the call log and run() does not
        // clear them, so they are emptied here to let the counts below apply to one row.
        core.services.openedUrls.clear();
        listener.delivered.clear();
        const std::string text = run(c);
        EXPECT_EQ(text, c.expected);
        if (c.type == 9 || c.type == 10) {
            // The log cannot show a delivery: both type 10 rows expect the same text, yet the one
            // with a place must deliver once and the one without must deliver nothing.
            EXPECT_EQ(listener.delivered.size(), c.listener && c.place != Place::kNone ? 1U : 0U);
        }
        // What the URL cases opened.
        if (c.type == 15 && c.expected == "auditCount104()\n") {
            // Stops before the element is read below if nothing was opened.
            ASSERT_EQ(core.services.openedUrls.size(), 1U);
            const std::string url = utf8(core.services.openedUrls[0]);
            EXPECT_EQ(url, std::string(c.parameter) == "example.org" ? "http://example.org"
                           : std::string(c.parameter) == "HTTPS://A" ? "HTTPS://A"
                                                                     : "http://cafe.example");
        }
        // Type 6 remembers a rich place only; every dispatch forgets the one before.
        EXPECT_EQ(controller->rememberedLocation().get() != nullptr,
                  c.type == 6 && c.place == Place::kRich);
        // Runs after the row's checks; whatever it logs is dropped when the next run() clears the
        // log.
        parse();
    }
}

TEST_F(CdeckDispatchTest, SubmittingSetsTheFlagsForTheReply) {
    // A form that goes nowhere leaves no flag waiting for a reply.
    (void)run({"", 23, nullptr, Form::kNoTarget, Place::kNone, false, ""});
    EXPECT_FALSE(controller->popBeforeShow());
    Case submit{"", 23, nullptr, Form::kForm, Place::kNone, false, ""};
    (void)run(submit);
    EXPECT_TRUE(controller->popBeforeShow());
    EXPECT_FALSE(controller->locationsExpected());
    // One message is pending after two dispatches, so the form without a target queued nothing.
    EXPECT_EQ(queue.manager.pendingCount(), 1);
    // With an item origin the reply's places go to the listener instead.
    controller->setItemContent(place(Place::kPoint), String("nothere"));
    core.calls.clear();
    // Dispatched by hand because run() would renew the controller and lose the item origin set
    // above.
    const auto read = action(23, nullptr);
    controller->dispatchAction(read.get(), form(Form::kForm), {}, 77, String("page"), {});
    EXPECT_FALSE(controller->popBeforeShow());
    EXPECT_TRUE(controller->locationsExpected());
    // The next content after a type 23 submission replaces the submitting screen.
    controller->clearFlags();
    (void)run(submit);
    put("next.xml", "<screen/>");
    controller->loadContent(String("next"), false);
    // rfind with position 0 tests for a prefix: the pop must be the first call logged, whatever
    // loading the page logs after it.
    EXPECT_EQ(calls().rfind("popScreens(1)\n", 0), 0U);
}

// Mode 2 is expected only when a source exists, is available, and switching off is not allowed;
// the other three rows expect mode 0.
TEST_F(CdeckDispatchTest, RoutingChoosesItsModeByThePositionSource) {
    const struct {
        bool source;
        bool available;
        bool switchOff;
        std::string expected;
    } cases[] = {
        {true, true, true, "beginRoutePlanning(0,0)\n"},
        {true, true, false, "beginRoutePlanning(2,0)\n"},
        {true, false, true, "beginRoutePlanning(0,0)\n"},
        {false, false, false, "beginRoutePlanning(0,0)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected + (c.switchOff ? " switch-off" : ""));
        session.positionSource.reset();
        if (c.source) {
            session.positionSource = std::make_unique<FixedSource>(c.available);
        }
        core.placeData.switchOffAllowed = c.switchOff;
        // Cleared so that a destination found after the run must have been set by that run and not
        // by the row before.
        session.destination.reset();
        const std::string text = run({"", 7, nullptr, Form::kNone, Place::kPoint, true, ""});
        EXPECT_EQ(text, "createHandler(601)\n" + c.expected);
        ASSERT_NE(session.destination.get(), nullptr);
        EXPECT_EQ(session.destination->kind, 11);
    }
    // Without an item-content listener nothing is routed.
    EXPECT_EQ(run({"", 7, nullptr, Form::kNone, Place::kPoint, false, ""}), "");
}

// Passes an empty place together with a fallback as the last argument. Type 14 edits the fallback,
// but type 6 opens its screen without remembering the rich fallback.
TEST_F(CdeckDispatchTest, AnEmptyLocationTakesTheFallbackExceptForDetails) {
    const auto details = action(14, nullptr);
    controller->dispatchAction(details.get(), {}, {}, 5, String("p"), place(Place::kPoint));
    EXPECT_EQ(calls(), "editAddressBookEntry(place,5)\n");
    const auto six = action(6, nullptr);
    controller->dispatchAction(six.get(), {}, {}, 5, String("p"), place(Place::kRich));
    EXPECT_EQ(controller->rememberedLocation().get(), nullptr);
    controller->dispatchAction(nullptr, {}, place(Place::kRich), 5, String("p"), {});
    // The null action dispatched just before adds nothing, so the log holds only the call from
    // type 6.
    EXPECT_EQ(calls(), "openScreen(901,0)\n");
}

TEST_F(CdeckDispatchTest, PositionAndOriginByFixAndStoredPosition) {
    GeoPoint stored;
    stored.latitude = 48000000;
    stored.longitude = 2000000;
    // Set 60000 ahead of the uptime read here, so the stored position's time is still in the
    // future when the cases run.
    stored.time = static_cast<int32_t>(core.services.GetUptimeMillis()) + 60000;
    session.storedPosition = stored;
    session.startLocation = place(Place::kPoint);
    // From best to worst: a current fix gives availability 2 and the start location's kind 11; an
    // allowed stored position gives 1 and a place of kind 16; neither gives 0 and no origin.
    const struct {
        bool fix;
        bool storedAllowed;
        int32_t availability;
        int32_t originKind;
    } cases[] = {
        {true, true, 2, 11},
        {false, true, 1, 16},
        {false, false, 0, -99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.availability);
        core.currentFix = c.fix;
        core.placeData.storedPosition = c.storedAllowed;
        EXPECT_EQ(controller->positionAvailability(), c.availability);
        const SharedRef<Location> origin = controller->currentOrigin();
        // An empty origin has no kind to read, so -99 stands for it here and in the last row.
        EXPECT_EQ(origin ? origin->kind : -99, c.originKind);
        if (c.originKind == 16) {
            EXPECT_EQ(origin->latitude, 48000000);
            EXPECT_EQ(origin->longitude, 2000000);
        }
    }
    // An item origin comes first.
    controller->setItemContent(place(Place::kRich), String("x"));
    EXPECT_EQ(controller->currentOrigin()->kind, RichLocation::kKindRich);
}

// Follows a search level from push to return. Delivering a place goes back to the pushed screen
// and resets its id to -1, and takeValues() resets it too.
TEST_F(CdeckDispatchTest, TheSearchLevelReturnsThePlaceToTheAskingScreen) {
    EXPECT_EQ(controller->requestCode(), 13);
    EXPECT_EQ(controller->requestCodeFor(1, 2), 13);
    EXPECT_EQ(utf8(controller->menuTitle(0, 0)), "T263");
    controller->setSearchOptions(5, String("Where"));
    EXPECT_EQ(utf8(controller->menuTitle(0, 0)), "Where");
    controller->pushSearchLevel(1234);
    EXPECT_EQ(controller->returnScreenId(), 1234);
    // Read only to empty the log, so that the next comparison sees the delivery alone.
    calls();
    (void)controller->deliverPlace(place(Place::kPoint));
    EXPECT_EQ(calls(), "returnToScreen(1234)\n");
    EXPECT_EQ(controller->returnScreenId(), -1);
    // Taking the chosen place also clears it, which is why chosenLocation() is empty on the next
    // line.
    ASSERT_NE(controller->takeChosenLocation().get(), nullptr);
    EXPECT_EQ(controller->chosenLocation().get(), nullptr);
    controller->pushSearchLevel(99);
    controller->takeValues(0, 0);
    EXPECT_EQ(controller->returnScreenId(), -1);
}

}  // namespace
}  // namespace kelvor::cdecktest
