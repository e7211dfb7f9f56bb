// The traffic alternatives controller: the offer read from answer 33 (its validity timer, the
// clock offset, counts checked against the answer), the spoken alert, the route pictures, the
// pick, and the answers 33 of the route session and the NavHelper that hand it the offer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Timer.h"
#include "navigation/messages/MapRequestMessage.h"
#include "navigation/messages/RouteUpdateRequest.h"
#include "navigation/session/RouteSessionGuidance.h"
#include "navigation/session/TrafficRoutesController.h"
#include "net/codec/RouteAnswers.h"
#include "platform/posix/PosixSysServices.h"
#include "tests/guidance/GuidanceTestSupport.h"
#include "tests/guidance/RecordingPromptPlayer.h"
#include "tests/navigation/session/RouteSessionFixture.h"

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;
using Notice = RouteSessionLink::Notice;

// Shared by nearly all the tests below: set 7, with two alternatives given as index, route id,
// flags, summary, mode and events. Route 11 is a different way without events. Route 12 carries
// flags 1, which marks it as the route being driven, so picking it asks for no new route. The ids
// 11 and 12, the set id and the delay are relied on in later expectations; tests that need another
// value change their own copy.
RouteAnswers::TrafficOffer twoRoutes(int32_t validity = 30) {
    RouteAnswers::TrafficOffer offer;
    offer.validitySeconds = validity;
    offer.setId = 7;
    offer.delay = 25;
    offer.replyTime = 3600;
    offer.alternatives = {{0, 11, 0, "Route A", 1, {}},
                          {1, 12, 1, "Route B", 0, {{3, "Jam"}, {3, "Works"}}}};
    return offer;
}

// Encodes with the codec's own writer, so the offsets worked out in
// CountsBeyondTheAnswerAreRefused hold only while writeTrafficOffer keeps its layout.
Bytes offerBytes(const RouteAnswers::TrafficOffer& offer) {
    return test::bytesOf(
        [&](ByteStream& out) { return RouteAnswers::writeTrafficOffer(out, offer); });
}

class TrafficRoutesControllerTest : public test::RouteSessionFixture {
protected:
    // The online flag has to be set before ensureHelper: a helper made without it has no traffic
    // controller, and trafficRoutes() then returns null. Text 116 is added for the message shown
    // when an empty offer is picked from during the drive.
    TrafficRoutesControllerTest() {
        EXPECT_TRUE(core.setTexts(std::string(kTexts) + "116\tNo alternatives\n"));
        settings.online = true;
        routeSession.ensureHelper();
        offer = routeSession.helper()->trafficRoutes();
    }

    // Hands the status back instead of asserting on it, because the refusal cases expect something
    // other than kOk.
    int32_t read(const Bytes& bytes) {
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        return offer->readAlternatives(stream);
    }

    // Borrowed from the route session's helper, not owned here. Its offer lasts from one read to
    // the next within a test, so a test that needs a clean start calls reset() first.
    TrafficRoutesController* offer = nullptr;
};

TEST_F(TrafficRoutesControllerTest, TheSampleReplyReadsBack) {
    ASSERT_NE(offer, nullptr);
    ByteStream out(4096);
    // The stream is read from its start straight after being written, without a rewind between the
    // two.
    ASSERT_EQ(RouteUpdateRequest().writeSampleReply(out), RouteUpdateRequest::kSampleReplyType);
    ASSERT_EQ(offer->readAlternatives(out), ByteStream::kOk);
    ASSERT_EQ(offer->count(), 2);
    EXPECT_EQ(offer->delay(), 30);
    EXPECT_EQ(offer->setId(), 0);
    EXPECT_EQ(offer->choiceAt(0)->summary,
              String("Route A: 50 Km, 20 Min, no traffic events on route"));
    EXPECT_EQ(offer->choiceAt(0)->mode, 1);
    EXPECT_TRUE(offer->choiceAt(0)->events.empty());
    EXPECT_TRUE(offer->choiceAt(1)->isCurrentRoute());
    ASSERT_EQ(offer->choiceAt(1)->events.size(), 3U);
    EXPECT_EQ(offer->choiceAt(1)->events[2].kind, 3);
    EXPECT_EQ(offer->choiceAt(1)->events[2].text, String("Traffic event # 3"));
    // An index beyond the count reads record 0.
    EXPECT_EQ(offer->choiceAt(5), offer->choiceAt(0));
}

// Two times follow from one validity. For 30 seconds read at uptime 100000, validityEnd() is
// 130000, the moment announced to the driver's screen, while the timer runs 35000 ms, five seconds
// longer. The offer therefore still has both routes at 134999 and is dropped by the scheduler pass
// at 135000.
TEST_F(TrafficRoutesControllerTest, ValidityTimer) {
    ASSERT_EQ(read(offerBytes(twoRoutes(30))), ByteStream::kOk);
    ASSERT_NE(offer->validityTimer(), nullptr);
    EXPECT_EQ(offer->validityTimer()->periodMs(), 35000);
    EXPECT_EQ(offer->validityEnd(), 100000 + 30000);
    core.services.setUptime(100000 + 34999);
    (void)core.scheduler().runPass();
    EXPECT_EQ(offer->count(), 2);
    core.services.setUptime(100000 + 35000);
    (void)core.scheduler().runPass();
    EXPECT_EQ(offer->count(), 0);

    // Without a validity the offer stays until picked or dismissed.
    ASSERT_EQ(read(offerBytes(twoRoutes(0))), ByteStream::kOk);
    // A validity of zero makes no timer at all, so null here means "no end", and the count shows
    // that the offer itself was accepted.
    EXPECT_EQ(offer->validityTimer(), nullptr);
    EXPECT_EQ(offer->count(), 2);

    // Seconds whose milliseconds pass 32 bits are capped, not wrapped into the past.
    ASSERT_EQ(read(offerBytes(twoRoutes(3000000))), ByteStream::kOk);
    // 3000000 seconds are 3000000000 ms, above the signed 32-bit maximum of 2147483647, so the
    // period stops at that maximum. The five extra seconds must not push it over either.
    ASSERT_NE(offer->validityTimer(), nullptr);
    EXPECT_EQ(offer->validityTimer()->periodMs(), 0x7fffffff);
}

TEST_F(TrafficRoutesControllerTest, ClockOffsetStaysWithinTheDay) {
    struct Case {
        int32_t device;
        int32_t server;
        int32_t offset;
    };
    // The offset is device time minus server time, brought into 0 to 86399 by whole days of 86400
    // seconds. 3600 - 3700 is -100, plus one day 86300; 86000 + 1000 is 87000, less one day 600;
    // 10 - 200000 is -199990, plus three days 59210. A single correction by one day would not be
    // enough for the last case.
    const Case cases[] = {
        {3700, 3600, 100},    // the device ahead
        {3600, 3700, 86300},  // the server later in the day
        {86000, -1000, 600},  // a negative server time
        {10, 200000, 59210},  // a server time beyond the day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.device) + " " + std::to_string(c.server));
        core.services.secondsOfDay = c.device;
        RouteAnswers::TrafficOffer o = twoRoutes();
        o.replyTime = c.server;
        ASSERT_EQ(read(offerBytes(o)), ByteStream::kOk);
        EXPECT_EQ(offer->clockOffset(), c.offset);
    }
}

TEST_F(TrafficRoutesControllerTest, CountsBeyondTheAnswerAreRefused) {
    const Bytes good = offerBytes(twoRoutes());
    // Header: validity 4, set 2, delay 4, time 4, then n.
    Bytes manyRoutes(good.begin(), good.begin() + 14);
    // The answer ends right after this count, so it promises 100 alternatives with no bytes behind
    // them.
    manyRoutes.push_back(100);
    // The second alternative's event count (after index, id, flags, "Route B", mode).
    Bytes manyEvents = good;
    // The header takes bytes 0 to 13 and the count byte 14, so the first alternative starts at 15.
    // It has no events and takes 18 bytes, which puts the second at 33 and its event count at 49.
    const size_t secondAt = 15 + (1 + 1 + 4 + 2 + 7 + 1 + 2);
    const size_t eventsAt = secondAt + 1 + 1 + 4 + 2 + 7 + 1;
    // Guards the offset arithmetic: the count is two bytes, high byte first, and its low byte must
    // be the 2 events of Route B. Setting the high byte to 0x7f then turns the count into 0x7f02,
    // or 32514.
    ASSERT_EQ(manyEvents[eventsAt + 1], 2);
    manyEvents[eventsAt] = 0x7f;
    // Here the counts stay as written and only the last two bytes are gone, so the shortage shows
    // while the entries are being read.
    const Bytes cut(good.begin(), good.end() - 2);
    // A count is refused before anything is made for it; a cut answer when it runs short.
    const struct {
        const Bytes* bytes;
        std::vector<std::string> logged;
    } cases[] = {
        {&manyRoutes, {"WARN TrafficRoutes: more alternatives than the answer holds"}},
        {&manyEvents,
         {"WARN TrafficRoutes: more traffic events than the answer holds",
          "WARN TrafficRoutes: alternatives refused"}},
        {&cut, {"WARN TrafficRoutes: alternatives refused"}},
    };
    for (const auto& c : cases) {
        // Each case begins with a good offer in place, because a refused answer must also take
        // away the earlier offer and its timer, not leave old routes to pick from. The log is
        // cleared after this read so that only the lines of the refusal are compared.
        ASSERT_EQ(read(good), ByteStream::kOk);
        core.records.lines.clear();
        EXPECT_NE(read(*c.bytes), ByteStream::kOk);
        EXPECT_EQ(offer->count(), 0);
        EXPECT_EQ(offer->validityTimer(), nullptr);
        EXPECT_EQ(core.records.lines, c.logged);
    }
}

TEST_F(TrafficRoutesControllerTest, TheSpokenAlert) {
    const std::unique_ptr<SoundTable> pack = test::englishPack();
    ASSERT_TRUE(pack) << "the build laid no English sound pack";
    struct Case {
        int32_t delay;
        std::vector<int32_t> sounds;
    };
    // Sounds 15 and 40 frame the alert. A delay of zero or less gives 30 and 10 between them; a
    // positive one gives 31 and a sound chosen by the delay rounded up to tens: 10 gives 32, 11
    // gives 33, 60 gives 37 and 61 gives 38. The pairs 10/11 and 60/61 pin the edges of the steps.
    const Case cases[] = {{-5, {15, 30, 10, 40}}, {0, {15, 30, 10, 40}},  {10, {15, 31, 32, 40}},
                          {11, {15, 31, 33, 40}}, {60, {15, 31, 37, 40}}, {61, {15, 31, 38, 40}}};
    // A second controller, built on the English pack in place of the fixture's sound table, so
    // that the indexes resolve to that pack's clips.
    TrafficRoutesController speaker(
        TrafficRoutesController::Parts{core, settings, netConfig, places, *pack, routeSession});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        EXPECT_EQ(TrafficRoutesController::alertSounds(c.delay), c.sounds);
        RouteAnswers::TrafficOffer o = twoRoutes();
        o.delay = c.delay;
        const Bytes bytes = offerBytes(o);
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(speaker.readAlternatives(stream), ByteStream::kOk);
        core.calls.clear();
        EXPECT_EQ(speaker.spokenAlert(), 1);
        std::string line = "playPrompt([";
        for (size_t i = 0; i < c.sounds.size(); ++i) {
            // The player is given clip numbers, not sound indexes, so each expected index goes
            // through clipAt of the same pack.
            line += (i > 0 ? "," : "") + std::to_string(pack->clipAt(c.sounds[i]));
        }
        EXPECT_EQ(core.calls, std::vector<std::string>{line + "])"});
    }
}

TEST_F(TrafficRoutesControllerTest, RoutePictures) {
    ASSERT_EQ(read(offerBytes(twoRoutes())), ByteStream::kOk);
    settings.preference = 2;
    // With one side still zero there is no size to ask for, so requestPictures makes no request
    // and queues nothing. The settings' preference of 2 reappears below as the unit of the
    // request.
    offer->setPictureSize(240, 0);
    offer->requestPictures();
    EXPECT_FALSE(offer->pictureRequest());
    EXPECT_TRUE(queued().empty());

    offer->setPictureSize(240, 180);
    offer->requestPictures();
    const auto* asked = dynamic_cast<const MapRequestMessage*>(offer->pictureRequest().get());
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->kind(), MapRequestMessage::kKindPlain);
    EXPECT_EQ(asked->width(), 240);
    EXPECT_EQ(asked->height(), 180);
    EXPECT_EQ(asked->unit(), 2);
    EXPECT_EQ(queued().size(), 1U);

    RouteAnswers::Package package;
    package.bytes = {1, 2, 3};
    // A picture is matched to its alternative by route id, not by position: 12 fills the second
    // record, and 99, which belongs to neither, is dropped without touching the first.
    for (const int32_t id : {12, 99}) {
        answer(*offer, offer->pictureRequest(), 9, test::bytesOf([&](ByteStream& out) {
            return RouteAnswers::writePicture(out, id, package);
        }));
    }
    EXPECT_EQ(offer->choiceAt(0)->picture, nullptr);
    ASSERT_NE(offer->choiceAt(1)->picture, nullptr);
    EXPECT_EQ(offer->choiceAt(1)->picture->bytes(), (Bytes{1, 2, 3}));

    // A failure is remembered in a flag and the list, screen 408, is redrawn if it is the current
    // one. Asking again clears the flag, so a retry starts without the old failure.
    offer->onRequestFailed(offer->pictureRequest(), -1, String());
    EXPECT_TRUE(offer->pictureRequestFailed());
    EXPECT_EQ(callsOf("showTopIfCurrent"), std::vector<std::string>{"showTopIfCurrent(408)"});
    offer->requestPictures();
    EXPECT_FALSE(offer->pictureRequestFailed());
}

TEST_F(TrafficRoutesControllerTest, Choosing) {
    struct Case {
        const char* name;
        int32_t state;
        int32_t index;
        bool offered;
        int32_t routeId;  // -1: no route asked
        std::vector<std::string> calls;
    };
    // The state decides what surrounds the pick. State 0 only shows the confirmation, state 1
    // first goes back one screen, and state 2 goes back without confirming. Index 9 falls back to
    // record 0 as choiceAt does, hence route 11.
    const Case cases[] = {
        {"a new route's pick", 0, 0, true, 11, {"showConfirmDefault(listener,\"Route received\")"}},
        {"the route being driven only closes", 1, 1, true, -1, {"goBack(1)"}},
        {"an index out of range takes record 0",
         1,
         9,
         true,
         11,
         {"goBack(1)", "showConfirmDefault(listener,\"Route received\")"}},
        {"during the drive the pick is automatic", 2, 0, true, 11, {"goBack(1)"}},
        {"an empty offer during the drive",
         2,
         0,
         false,
         -1,
         {"goBack(1)", "showMessage(\"No alternatives\",3,5000)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offer->reset();
        if (c.offered) {
            ASSERT_EQ(read(offerBytes(twoRoutes())), ByteStream::kOk);
        }
        offer->setState(c.state);
        core.calls.clear();
        // Held here, the request before stays apart from any new one.
        const SharedRef<ServerMessage> before = routeSession.requestHeld();
        offer->choose(c.index, 0);
        std::vector<std::string> calls;
        for (const std::string& call : core.calls) {
            // rfind with position 0 tests for a prefix. Sound and audit calls are left out, so the
            // cases compare just the calls that change the screen.
            if (call.rfind("play", 0) != 0 && call.rfind("audit", 0) != 0) {
                calls.push_back(call);
            }
        }
        EXPECT_EQ(calls, c.calls);
        // The offer is used up by any of these picks, even when no route is asked for, and its
        // timer goes with it so that it can't fire later.
        EXPECT_EQ(offer->count(), 0);
        EXPECT_EQ(offer->validityTimer(), nullptr);
        if (c.routeId < 0) {
            EXPECT_TRUE(routeSession.requestHeld() == before);
            continue;
        }
        const auto* asked =
            dynamic_cast<const GuidanceRouteRequest*>(routeSession.requestHeld().get());
        ASSERT_NE(asked, nullptr);
        EXPECT_FALSE(routeSession.requestHeld() == before);
        EXPECT_EQ(asked->routeId(), c.routeId);
        EXPECT_EQ(asked->kind(), TrafficRoutesController::kRouteKindAlternative);
        // Only a pick in state 2 is marked as pending, which fits the missing confirmation in that
        // case.
        EXPECT_EQ(routeSession.alternativeRoutePending(), c.state == 2);
        EXPECT_EQ(routeSession.helper()->mode(), 1);
    }
}

TEST_F(TrafficRoutesControllerTest, ExpireDismissAndAcceptFirst) {
    ASSERT_EQ(read(offerBytes(twoRoutes())), ByteStream::kOk);
    // An expiry names the set it is meant for. This offer is set 7, so an expiry for set 6 leaves
    // it alone and the one for set 7 clears it.
    offer->expire(6);
    EXPECT_EQ(offer->count(), 2);
    offer->expire(7);
    EXPECT_EQ(offer->count(), 0);
    EXPECT_EQ(offer->validityTimer(), nullptr);

    ASSERT_EQ(read(offerBytes(twoRoutes())), ByteStream::kOk);
    offer->setState(TrafficRoutesController::kStateDriving);
    // While driving, dismiss() changes nothing: the offer stays and the route session isn't told.
    // In the new-route state it clears the offer and leaves a mark in the route session.
    offer->dismiss();
    EXPECT_EQ(offer->count(), 2);
    EXPECT_FALSE(routeSession.alternativesDismissed());
    offer->setState(TrafficRoutesController::kStateNewRoute);
    offer->dismiss();
    EXPECT_EQ(offer->count(), 0);
    EXPECT_TRUE(routeSession.alternativesDismissed());

    // The first alternative whatever its flags, without asking.
    RouteAnswers::TrafficOffer o = twoRoutes();
    // Flags 1 would make choose() treat the first record as the route already driven.
    // acceptFirst() skips that test, asks for route 11 without a confirmation, and marks it
    // pending although the state last set here is kStateNewRoute.
    o.alternatives[0].flags = 1;
    ASSERT_EQ(read(offerBytes(o)), ByteStream::kOk);
    core.calls.clear();
    offer->acceptFirst();
    EXPECT_EQ(offer->count(), 0);
    EXPECT_TRUE(callsOf("showConfirmDefault").empty());
    const auto* asked = dynamic_cast<const GuidanceRouteRequest*>(routeSession.requestHeld().get());
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->routeId(), 11);
    EXPECT_TRUE(routeSession.alternativeRoutePending());
}

TEST_F(TrafficRoutesControllerTest, TheRouteSessionsAnswer33ShowsTheList) {
    routeSession.startNavigation(place(52010000, 13010000));
    session.startLocation = place(52000000, 13000000);
    giveFix();
    routeSession.startRoute(place(52010000, 13010000), 1, false);
    const SharedRef<ServerMessage> request = routeSession.requestHeld();
    ASSERT_TRUE(request);
    core.calls.clear();
    // Answer 33 to the route session's own request reads the offer, sets the recalculated state,
    // plays sound 23 and opens the list at once, in contrast to the drive's answer, which goes to
    // the helper.
    answer(routeSession, request, 33, offerBytes(twoRoutes()));
    EXPECT_EQ(offer->count(), 2);
    EXPECT_EQ(offer->state(), TrafficRoutesController::kStateRecalculated);
    EXPECT_EQ(callsOf("playSound"), std::vector<std::string>{"playSound(23)"});
    EXPECT_EQ(callsOf("showComponent"), std::vector<std::string>{"showComponent(408,handler408)"});
    // The calls add up since the clear above: the answer opened the list once, showList() makes it
    // two, and after reset() the count stays at two because an empty offer opens no list.
    offer->showList();
    EXPECT_EQ(callsOf("showComponent").size(), 2U);
    offer->reset();
    offer->showList();
    EXPECT_EQ(callsOf("showComponent").size(), 2U);
}

TEST_F(TrafficRoutesControllerTest, WithoutTheOnlineFlagAnswer33IsNoOffer) {
    // The fixture's helper already got its controller while the flag was on, so a second route
    // session is built after the flag is cleared. Both receivers of answer 33, the session and its
    // helper, then have to cope with a null controller.
    settings.online = false;
    RouteSession offline{
        RouteSession::Parts{core, session, settings, netConfig, places, sounds, 0}};
    offline.ensureHelper();
    EXPECT_EQ(offline.helper()->trafficRoutes(), nullptr);
    offline.startRoute(place(52010000, 13010000), 1, false);
    core.calls.clear();
    answer(offline, offline.requestHeld(), 33, offerBytes(twoRoutes()));
    answer(*offline.helper(), SharedRef<ServerMessage>(std::make_unique<RouteUpdateRequest>()), 33,
           offerBytes(twoRoutes()));
    EXPECT_TRUE(callsOf("showComponent").empty());
    EXPECT_TRUE(callsOf("playPrompt").empty());
}

TEST_F(TrafficRoutesControllerTest, TheDrivesAnswer33SpeaksTheAlert) {
    NavHelper& helper = *routeSession.helper();
    core.calls.clear();
    answer(helper, SharedRef<ServerMessage>(std::make_unique<RouteUpdateRequest>()), 33,
           offerBytes(twoRoutes()));
    EXPECT_EQ(offer->state(), TrafficRoutesController::kStateDriving);
    EXPECT_EQ(offer->count(), 2);
    EXPECT_EQ(callsOf("playPrompt").size(), 1U);
    // The prompt was accepted, so no alert is left due; the next test covers the refusal, where
    // this notice stays set.
    EXPECT_FALSE(helper.notice(Notice::kTrafficAlert));
    // A reset of the drive forgets the offer.
    helper.reset();
    EXPECT_EQ(offer->count(), 0);
}

// An offer that comes while the player still speaks another prompt: the player refuses the
// alert, which stays due; the main loop speaks it, whole, once the player is free, and once.
TEST_F(TrafficRoutesControllerTest, AnAlertThePlayerRefusesIsSpokenOnceItIsFree) {
    std::ifstream in(KELVOR_RUNTIME_ROOT "/res/sound.bin", std::ios::binary);
    ASSERT_TRUE(in) << "the build laid no English sound pack";
    const Bytes pack((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(sounds.loadPack(pack.data(), static_cast<int32_t>(pack.size())), SoundTable::kOk);
    PosixSysServices runtime(KELVOR_RUNTIME_ROOT);
    ASSERT_TRUE(sounds.loadClipSizes(&runtime));
    test::RecordingPromptPlayer player(core.services, core.services.fileServices(), sounds);
    // The core keeps a plain pointer to this local player, which is destroyed before the fixture's
    // core. It is set back to null at the end of the test for that reason.
    core.promptPlayer = &player;
    // The main loop must know the route session, since it finds the alert still due through the
    // helper's notice.
    loop.attachRouteSession(&routeSession);
    NavHelper& helper = *routeSession.helper();

    const uint32_t start = static_cast<uint32_t>(core.services.GetUptimeMillis());
    // Any clip would do to keep the player busy; its duration fixes the moment at which the player
    // becomes free.
    const int32_t busy = sounds.clipAt(MainLoop::kSoundRouteChanged);
    ASSERT_TRUE(player.play(std::vector<int32_t>{busy}));
    answer(helper, SharedRef<ServerMessage>(std::make_unique<RouteUpdateRequest>()), 33,
           offerBytes(twoRoutes()));
    EXPECT_EQ(offer->count(), 2);
    EXPECT_TRUE(helper.notice(Notice::kTrafficAlert));
    core.services.setUptime(start + 10);
    (void)loop.tick(start + 10);
    EXPECT_TRUE(helper.notice(Notice::kTrafficAlert));
    // Still one prompt: the refused alert was neither recorded nor queued by the player, and the
    // tick 10 ms later left the notice set for another try.
    ASSERT_EQ(player.prompts.size(), 1U);

    const uint32_t free = start + static_cast<uint32_t>(sounds.durationOf(busy));
    core.services.setUptime(free);
    (void)loop.tick(free);
    EXPECT_FALSE(helper.notice(Notice::kTrafficAlert));
    std::vector<int32_t> alert;
    for (const int32_t index : TrafficRoutesController::alertSounds(twoRoutes().delay)) {
        alert.push_back(sounds.clipAt(index));
        // A negative clip number would mean the pack lacks a sound of the alert, and the
        // comparison below would then prove little.
        EXPECT_GE(alert.back(), 0) << index;
    }
    ASSERT_EQ(player.prompts.size(), 2U);
    EXPECT_EQ(player.prompts[1], alert);
    // A minute later the player is free again, so only the cleared notice keeps the alert from
    // being spoken twice.
    core.services.setUptime(free + 60000);
    (void)loop.tick(free + 60000);
    EXPECT_EQ(player.prompts.size(), 2U);
    core.promptPlayer = nullptr;
}

// The guidance screen reads the drive's offer through its link: how many alternatives, until
// when they stand, the list (screen 408) and taking the first one.
TEST_F(TrafficRoutesControllerTest, TheGuidanceLinkAnswersWithTheDrivesOffer) {
    RouteSessionGuidance link(routeSession, core);
    EXPECT_EQ(link.alternativeCount(), 0);
    link.showAlternatives();
    EXPECT_TRUE(callsOf("showComponent").empty());

    answer(*routeSession.helper(), SharedRef<ServerMessage>(std::make_unique<RouteUpdateRequest>()),
           33, offerBytes(twoRoutes(30)));
    EXPECT_EQ(link.alternativeCount(), 2);
    // The link passes on the end of the validity, 130000, not the later moment at which the timer
    // drops the offer.
    EXPECT_EQ(link.offerDeadline(), 100000 + 30000);
    core.calls.clear();
    link.showAlternatives();
    EXPECT_EQ(callsOf("showComponent").size(), 1U);
    link.acceptFirstAlternative();
    EXPECT_EQ(link.alternativeCount(), 0);
    const auto* asked = dynamic_cast<const GuidanceRouteRequest*>(routeSession.requestHeld().get());
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->routeId(), 11);
}

TEST_F(TrafficRoutesControllerTest, WithoutTheControllerTheLinkOffersNothing) {
    settings.online = false;
    RouteSession offline{
        RouteSession::Parts{core, session, settings, netConfig, places, sounds, 0}};
    // The link is made before the session has a helper, so it is asked twice: first with no
    // helper, then with a helper that has no controller. Both give no alternatives and a deadline
    // of -1, and the two actions after that do nothing.
    RouteSessionGuidance link(offline, core);
    EXPECT_EQ(link.alternativeCount(), 0);
    EXPECT_EQ(link.offerDeadline(), -1);
    offline.ensureHelper();
    EXPECT_EQ(link.alternativeCount(), 0);
    EXPECT_EQ(link.offerDeadline(), -1);
    link.acceptFirstAlternative();
    link.showAlternatives();
    EXPECT_EQ(offline.requestHeld().get(), nullptr);
    EXPECT_TRUE(callsOf("showComponent").empty());
}

}  // namespace
}  // namespace kelvor
