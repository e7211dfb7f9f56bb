// The route session: the route request with its progress text, the session parameters and the
// route parts that answer it, the failures of a route request, the end-point check, a start
// that waits for a position, the user leaving the progress dialog, and a second route fetched
// and adopted.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "navigation/messages/RouteUpdateRequest.h"
#include "net/codec/RouteUpdateAnswers.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/navigation/session/RouteSessionFixture.h"

namespace kelvor {
namespace {

using test::RouteSessionFixture;

// Drives the real route session through the life of a route request and checks what it leaves in
// the navigation session, the settings, the fake core and the recording sender. A test starts or
// recalculates a route, takes the message from requestHeld() and plays the server: answer 18
// carries the session parameters, 5 the route header and 6 a data block, then the request is
// reported done or failed. Answers must come with the held message, because those to another one
// are not applied. The helpers encode the answers with the codecs' own writers, so the bytes have
// the format the session reads.
std::vector<uint8_t> parameters(std::vector<uint8_t> ids, int32_t seconds) {
    RouteUpdateAnswers::Parameters values;
    values.routeIds = std::move(ids);
    values.updateSeconds = seconds;
    return test::bytesOf(
        [&](ByteStream& out) { return RouteUpdateAnswers::writeParameters(out, values); });
}

// The route parts of the straight road: the header, its data blocks and no point table.
struct Parts {
    std::vector<uint8_t> header;
    std::vector<std::vector<uint8_t>> blocks;
};

// A failed expectation in here is reported in the calling test but does not stop it, so the parts
// are returned even then.
Parts straightRoadParts() {
    RouteRecordWriter writer(test::straightRoad());
    Parts parts;
    parts.header = writer.header();
    EXPECT_EQ(writer.dataBlocks(2, parts.blocks), RouteRecordWriter::kOk);
    return parts;
}

class RouteSessionTest : public RouteSessionFixture {
protected:
    // A new route from the current position to a place, sent at once.
    const GuidanceRouteRequest* startToPlace() {
        // The fix has to come first: without one the start would wait for a position, nothing
        // would be queued and the result would be null. The returned pointer is borrowed from the
        // message and is valid only while something still holds that message.
        giveFix();
        routeSession.startNavigation(place(52010000, 13010000));
        return lastRouteRequest();
    }

    // Hands the whole straight road to the session as answers to message.
    void answerRoute(const SharedRef<ServerMessage>& message) {
        // The header goes in ahead of the blocks, since it sets up the route that the blocks then
        // fill.
        const Parts parts = straightRoadParts();
        answer(routeSession, message, 18, parameters({1}, 300));
        answer(routeSession, message, 5, parts.header);
        for (const auto& block : parts.blocks) {
            answer(routeSession, message, 6, block);
        }
    }
};

// Kind 0 is a start, and its text depends on the traffic settings; kinds 1 and 2 are
// recalculations, which show one text whatever the traffic settings are and also play a sound. The
// disabled suffix needs traffic to be on: the first case has trafficOff set but traffic off, and
// shows plain "Routing".
TEST_F(RouteSessionTest, ProgressTextsOfTheKindsOfRequest) {
    struct Case {
        int32_t kind;
        bool traffic;
        bool trafficDisabled;
        const char* shown;
        bool recalculationSound;
    };
    const Case cases[] = {
        {0, false, true, "Routing", false},
        {0, true, false, "Routing with traffic", false},
        {0, true, true, "Routing with traffic (TRAFFIC DISABLED)", false},
        {1, true, true, "Recalculating", true},
        {2, false, false, "Recalculating", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        core.calls.clear();
        settings.traffic = c.traffic;
        settings.trafficOff = c.trafficDisabled;
        // Set again in each pass, because the request before left the state at kRouteRequested and
        // savedState() could not show kGuiding otherwise.
        session.mainLoopState = MainLoop::kGuiding;
        giveFix();
        if (c.kind == 0) {
            routeSession.startNavigation(place(52010000, 13010000));
        } else {
            routeSession.recalculate(c.kind);
        }
        EXPECT_EQ(callsOf("showConfirmDefault"),
                  std::vector<std::string>{"showConfirmDefault(listener," +
                                           FakeCore::quoted(String(c.shown)) + ")"});
        EXPECT_EQ(callsOf("playSound").size(), c.recalculationSound ? 1u : 0u);
        const GuidanceRouteRequest* request = lastRouteRequest();
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->kind(), c.kind);
        // The main loop waits for the route and remembers where it was.
        EXPECT_EQ(session.mainLoopState, MainLoop::kRouteRequested);
        EXPECT_EQ(routeSession.savedState(), MainLoop::kGuiding);
    }
}

TEST_F(RouteSessionTest, SessionParametersSetTheUpdateIntervalAndTheRouteIds) {
    struct Case {
        int32_t seconds;
        int32_t intervalMs;
    };
    // Seconds whose milliseconds do not fit 32 bits take the longest period there is.
    constexpr int32_t kLongest = std::numeric_limits<int32_t>::max();
    // The interval is never shorter than a minute, so 20 s gives 60000 ms just as 60 s does, while
    // 300 s gives 300000. 4294968 s is the edge just past 32 bits: times 1000 it is 4294968000,
    // which would wrap round to 704 ms if it were cut to 32 bits instead of held at the maximum.
    for (const Case c : {Case{20, 60000}, Case{60, 60000}, Case{300, 300000},
                         Case{0x7fffffff, kLongest}, Case{4294968, kLongest}}) {
        const GuidanceRouteRequest* request = startToPlace();
        ASSERT_NE(request, nullptr);
        // The ids replace those of the pass before rather than adding to them, so the list is the
        // same three after each case.
        answer(routeSession, routeSession.requestHeld(), 18, parameters({4, 5, 6}, c.seconds));
        EXPECT_EQ(settings.reportMs, c.intervalMs) << c.seconds;
        EXPECT_EQ(session.routeIds, (std::vector<uint8_t>{4, 5, 6}));
    }
    // A count that the answer cannot hold reads nothing more.
    settings.reportMs = 1;
    answer(routeSession, routeSession.requestHeld(), 18, {0, 9, 1, 2});
    EXPECT_TRUE(session.routeIds.empty());
    EXPECT_EQ(settings.reportMs, 1);
}

TEST_F(RouteSessionTest, ParametersOfATrafficChangeRaiseTheTrafficRerouteNotice) {
    routeSession.ensureHelper();
    routeSession.requestRouteKind(3, GuidanceRouteRequest::kKindTrafficChange, false);
    // Asking for the route does not raise the notice; it is the parameters answering a traffic
    // change that do, even with an empty list of ids.
    EXPECT_FALSE(routeSession.notice(RouteSessionLink::Notice::kTrafficReroute));
    answer(routeSession, routeSession.requestHeld(), 18, parameters({}, 100));
    EXPECT_TRUE(routeSession.notice(RouteSessionLink::Notice::kTrafficReroute));
}

TEST_F(RouteSessionTest, AnswersToOtherMessagesAreRecordedAndIgnored) {
    // The session has asked for no route here, so this message cannot be the one it holds.
    const auto update = SharedRef<ServerMessage>(std::make_unique<RouteUpdateRequest>());
    answer(routeSession, update, 18, parameters({1}, 300));
    answer(routeSession, update, 5, straightRoadParts().header);
    // The type is noted before the message is turned away, so it reads 5, from the second answer.
    EXPECT_EQ(routeSession.lastAnswerType(), 5);
    // Still the interval from before; had the 300 s been applied, it would be 300000.
    EXPECT_EQ(settings.reportMs, 60000);
    EXPECT_TRUE(session.routeIds.empty());
    EXPECT_EQ(session.state, 0);
}

TEST_F(RouteSessionTest, ARouteArrivesInPartsAndItsEndMarksItComplete) {
    ASSERT_NE(startToPlace(), nullptr);
    // A reference of the test's own keeps the message alive and comparable after the session lets
    // go of it in onRequestDone.
    const SharedRef<ServerMessage> message = routeSession.requestHeld();
    answerRoute(message);
    EXPECT_TRUE(session.route->isLoaded());
    EXPECT_EQ(session.state, 2);
    EXPECT_EQ(session.mainLoopState, MainLoop::kRouteReceived);
    // The counter goes up once per route taken into use, not once per part that arrives.
    EXPECT_EQ(session.routeCounter, 1);
    EXPECT_TRUE(session.routeDestination);
    EXPECT_EQ(callsOf("setDialogText"),
              std::vector<std::string>{"setDialogText(\"Route received\")"});
    // Data alone does not complete the route: the end of the request sets the user flag to 1 and
    // releases the held message.
    routeSession.onRequestDone(message);
    EXPECT_FALSE(routeSession.requestHeld());
    EXPECT_EQ(session.route->userFlag(), 1);
}

// The type of the last answer decides what the end of a request means. After a data block, as in
// the test above, the request is released and the route marked; after 17 or 33 neither happens.
TEST_F(RouteSessionTest, ARequestEndingAfterAnswer17Or33KeepsItsHolderAndMarksNothing) {
    for (const int32_t last : {17, 33}) {
        ASSERT_NE(startToPlace(), nullptr);
        const SharedRef<ServerMessage> message = routeSession.requestHeld();
        answer(routeSession, message, last, {0, 0});
        routeSession.onRequestDone(message);
        EXPECT_TRUE(routeSession.requestHeld() == message) << last;
        EXPECT_EQ(session.route->userFlag(), 0) << last;
    }
}

TEST_F(RouteSessionTest, AnUnknownSessionIsSentAgainOnceThenReported) {
    ASSERT_NE(startToPlace(), nullptr);
    const SharedRef<ServerMessage> message = routeSession.requestHeld();
    // The first -61 puts the very same message straight back to the sender and tells the user
    // nothing.
    routeSession.onRequestFailed(message, -61, String(""));
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_TRUE(sender.sent[0] == message);
    EXPECT_TRUE(sender.reports.empty());
    // The second -61 for that message is not sent again, which keeps a lasting refusal from going
    // round for ever; it is reported instead.
    routeSession.onRequestFailed(message, -61, String(""));
    EXPECT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.reports, (std::vector<std::pair<int32_t, int32_t>>{{-61, 6000}}));
}

TEST_F(RouteSessionTest, FailuresOfARouteRequest) {
    struct Case {
        int32_t code;
        bool trafficOff;
        bool cancelled;
    };
    // Three outcomes: -34 turns off traffic and its preference, -40 to -42 cancel the route, and
    // other codes such as -2 and 5 change neither. All of them are reported.
    const Case cases[] = {{-34, true, false}, {-40, false, true}, {-41, false, true},
                          {-42, false, true}, {-2, false, false}, {5, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The recorder and the settings outlive a pass, so each case starts by undoing what the
        // one before left behind.
        sender.reports.clear();
        settings.traffic = true;
        settings.trafficPreference = true;
        session.mainLoopState = MainLoop::kGuiding;
        // State 2 is what a received route leaves; the recalculation moves it to 1, and a failure
        // that does not cancel must bring it back to 2.
        session.state = 2;
        // recalculate is given no place, and no start has run in this test, so the destination is
        // put into the session by hand.
        session.destination = place(52010000, 13010000);
        giveFix();
        routeSession.recalculate(1);
        ASSERT_EQ(session.state, 1);
        (void)session.route->receiveRecord(RouteData::kHeaderRecord, straightRoadParts().header);
        // The header loaded just above gives the route some content, so the checks below can tell
        // a route that was kept from one that was emptied.
        routeSession.onRequestFailed(routeSession.requestHeld(), c.code, String("why"));
        EXPECT_EQ(settings.traffic, !c.trafficOff);
        EXPECT_EQ(settings.trafficPreference, !c.trafficOff);
        // The session state goes back; cancelling empties it and the route.
        EXPECT_EQ(session.state, c.cancelled ? 0 : 2);
        // Either sign counts as content: a route that is loaded, or one with a total that is not
        // zero.
        EXPECT_EQ(session.route->isLoaded() || session.route->total1() != 0, !c.cancelled);
        // A reroute that failed leaves the drive guided, so that it may be asked again.
        EXPECT_EQ(session.mainLoopState, MainLoop::kGuiding);
        EXPECT_EQ(sender.reports, (std::vector<std::pair<int32_t, int32_t>>{{c.code, 6000}}));
    }
}

// The result is 0 when the route can be asked for, -1 when the start should wait for a position
// and -2 when it is refused. A refusal shows its reason unless the check is quiet.
TEST_F(RouteSessionTest, EndPointChecks) {
    // This object stands for the current position. A fix matters only when it is one of the ends,
    // which is why "two places" passes without one.
    const SharedRef<Location> here = session.startLocation;
    const SharedRef<Location> there = place(52010000, 13010000);
    const SharedRef<Location> elsewhere = place(52020000, 13020000);
    const SharedRef<Location> none;
    struct Case {
        const char* name;
        SharedRef<Location> origin;
        SharedRef<Location> destination;
        bool fix;
        bool sourceAvailable;
        bool quiet;
        int32_t result;
        const char* shown;  // null: nothing shown
    };
    const Case cases[] = {
        {"no origin", none, there, true, true, false, -2, "No start"},
        {"no destination", here, none, true, true, false, -2, "No destination"},
        {"the same place", there, there, true, true, false, -2, "Same places"},
        {"two places", elsewhere, there, false, true, false, 0, nullptr},
        {"from here with a fix", here, there, true, true, false, 0, nullptr},
        {"to here with a fix", there, here, true, true, false, 0, nullptr},
        {"while the receiver starts", here, there, false, false, false, -1, nullptr},
        {"without a position", here, there, false, true, false, -2, "No position"},
        {"quietly without a position", here, there, false, false, true, -2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.calls.clear();
        // Only the core's flag is switched, not a full fix, as whether there is a current fix is
        // all these cases vary.
        core.currentFix = c.fix;
        source->available = c.sourceAvailable;
        // With no fix, the position source decides: if it is not available yet the answer is -1
        // and silent, and if it is available it is -2 with "No position". Quiet turns the first of
        // these into -2, so a quiet caller is never told to wait.
        EXPECT_EQ(routeSession.checkEndPoints(c.origin, c.destination, c.quiet), c.result);
        const std::vector<std::string> shown = callsOf("showMessage");
        if (c.shown == nullptr) {
            EXPECT_TRUE(shown.empty());
        } else {
            EXPECT_EQ(shown, std::vector<std::string>{
                                 "showMessage(" + FakeCore::quoted(String(c.shown)) + ",3,5000)"});
        }
    }
}

TEST_F(RouteSessionTest, TheCoresGuidanceStartAndStopAreTheSessions) {
    // Called through the interface the core uses, to show that its start and stop reach the
    // session's own code.
    RouteGuidanceControl& control = routeSession;
    giveFix();
    // An empty start means from the current position, so the request's origin is the session's
    // start location object itself.
    control.startGuidance(SharedRef<Location>(), place(52010000, 13010000), 5);
    const GuidanceRouteRequest* request = lastRouteRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->kind(), 0);
    EXPECT_EQ(request->origin().get(), session.startLocation.get());
    EXPECT_EQ(session.state, 1);
    // One id is put in so that the stop has something to clear; an empty history would prove
    // nothing.
    session.idHistory.add(7);
    control.stopGuidance(1, 1);
    EXPECT_EQ(session.idHistory.size(), 0);

    // A start point the user chose: the drive is asked from there, with no fix needed.
    core.currentFix = false;
    core.calls.clear();
    const SharedRef<Location> start = place(52020000, 13020000);
    control.startGuidance(start, place(52010000, 13010000), 5);
    // Read again, because the pointer from before still refers to the first request.
    request = lastRouteRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->origin().get(), start.get());
    EXPECT_TRUE(callsOf("showMessage").empty());
}

TEST_F(RouteSessionTest, AStartWaitingForAPositionStartsWhenAFixComes) {
    // No fix has been given and the source is not available, which is the one combination where a
    // start waits instead of being refused.
    source->available = false;
    routeSession.startNavigation(place(52010000, 13010000));
    EXPECT_EQ(callsOf("showConfirmDefault"),
              std::vector<std::string>{"showConfirmDefault(listener,\"Waiting for GPS\")"});
    EXPECT_EQ(queue.manager.pendingCount(), 0);
    // Three passes a second apart without a fix must neither send the request nor give up the
    // start.
    for (int32_t i = 0; i < 3; ++i) {
        core.services.advance(1000);
        (void)core.scheduler().runPass();
    }
    EXPECT_EQ(queue.manager.pendingCount(), 0);
    giveFix();
    // The fix alone starts nothing; the waiting timer notices it on its next pass, so time has to
    // move on and the scheduler has to run.
    core.services.advance(1000);
    (void)core.scheduler().runPass();
    const GuidanceRouteRequest* request = lastRouteRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->kind(), 0);
    EXPECT_EQ(callsOf("dismissDialog"), std::vector<std::string>{"dismissDialog(0)"});
    // The timer ended with the start.
    core.services.advance(5000);
    (void)core.scheduler().runPass();
    // Still only the one request: a timer left running would have found the fix again in these
    // five seconds and queued another.
    EXPECT_EQ(queue.manager.pendingCount(), 1);
}

TEST_F(RouteSessionTest, LeavingTheProgressDialog) {
    // While waiting for a position: the start is given up.
    source->available = false;
    session.state = 0;
    routeSession.startNavigation(place(52010000, 13010000));
    // Waiting already counts as state 1, although no request has been queued yet.
    ASSERT_EQ(session.state, 1);
    routeSession.onCancel(1);
    EXPECT_EQ(session.state, 0);
    EXPECT_EQ(callsOf("dismissDialog"), std::vector<std::string>{"dismissDialog(1)"});
    EXPECT_EQ(callsOf("releaseHelper").size(), 1u);
    // A fix that comes after the user left must not revive the start, so the timer has to be gone
    // and the queue stays empty.
    giveFix();
    core.services.advance(2000);
    (void)core.scheduler().runPass();
    EXPECT_EQ(queue.manager.pendingCount(), 0);

    // After the request went out: the main loop is told, once.
    core.scheduler().addTask(loop, MainLoop::kPriority);
    // The source is still unavailable from the first half, but this call gives a fix, so the
    // request goes out without waiting.
    ASSERT_NE(startToPlace(), nullptr);
    EXPECT_FALSE(routeSession.requestCancelled());
    // With a request out, leaving sets the two flags and wakes the main loop, which has to act on
    // them.
    routeSession.onCancel(1);
    EXPECT_TRUE(routeSession.requestCancelled());
    EXPECT_TRUE(routeSession.alternativesDismissed());
    EXPECT_EQ(loop.state(), Task::State::Woken);
}

class RouteSessionOnline : public RouteSessionFixture {
protected:
    // Passing true makes the session settings allow alternative routes. The settings object
    // belongs to the base class and is already built when this body runs, so it can be switched
    // online here.
    RouteSessionOnline() : RouteSessionFixture(true) { settings.online = true; }
};

TEST_F(RouteSessionOnline, ASecondRouteIsFetchedBesideTheFirstAndAdopted) {
    // The route being driven.
    giveFix();
    routeSession.startNavigation(place(52010000, 13010000));
    answer(routeSession, routeSession.requestHeld(), 5, straightRoadParts().header);
    // The header alone is enough to take the first route into use; there is no second route for it
    // to go to yet.
    ASSERT_EQ(session.routeCounter, 1);

    // A route picked from a list comes into the second route data first.
    routeSession.requestRouteKind(2, GuidanceRouteRequest::kKindPickedAlternative, true);
    const GuidanceRouteRequest* request = lastRouteRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->routeId(), 2);
    ASSERT_TRUE(routeSession.alternativeRoutePending());
    // This is the request for the second route, which has taken the place of the first one as the
    // held message.
    const SharedRef<ServerMessage> message = routeSession.requestHeld();
    const Parts parts = straightRoadParts();
    answer(routeSession, message, 18, parameters({2}, 300));
    EXPECT_TRUE(session.routeIds.empty()) << "the parameters belong to the second route";
    answer(routeSession, message, 5, parts.header);
    // The counter staying at 1 shows that the header went into the second route data and the
    // driven route was left in use.
    EXPECT_EQ(session.routeCounter, 1);
    EXPECT_TRUE(session.alternativeRoute->isLoaded());

    // Its first data block adopts it; the rest goes to the route in use.
    for (const auto& block : parts.blocks) {
        answer(routeSession, message, 6, block);
    }
    EXPECT_FALSE(routeSession.alternativeRoutePending());
    // Only one more for the whole adoption, though several answers made it up; the blocks after
    // the first do not count again.
    EXPECT_EQ(session.routeCounter, 2);
    EXPECT_EQ(session.state, 2);
    EXPECT_EQ(session.mainLoopState, MainLoop::kRouteReceived);
    EXPECT_TRUE(session.route->isLoaded());
    SegmentShape shape;
    // Finding a shape in the route in use shows that the data arrived there too, not just the
    // header that isLoaded() already reports.
    EXPECT_EQ(session.route->fillShape(3, shape), RouteData::kFound);
}

}  // namespace
}  // namespace kelvor
