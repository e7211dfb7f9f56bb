// The NavHelper: route patches checked against their answer, the change of route, the route-kind
// prompt, the driver's and the periodic update requests, a failed update that reroutes from the
// route position, and the background map of the route read into its route result.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "foundation/StoredLocation.h"
#include "navigation/messages/MapRequestMessage.h"
#include "navigation/messages/RouteResult.h"
#include "navigation/messages/RouteUpdateRequest.h"
#include "navigation/session/NavigationHandlerLink.h"
#include "net/codec/RouteAnswers.h"
#include "platform/posix/PosixSysServices.h"
#include "tests/guidance/GuidanceTestSupport.h"
#include "tests/guidance/RecordingPromptPlayer.h"
#include "tests/navigation/session/RouteSessionFixture.h"
#include "tools/promptclips/PlayedPrompts.h"

namespace kelvor {
namespace {

using Notice = RouteSessionLink::Notice;
using Bytes = std::vector<uint8_t>;

// Joins each prompt from the pack's clip files, as the phone's player does before it plays
// them, and keeps the bytes; it stays busy until told the prompt is over.
class JoiningPromptPlayer final : public PromptPlayer {
public:
    JoiningPromptPlayer(FileServices& files, SoundTable& sounds)
        : PromptPlayer(files, sounds, nullptr) {}

    std::vector<uint8_t> joined;

protected:
    // Takes each prompt at once and copies the assembled bytes, so joined stays readable after the
    // call and holds the latest prompt alone. No sound runs, so the player counts as busy until a
    // test calls onPlaybackDone.
    bool playClip(std::span<const int32_t> ids) override {
        const std::span<const uint8_t> bytes = assemble(ids);
        joined.assign(bytes.begin(), bytes.end());
        return true;
    }
    void stopClip() override {}
};

class NavHelperTest : public test::RouteSessionFixture {
protected:
    // ensureHelper has to come first, so that helper() has an object to hand out and the tests can
    // use the pointer without a check.
    NavHelperTest() {
        routeSession.ensureHelper();
        helper = routeSession.helper();
    }

    // The first route data becomes one that records the patches it is given.
    test::RecordingRouteData& recordingRoute() {
        // The reference is taken before the pointer is moved and stays valid, since the move
        // passes on ownership and leaves the object in place. It ends when session.route is
        // replaced, which the next call of this method does; table rows therefore get a fresh,
        // empty call list each.
        auto owned = std::make_unique<test::RecordingRouteData>(core.services);
        test::RecordingRouteData& route = *owned;
        session.route = std::move(owned);
        return route;
    }

    SharedRef<ServerMessage> update(int32_t trigger) {
        auto message = std::make_unique<RouteUpdateRequest>();
        message->setTrigger(trigger, 1);
        return SharedRef<ServerMessage>(std::move(message));
    }

    // Null when no update is held, and also when the held message is of another type.
    const RouteUpdateRequest* heldUpdate() const {
        return dynamic_cast<const RouteUpdateRequest*>(helper->updateHeld().get());
    }

    NavHelper* helper = nullptr;
};

TEST_F(NavHelperTest, RoutePatchHeaders) {
    struct Case {
        const char* name;
        Bytes body;
        int32_t trigger;
        std::vector<std::string> calls;
        bool changed;
        bool unchanged;
    };
    // The first byte is a set of bits: 1 for a four-byte time and a two-byte entry count, 2 for a
    // two-byte point count, 4 for a block from there to the end. For 7 the time is at byte 1, the
    // entries at 5, the points at 7 and the block at 9. Bit 1 raises the changed notice; without
    // it the unchanged notice comes only for trigger 0, the driver's own request. The lengths are
    // checked before anything is applied: a cut point count also keeps back the complete time
    // before it.
    const Case cases[] = {
        {"a new time reference",
         {1, 0, 0, 0x0e, 0x10, 0, 3},
         1,
         {"time 3600", "entries 3"},
         true,
         false},
        {"route points follow", {2, 0, 7}, 0, {"marks 7"}, false, true},
        {"the rest from byte 1 is the block",
         {4, 0, 0, 0, 2, 9, 9},
         0,
         {"readBlock 1+6"},
         false,
         true},
        {"everything",
         {7, 0, 0, 0, 1, 0, 2, 0, 4, 0, 0, 0, 0},
         1,
         {"time 1", "entries 2", "marks 4", "readBlock 9+4"},
         true,
         false},
        {"nothing changed on a periodic report", {0}, 1, {}, false, false},
        {"a time reference cut short", {1, 0, 0, 0x0e}, 0, {}, false, false},
        {"point count cut short", {3, 0, 0, 0, 1, 0, 2, 0}, 0, {}, false, false},
        {"a block longer than the answer", {4, 0, 0, 0, 9, 1, 2}, 0, {}, false, false},
        {"an empty body", {}, 0, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingRouteData& route = recordingRoute();
        // Notices stay set until cleared, so one left by the row before would spoil this row's
        // result.
        helper->clearNotice(Notice::kRouteChanged);
        helper->clearNotice(Notice::kRouteUnchanged);
        answer(*helper, update(c.trigger), 27, c.body);
        EXPECT_EQ(route.calls, c.calls);
        EXPECT_EQ(helper->notice(Notice::kRouteChanged), c.changed);
        EXPECT_EQ(helper->notice(Notice::kRouteUnchanged), c.unchanged);
    }
    // While a suppression flag is set no notice is raised.
    for (const uint8_t suppression : {2, 4}) {
        // The answer carries a new time, which would raise the changed notice if no suppression
        // were set.
        helper->setSuppression(suppression);
        answer(*helper, update(0), 27, {1, 0, 0, 0, 1, 0, 0});
        EXPECT_FALSE(helper->notice(Notice::kRouteChanged));
        EXPECT_FALSE(helper->notice(Notice::kRouteUnchanged));
    }
}

TEST_F(NavHelperTest, RoutePatchTables) {
    struct Case {
        const char* name;
        Bytes body;
        std::vector<std::string> calls;
    };
    // Bits 1 and 2 each add a four-byte length, bit 4 a two-byte link count; the data follows in
    // the same order. In "entries and points" the header takes 9 bytes, so the entries are 9+2 and
    // the points 11+1. The length 0, 1, 0, 2 counts as 2, since the upper half is ignored. A
    // length of 0 reads nothing, and 0xffff is the count -1. When one part does not fit, no part
    // is read: the link count 4 with two bytes left also stops the valid entry.
    const Case cases[] = {
        {"all lengths 0", {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"entries and points",
         {3, 0, 0, 0, 2, 0, 0, 0, 1, 5, 5, 6},
         {"readEntries 9+2", "readMarks 11+1"}},
        {"a length's low 16 bits", {1, 0, 1, 0, 2, 5, 5}, {"readEntries 5+2"}},
        {"links take the rest", {4, 0, 2, 8, 8, 8}, {"readClips 3+2"}},
        {"entries past the answer", {3, 0, 0, 0, 2, 0, 0, 0, 3, 5, 5, 6}, {}},
        {"a link count past the answer", {5, 0, 0, 0, 1, 0, 4, 5, 8, 8}, {}},
        {"a negative link count", {4, 0xff, 0xff, 8}, {}},
        {"lengths cut short", {3, 0, 0, 0, 2, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingRouteData& route = recordingRoute();
        answer(*helper, update(1), 28, c.body);
        EXPECT_EQ(route.calls, c.calls);
    }
}

TEST_F(NavHelperTest, AChangeOfRouteAsksForTheRouteAgain) {
    struct Case {
        uint8_t reason;
        int32_t kind;
        const char* logged;
    };
    // The answer holds the route id, here 9, and then the reason. Reason 2 asks again with kind 7,
    // reason 1 with kind 4.
    const Case cases[] = {
        {2, 7, "INFO NavHelper: Route update response - change route due to traffic"},
        {1, 4, "INFO NavHelper: Route update response - change route"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        core.records.lines.clear();
        answer(*helper, update(1), 34, {9, c.reason});
        const GuidanceRouteRequest* request = lastRouteRequest();
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->routeId(), 9);
        EXPECT_EQ(request->kind(), c.kind);
        EXPECT_TRUE(routeSession.alternativeRoutePending());
        EXPECT_EQ(core.records.lines, std::vector<std::string>{c.logged});
    }
}

TEST_F(NavHelperTest, TheRouteKindPrompt) {
    const std::unique_ptr<SoundTable> pack = test::englishPack();
    ASSERT_TRUE(pack) << "the build laid no English sound pack";
    NavHelper speaker(
        NavHelper::Parts{core, session, settings, netConfig, places, core.services, *pack});
    const auto clip = [&](int32_t index) { return std::to_string(pack->clipAt(index)); };
    const std::string alone = "playSound(13)";
    // Spells the call the core records for the lead-in, clip 13, and a second clip. A negative
    // second gives the lead-in as a prompt of one clip, which differs from the plain
    // playSound(13).
    const auto prompt = [&](int32_t second) {
        return "playPrompt([" + clip(13) + (second < 0 ? "" : "," + clip(second)) + "])";
    };
    // Indexed by mode: 0 and 1 have their own second clip, 3 and 4 share clip 26, and 5 has the
    // lead-in as a prompt. Mode 2 falls back to the plain sound, as do all six modes when offline.
    const std::string online[] = {prompt(24), prompt(25), alone,
                                  prompt(26), prompt(26), prompt(-1)};
    for (int32_t mode = 0; mode <= 5; ++mode) {
        for (const bool on : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (on ? " online" : ""));
            settings.online = on;
            core.calls.clear();
            speaker.announceMode(mode);
            EXPECT_EQ(core.calls, std::vector<std::string>{on ? online[mode] : alone});
            EXPECT_FALSE(speaker.notice(Notice::kModePrompt));
        }
    }
    // A prompt the player could not take (the core answers 0) stays due, for the main loop to
    // replay, whether it is the lead-in alone or the lead-in and the kind.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "online" : "offline");
        settings.online = on;
        core.soundAnswer = 0;
        speaker.announceMode(1);
        EXPECT_TRUE(speaker.notice(Notice::kModePrompt));
        core.soundAnswer = 1;
        core.calls.clear();
        // Replaying takes no mode, so the helper must have kept mode 1 from the refused
        // announcement to name clip 25 again.
        speaker.replayModePrompt();
        EXPECT_EQ(core.calls, std::vector<std::string>{on ? prompt(25) : alone});
        EXPECT_FALSE(speaker.notice(Notice::kModePrompt));
    }
}

// The route's title follows its kind, mode by mode: the route, the route around traffic, the
// walking route.
TEST_F(NavHelperTest, TheRouteTitleFollowsTheRouteKind) {
    const int32_t titles[] = {308, 308, 308, 310, 310, 309};
    for (int32_t mode = 0; mode <= 5; ++mode) {
        // modeTitle takes no argument and answers for the mode announced last, so the announcement
        // has to come first.
        helper->announceMode(mode);
        EXPECT_EQ(helper->modeTitle(), titles[mode]) << "mode " << mode;
    }
}

// What the driver hears: the prompt joined from the built English pack's clip files, as the
// phone's player joins it, split back into the pack's clips.
TEST_F(NavHelperTest, TheRouteKindPromptSaysWhichRouteWasComputed) {
    const std::unique_ptr<SoundTable> pack = test::englishPack();
    ASSERT_TRUE(pack) << "the build laid no English sound pack";
    PosixSysServices runtime(KELVOR_RUNTIME_ROOT);
    JoiningPromptPlayer player(runtime, *pack);
    // The core only borrows the player, which is local to this test. The pointer is set back to
    // null at the end, before the player is destroyed.
    core.promptPlayer = &player;
    PlayedPrompts clips;
    ASSERT_TRUE(clips.loadPack(std::filesystem::path(KELVOR_RUNTIME_ROOT) / "res" / "s"));
    NavHelper speaker(
        NavHelper::Parts{core, session, settings, netConfig, places, core.services, *pack});
    settings.online = true;
    struct Case {
        int32_t mode;
        std::vector<std::string> heard;
    };
    // Mode 2 has no row, because it is announced with playSound and would bring no joined prompt.
    const Case cases[] = {
        {0, {"route_calculated", "route_follow"}},
        {1, {"route_calculated", "route_shortest"}},
        {3, {"route_calculated", "route_avoiding_traffic"}},
        {4, {"route_calculated", "route_avoiding_traffic"}},
        {5, {"route_calculated"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        speaker.announceMode(c.mode);
        std::vector<std::string> heard;
        EXPECT_TRUE(clips.split(player.joined, heard));
        EXPECT_EQ(heard, c.heard);
        EXPECT_FALSE(speaker.notice(Notice::kModePrompt));
        // While the prompt plays the next one is not taken, and stays due.
        speaker.announceMode(c.mode);
        EXPECT_TRUE(speaker.notice(Notice::kModePrompt));
        // Frees the player for the next row, whose first announcement must be taken. The notice
        // left due here is cleared by that announcement.
        player.onPlaybackDone();
    }
    core.promptPlayer = nullptr;
}

// A sound pack without the route-kind clips: the prompt names no clip, and nothing plays.
TEST_F(NavHelperTest, ARouteKindPromptOfMissingClipsPlaysNothing) {
    SoundTable bare{1, nullptr, 250, 28000};
    ASSERT_LT(bare.clipAt(13), 0);
    test::RecordingPromptPlayer player(core.services, core.services.fileServices(), bare);
    core.promptPlayer = &player;
    NavHelper speaker(
        NavHelper::Parts{core, session, settings, netConfig, places, core.services, bare});
    // Online is needed to reach the prompt path; offline the lead-in would go out through
    // playSound and the player would not be asked.
    settings.online = true;
    speaker.announceMode(0);
    EXPECT_TRUE(player.prompts.empty());
    EXPECT_TRUE(player.isIdle());
    // A prompt with one clip of the pack left plays that clip alone.
    ASSERT_TRUE(player.play(std::vector<int32_t>{-1, 7, -1}));
    // Negative ids are dropped before the clips are joined, so {-1, 7, -1} plays as {7}.
    EXPECT_EQ(player.prompts, (std::vector<std::vector<int32_t>>{{7}}));
    core.promptPlayer = nullptr;
}

TEST_F(NavHelperTest, OnlyADriversRequestInFlightHoldsBackTheNext) {
    // Online, the traffic setting, traffic on the route and a position on a segment are set up
    // together, so that the request below goes out.
    settings.online = true;
    settings.traffic = true;
    session.trafficOnRoute = true;
    session.trackerStatus.segmentId = 3;
    session.trackerStatus.distanceIn = 40;

    helper->requestRouteUpdate(false);
    ASSERT_NE(heldUpdate(), nullptr);
    EXPECT_EQ(heldUpdate()->trigger(), 0);
    EXPECT_EQ(heldUpdate()->flags(), RouteUpdateRequest::kFlagUserAsked);
    // The second request finds the first in flight: one message stays pending, yet the driver
    // hears sound 27 again. The two calls together give a single goBack.
    helper->requestRouteUpdate(true);
    EXPECT_EQ(queue.manager.pendingCount(), 1);
    EXPECT_EQ(callsOf("playSound"), (std::vector<std::string>{"playSound(27)", "playSound(27)"}));
    EXPECT_EQ(callsOf("goBack"), std::vector<std::string>{"goBack(1)"});

    // A periodic report replaces it; the driver's next request goes out again.
    settings.updatePreference = 0;
    // A periodic report may displace the driver's request, and the pending count further down is
    // still 1, so the messages replace each other instead of queueing. With the preference at 0
    // the flags hold just that bit, without the one for a driver's request.
    EXPECT_TRUE(helper->sendRouteUpdate(session.trackerStatus, 1));
    EXPECT_EQ(heldUpdate()->flags(), RouteUpdateRequest::kFlagNoUpdatePreference);
    helper->requestRouteUpdate(false);
    EXPECT_EQ(heldUpdate()->trigger(), 0);
    EXPECT_EQ(queue.manager.pendingCount(), 1);
    EXPECT_EQ(helper->positionPair(), (std::array<int32_t, 2>{3, 40}));

    // Without the route's traffic nothing is asked; off the route nothing is sent.
    session.trafficOnRoute = false;
    core.calls.clear();
    helper->requestRouteUpdate(false);
    EXPECT_TRUE(core.calls.empty());
    // Segment 0 means off the route, so there is no position to report.
    session.trackerStatus.segmentId = 0;
    EXPECT_FALSE(helper->sendRouteUpdate(session.trackerStatus, 1));
}

TEST_F(NavHelperTest, AFinishedUpdateSetsTheNextReportTime) {
    session.trackerStatus.segmentId = 3;
    ASSERT_TRUE(helper->sendRouteUpdate(session.trackerStatus, 1));
    const SharedRef<ServerMessage> message = helper->updateHeld();
    answer(*helper, message, 27, {2, 0, 1});
    // Set after the request went out, so the next report time must be read from the settings when
    // the request is done.
    settings.reportMs = 90000;
    helper->onRequestDone(message);
    EXPECT_FALSE(helper->updateHeld());
    EXPECT_TRUE(helper->updateAllowed());
    EXPECT_TRUE(session.trafficPoints);
    EXPECT_EQ(session.route->userFlag(), 1);
    EXPECT_EQ(loop.accumulator(), 90000);
}

TEST_F(NavHelperTest, AnUpdateUnderAnUnknownSessionReroutesFromTheRoutePosition) {
    RouteRecordWriter::Route track;
    ASSERT_EQ(TrackRoute::alongPoints(std::vector<RouteRecordWriter::Point>{{0, 0}, {0, 400}},
                                      52000000, 13000000, track),
              TrackRoute::kOk);
    ASSERT_EQ(test::loadRouteRecords(*session.route, track), RouteData::kTaken);
    // The route position, segment 1 and 100 m in, becomes coordinates through the projection,
    // which needs both the route and its origin first.
    loop.projection().setRoute(session.route.get());
    ASSERT_TRUE(loop.projection().setOriginFromRoute());
    session.destination = place(52010000, 13000000);

    session.trackerStatus.segmentId = 1;
    session.trackerStatus.distanceIn = 100;
    ASSERT_TRUE(helper->sendRouteUpdate(session.trackerStatus, 1));
    // The test keeps its own reference, because the helper lets go of the update when it fails and
    // the message is still read afterwards.
    const SharedRef<ServerMessage> message = helper->updateHeld();
    helper->onRequestFailed(message, -61, String(""));
    EXPECT_FALSE(helper->updateHeld());
    EXPECT_TRUE(dynamic_cast<RouteUpdateRequest&>(*message).failed());

    // In place of the failed update a route request goes out, starting from the position on the
    // route instead of a fix; none has been given yet.
    const GuidanceRouteRequest* request = lastRouteRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->kind(), GuidanceRouteRequest::kKindFromRoutePosition);
    EXPECT_TRUE(routeSession.alternativeRoutePending());
    // 100 m north of the track's start: about 900 microdegrees of latitude.
    const Location& origin = *request->origin();
    EXPECT_EQ(origin.kind, Location::kKindCoordinates);
    EXPECT_NEAR(origin.latitude, 52000900, 30);
    EXPECT_NEAR(origin.longitude, 13000000, 30);

    // Offline the route comes into the route in use, and a later recalculation goes out.
    const SharedRef<ServerMessage> reroute = routeSession.requestHeld();
    answer(routeSession, reroute, 5, {});
    EXPECT_FALSE(routeSession.alternativeRoutePending());
    routeSession.onRequestDone(reroute);
    giveFix();
    routeSession.recalculate(1);
    request = lastRouteRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->kind(), GuidanceRouteRequest::kKindRecalculation);
}

// A navigation handler that prepares a route result for every map and records the rest.
class FakeNavigationHandler final : public HandlerBase, public NavigationHandlerLink {
public:
    FakeNavigationHandler(NavigatorCore& core, LocationContext& places, TimeServices& time)
        : HandlerBase(core, 499), places_(places), time_(time) {}

    // The caller becomes the owner of the new result, which is why the test reads it back through
    // helper->routeResult().
    std::unique_ptr<RouteResult> prepareRouteRequest(MapRequestMessage&,
                                                     const SharedRef<Location>&) override {
        auto result = std::make_unique<RouteResult>(time_, places_);
        result->init(nullptr);
        return result;
    }
    void onTargetChosen(RouteResult&, const SharedRef<Location>&) override {}
    void resetRouteState(int32_t) override {}
    void startWithTarget(int32_t, int32_t) override {}
    bool hasCurrentTarget() const override { return false; }
    void setTargetReady(bool ready) override { targetReady = ready; }
    void refreshScreen() override { ++refreshes; }

    bool targetReady = false;
    int32_t refreshes = 0;

private:
    LocationContext& places_;
    TimeServices& time_;
};

TEST_F(NavHelperTest, TheRoutesMapIsReadIntoItsRouteResult) {
    FakeNavigationHandler navigation(core, places, core.services);
    core.handlers[499] = &navigation;
    RouteAnswers::Package package;
    package.bytes = {1, 2, 3};
    // The bytes come from the writers of the answer format, so the helper reads what they lay out
    // and not bytes copied by hand.
    const Bytes map = test::bytesOf(
        [&](ByteStream& out) { return RouteAnswers::writeRoute(out, 5000, 0, 1, package); });
    StoredLocation stop(places);
    stop.latitude = 52000000;
    stop.longitude = 13000000;
    const Bytes locations = test::bytesOf(
        [&](ByteStream& out) { return RouteAnswers::writeLocations(out, 1, 0, 0, {&stop}); });

    // The handler registered under 499 prepares the result here, before any answer arrives; the
    // map and then the locations fill it.
    helper->requestItinerary();
    const SharedRef<ServerMessage> message = helper->backgroundHeld();
    ASSERT_TRUE(message);
    EXPECT_NE(dynamic_cast<MapRequestMessage*>(message.get()), nullptr);
    ASSERT_NE(helper->routeResult(), nullptr);
    answer(*helper, message, 9, map);
    ASSERT_NE(helper->routeResult(), nullptr);
    EXPECT_EQ(helper->routeResult()->distance(), 5000);
    // The locations complete the result: after them the target is ready and the screen has been
    // refreshed once.
    answer(*helper, message, 7, locations);
    EXPECT_EQ(helper->routeResult()->locations().size(), 1u);
    EXPECT_TRUE(navigation.targetReady);
    EXPECT_EQ(navigation.refreshes, 1);
    helper->onRequestDone(message);
    EXPECT_FALSE(helper->backgroundHeld());

    // A map that cannot be read is dropped, and its locations with it.
    navigation.targetReady = false;
    helper->requestItinerary();
    // Two bytes are too short for a map, so the result is dropped. The locations that follow have
    // nothing to be stored in, and the target stays not ready.
    answer(*helper, helper->backgroundHeld(), 9, {0, 0});
    EXPECT_EQ(helper->routeResult(), nullptr);
    answer(*helper, helper->backgroundHeld(), 7, locations);
    EXPECT_FALSE(navigation.targetReady);
    // The registered handler is local to this test, so its entry goes before it is destroyed.
    core.handlers.erase(499);
}

TEST_F(NavHelperTest, WithoutANavigationHandlerNoMapIsAskedFor) {
    helper->requestItinerary();
    EXPECT_FALSE(helper->backgroundHeld());
    EXPECT_EQ(helper->routeResult(), nullptr);
    EXPECT_EQ(queue.manager.pendingCount(), 0);
}

}  // namespace
}  // namespace kelvor
