/*
 * Checks how the core turns settings and session state into route options, parameters and notices,
 * and how it begins, plans and ends a route. The second half feeds it navigation requests, which
 * become an address search, at once or after a question or an open confirmation is settled. Most
 * outcomes are read from one log of text entries, so the expected lists fix the order of the calls
 * as well as their arguments. The three suite names stand for the same fixture and share its
 * helpers. State lasts from row to row within a test, so the loops reset what they depend on
 * before each check.
 */
#include "core/Logger.h"
#include "net/RouteOption.h"
#include "net/RouteParam.h"
#include "tests/core/CoreDialogFixture.h"
#include "tests/core/ItemWriter.h"
#include "ui/SysCanvas.h"

namespace kelvor::dialogtest {
namespace {

using CoreRoutePlanningTest = CoreDialogFixture;
using CoreRouteListsTest = CoreDialogFixture;
using CoreNavigationRequestTest = CoreDialogFixture;

// Gives each option as id:value:flag with a space after it, the flag as 0 or 1. The closing space
// is therefore part of every non-empty expected string.
std::string options(const std::vector<RouteOption>& list) {
    std::string out;
    for (const RouteOption& o : list) {
        out += std::to_string(o.id()) + ":" + std::to_string(o.value()) + ":" +
               std::to_string(o.flag()) + " ";
    }
    return out;
}

TEST_F(CoreRouteListsTest, OptionsFromTheMaskAndItemSix) {
    struct Case {
        int32_t mask;
        bool item6;
        const char* expected;
    };
    // Bits 1, 2, 4 and 8 of the mask add options 0 to 3 with value 99. Item 6 adds options 4 to 6,
    // and bit 16 only changes those from 1:0 to 99:1. So 5 | 16 gives 0 and 2 from the low bits
    // plus the three changed ones, while 16 without item 6 gives nothing.
    const Case cases[] = {
        {0, true, "4:1:0 5:1:0 6:1:0 "},
        {0, false, ""},
        {15, false, "0:99:0 1:99:0 2:99:0 3:99:0 "},
        {5 | 16, true, "0:99:0 2:99:0 4:99:1 5:99:1 6:99:1 "},
        {16, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Item 6 comes from the customization file, read at start-up.
        ItemWriter items;
        items.int32(6).byte(c.item6 ? 1 : 0);
        services.files().put(String("res/customization.bin"), items.bytes());
        // Destroys the old core before the new one is built; assigning alone would construct the
        // second while the first still existed.
        core.reset();
        core = std::make_unique<TestCore>(device, table, log);
        core->init(services, 240, 320);
        core->settings().setValue(Settings::kTagRouteOptions, c.mask);
        // The list starts with a foreign entry that no expected string contains, which shows that
        // the call replaces the contents and does not append.
        std::vector<RouteOption> list{RouteOption(9, 9, true)};
        core->addRouteOptions(list);
        EXPECT_EQ(options(list), c.expected);
        // The route request reads the same lists through RouteChoices.
        std::vector<RouteOption> viaChoices;
        static_cast<const RouteChoices&>(*core).addRouteOptions(viaChoices);
        EXPECT_EQ(options(viaChoices), c.expected);
    }
}

TEST_F(CoreRouteListsTest, ParametersFromTheMaskInTheirOrder) {
    struct Case {
        int32_t mask;
        const char* expected;
    };
    // Bit 1 stands for parameter 1, but bit 2 gives 3 and bit 4 gives 2. The list is ordered by id
    // and not by bit, so 7 yields 1 2 3.
    const Case cases[] = {{7, "1 2 3 "}, {2, "3 "}, {4, "2 "}, {0, ""}};
    for (const Case& c : cases) {
        core->settings().setValue(Settings::kTagRouteParams, c.mask);
        std::vector<RouteParam> list;
        core->addRouteParams(list);
        std::string ids;
        for (const RouteParam& p : list) {
            ids += std::to_string(p.id()) + " ";
            EXPECT_EQ(str(p.text()), "true");
        }
        EXPECT_EQ(ids, c.expected) << c.mask;
    }
}

TEST_F(CoreRouteListsTest, OneOptionAndOneParameterKeepTheirRecordSizes) {
    std::vector<RouteOption> list;
    // The id keeps its low 8 bits and the value its low 16: 0x105 becomes 5, and 0x12345 becomes
    // 0x2345, which is 9029.
    core->addRouteOption(list, 0x105, 0x12345, true);
    EXPECT_EQ(options(list), "5:9029:1 ");
    std::vector<RouteParam> params;
    core->addRouteParam(params, 7, String("x"));
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].id(), 7);
    EXPECT_EQ(str(params[0].text()), "x");
}

TEST_F(CoreRouteListsTest, AvoidanceNotices) {
    struct Case {
        std::vector<int8_t> notices;
        const char* text;
        std::vector<int8_t> left;
    };
    // The first notice decides the text and is taken out, so {1, 2} tells of 1 and leaves 2 for
    // the next call. Starting with 4 or 5, the text is T132 and all of 4, 5 and 6 go at once: {4,
    // 1, 6, 0} leaves {1, 0}. An unknown 9 is removed with an empty text, and the 4 behind it
    // waits.
    const Case cases[] = {
        {{0}, "avoid T303", {}}, {{1, 2}, "avoid T302", {2}},
        {{2}, "avoid T304", {}}, {{3}, "avoid T305", {}},
        {{5, 6}, "T132", {}},    {{4, 1, 6, 0}, "T132", {1, 0}},
        {{9, 4}, "", {4}},       {{}, "", {}},
    };
    for (const Case& c : cases) {
        session().avoidanceNotices = c.notices;
        // Starts with a text so the rows expecting an empty one show that old contents are
        // overwritten.
        String out("old");
        core->describeAvoidances(out);
        EXPECT_EQ(str(out), c.text);
        EXPECT_EQ(session().avoidanceNotices, c.left);
    }
}

TEST_F(CoreRoutePlanningTest, LogNameWithAndWithoutAUserName) {
    core->logger()->setModeFile(String("route.log"), false);
    services.advance(12345);
    // Both expected names use this one reading, so the clock must not be advanced between here and
    // the checks.
    const uint32_t uptime = services.GetUptimeMillis();
    auto origin = place("Main");
    auto destination = place("High");
    const std::string route =
        str(origin->fullText()) + " to " + str(destination->fullText()) + ".log";
    for (const char* user : {"anna", ""}) {
        core->settings().setText(Settings::kTagUserName, String(user));
        core->routeLogName(origin, destination);
        // The logger takes the new name on its next step.
        for (int i = 0; i < 5; ++i) {
            (void)core->logger()->step();
        }
        // Without a user name its separator goes too, so the name has no empty part between two
        // slashes.
        const std::string prefix =
            std::to_string(uptime) + "/" + (*user != 0 ? std::string(user) + "/" : "");
        EXPECT_EQ(str(core->logger()->logName()), prefix + route);
    }
}

TEST_F(CoreRoutePlanningTest, BeginChecksTheEndPointsBeforeStarting) {
    struct Case {
        const char* name;
        int32_t mode;
        int32_t startAnswer;  // handler 300's
        int destination;      // 0 none, 1 the origin's place, 2 another
        Log expected;
        int32_t modeAfter;
    };
    // The controller is asked first, and its answer 0 ends the attempt before the destination is
    // looked at. Held back, mode 3 falls to 1 while mode 2 stays. Once allowed, a missing
    // destination gives T83 and one equal to the origin T84; otherwise mode 2 guides and mode 1
    // requests a route.
    const Case cases[] = {
        {"no destination", 2, 1, 0, {"confirmStart 2 5", "progress [T83] 3 5000"}, 2},
        {"destination equal to the origin",
         0,
         1,
         1,
         {"confirmStart 0 5", "progress [T84] 3 5000"},
         0},
        {"guidance", 2, 1, 2, {"confirmStart 2 5", "guide Main to High 5"}, 2},
        {"planning", 1, 1, 2, {"confirmStart 1 5", "requestRoute 1 Main to High"}, 1},
        {"the controller holds mode 3 back", 3, 0, 2, {"confirmStart 3 5"}, 1},
        {"the controller holds mode 2 back", 2, 0, 2, {"confirmStart 2 5"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core->resetScreens(false, false);
        core->openScreen(101, 0);
        // Cleared once the screens are set up, so the log holds only what beginRoutePlanning
        // causes.
        log.clear();
        startAnswer = c.startAnswer;
        session().origin = place("Main");
        if (c.destination == 1) {
            session().destination = place("Main");
        } else if (c.destination == 2) {
            session().destination = place("High");
        } else {
            // A missing destination is an object of unknown kind, not a null reference.
            session().destination->kind = Location::kKindUnknown;
        }
        core->beginRoutePlanning(c.mode, 5);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(core->routePlanningMode(), c.modeAfter);
        // The stack unwound to the menu, with the route screen pushed over it.
        ASSERT_GE(stack().count(), 2);
        EXPECT_EQ(stack().screenAt(0)->screenId(), 100);
        EXPECT_EQ(stack().screenAt(1)->screenId(), 300);
        // Keeps a lock on the stack from reaching the next row, which resets and opens screens
        // again.
        stack().setLocked(false);
    }
}

TEST_F(CoreRoutePlanningTest, PlanningFromTheCurrentPositionNeedsAFix) {
    struct Case {
        const char* name;
        bool fix;
        bool available;
        bool sessionFlag;
        const char* expected;
    };
    // T79 needs a source that is available and a clear session flag; otherwise a missing fix gives
    // T78. With a fix, the route is requested even though the source is marked unavailable.
    const Case cases[] = {
        {"no fix, source available", false, true, false, "progress [T79] 3 5000"},
        {"no fix, no source", false, false, false, "progress [T78] 3 5000"},
        {"no fix, session flag set", false, true, true, "progress [T78] 3 5000"},
        {"a fix", true, false, false, "requestRoute 0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)core->dismissProgress(false);
        log.clear();
        session().lastFix.reset();
        if (c.fix) {
            giveFix();
        }
        source().available = c.available;
        core->settings().setSessionFlag(c.sessionFlag);
        core->setRoutePlanningMode(0);
        core->planRoute(session().startLocation, place("High"));
        // One entry means either a message or a request, never both.
        ASSERT_EQ(log.size(), 1u);
        // Only the beginning is compared, because the text of the current position follows
        // "requestRoute 0 " and is not fixed here.
        EXPECT_EQ(log.front().substr(0, std::string(c.expected).size()), c.expected);
    }
}

TEST_F(CoreRoutePlanningTest, EndRouteByMode) {
    session().guidanceActive = 1;
    session().routePlanActive = 1;
    core->setRoutePlanningMode(2);
    core->endRoute(1);
    // Mode 2 writes the audit entry before guidance stops, and both session flags are cleared.
    // Mode 1, further down, only resets the plan.
    EXPECT_EQ(log, (Log{"audit 2", "stopGuidance 1 1"}));
    EXPECT_EQ(session().guidanceActive, 0);
    EXPECT_EQ(session().routePlanActive, 0);
    log.clear();
    session().routePlanActive = 1;
    core->setRoutePlanningMode(1);
    core->endRoute(0);
    EXPECT_EQ(log, (Log{"resetPlan 1"}));
    EXPECT_EQ(session().routePlanActive, 0);
}

TEST_F(CoreRoutePlanningTest, NavigateToGoesToTheNavigationHandler) {
    core->navigateTo(place("High"));
    // A single entry: the call goes straight to the handler, without the confirmStart that
    // beginRoutePlanning logs.
    EXPECT_EQ(log, (Log{"navigateTo High 1"}));
}

NavigationRequestListener::Fields request() {
    NavigationRequestListener::Fields fields;
    const char* values[] = {"1",  "NAV",   "48.1", "11.5", "BY-M", "DE",
                            "Mu", "Gasse", "7",    "8000", "555",  "Office"};
    // Fields are filled by position, so values needs an entry for each index up to fields.size().
    for (size_t i = 0; i < fields.size(); ++i) {
        fields[i] = String(values[i]);
    }
    return fields;
}

// What the search receives from request(): fields 5 and 4 change places, giving DE before BY-M,
// then 6 to 9 follow in order and 11 comes last. The two coordinates and 555 do not appear.
constexpr const char* kSearched = "search DE|BY-M|Mu|Gasse|7|8000||-1 Office";

TEST_F(CoreNavigationRequestTest, TheFieldsStartAnAddressSearchFromTheMenu) {
    core->openScreen(101, 0);
    // Leaves a key press waiting, which the queue check at the end needs in order to mean
    // anything.
    core->getCanvas()->keyPressed(49);
    log.clear();
    static_cast<NavigationRequestListener&>(*core).onNavigationRequest(request());
    EXPECT_EQ(log, (Log{"level 100", kSearched}));
    EXPECT_EQ(core->previousScreenId(), 100);
    // Key presses from before the request are dropped.
    EXPECT_EQ(core->getCanvas()->queuedEvents(), 0);
}

TEST_F(CoreNavigationRequestTest, AnAddressWithStreetAndCityOnly) {
    core->navigateToAddress(String(""), String(""), String("Rome"), String("Via"), String(""),
                            String(""), String(""));
    // Empty texts keep their places between the bars, so Rome and Via stay third and fourth.
    EXPECT_EQ(log, (Log{"level 100", "search ||Rome|Via||||-1 "}));
}

TEST_F(CoreNavigationRequestTest, DuringGuidanceTheRouteQuestionComesFirst) {
    session().guidanceActive = 1;
    core->onNavigationRequest(request());
    EXPECT_EQ(log, (Log{"choice T65 1 372 373 1 standard"}));
    log.clear();
    // Closing the question counts as a refusal: no search starts, and the held request is dropped,
    // so it has to be sent again below.
    common->choice->onClose();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(core->hasPendingAction());
    // Accepted, the route ends before the search starts.
    core->onNavigationRequest(request());
    log.clear();
    common->choice->onAnswer(0, 0);
    EXPECT_EQ(log, (Log{"audit 2", "stopGuidance 1 1", "level 100", kSearched}));
}

TEST_F(CoreNavigationRequestTest, WithTheConfirmationOpenTheRequestWaitsForIt) {
    // The confirmation needs a listener, but cancelling plays no part here, so this one does
    // nothing.
    struct Holder : ProgressCancelListener {
        void onCancel(int32_t) override {}
    } holder;
    core->showConfirmDefault(&holder, String("wait"));
    log.clear();
    core->onNavigationRequest(request());
    // The request is held without a word while the confirmation is open; releaseHelper then closes
    // it and lets the search run.
    EXPECT_TRUE(log.empty());
    core->releaseHelper(0, 0);
    EXPECT_EQ(log, (Log{"level 100", kSearched}));
}

}  // namespace
}  // namespace kelvor::dialogtest
