/*
 * Drives a main loop step by step with clock values the tests choose, then compares the returned
 * delay, the session's state and the calls the fakes recorded. A delivered fix runs through stepAt
 * into session.mainLoopState and on to the recorded lines of core and link. The recorded calls and
 * the loop's own timers carry over between steps of a test, so the order of deliveries and steps
 * matters, and tables clear the lists where a row counts calls. Stamps and step times share one
 * millisecond clock; their difference is a fix's age.
 */
#include "navigation/session/MainLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/navigation/session/MainLoopFixture.h"
#include "ui/UiComponent.h"

namespace kelvor {
namespace {

using test::MainLoopFixture;

// Matches the whole recorded line, arguments included, and tells nothing about order or
// repetition.
bool called(const FakeCore& core, const std::string& line) {
    for (const std::string& call : core.calls) {
        if (call == line) {
            return true;
        }
    }
    return false;
}

// Counts lines that begin with the prefix: rfind with position 0 can only match at the start.
// "saveSettings" therefore counts a save with any budget.
int32_t countOf(const FakeCore& core, const std::string& prefix) {
    int32_t n = 0;
    for (const std::string& call : core.calls) {
        n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

class MainLoopTest : public MainLoopFixture {
protected:
    // A road 3 km east from (2000, 2000) metres of the route's origin.
    void loadRoad() { loadTrack({{2000, 2000}, {5000, 2000}}); }

    // A valid fix on the road at x metres, driving east at 10 m/s.
    void deliverOnRoad(int32_t x, uint32_t stamp) {
        // x gets 1000 added before the conversion, so x = 1010 lies at 2010 m, 10 m past the
        // road's start. The projection must already have its origin, which an earlier step sets
        // up. A failed assertion leaves only this helper, and the calling test goes on without a
        // new fix.
        std::array<int32_t, 2> degrees{};
        ASSERT_TRUE(loop.projection().toDegrees(x + 1000, 2000, degrees));
        source->deliver(GpsFix::kStatusValid, stamp);
        source->fix.latitude = degrees[0];
        source->fix.longitude = degrees[1];
        source->fix.speed = 100;
        source->fix.course = 90;
        source->fix.satellites = 7;
    }
};

TEST_F(MainLoopTest, SleepsWhileNotRunning) {
    loop.setRunning(false);
    EXPECT_EQ(stepAt(100000), MainLoop::kNoDeadline);
}

TEST_F(MainLoopTest, AimsAtTheNextFixLessTheTimeTheSettingsTook) {
    struct Case {
        uint32_t age;    // of the new fix when the step runs
        int32_t saveMs;  // what saving the settings took
        int32_t expected;
        const char* saved;  // the budget offered, or null when nothing was offered
    };
    // The delay is 1005 ms less the fix's age less the save time: 1005 - 700 - 40 = 265. The save
    // is offered the remainder less 50: 1005 - 700 - 50 = 255. At age 800 no save is offered, so
    // its 100 ms are not subtracted and 205 is left. At ages 1000 and 3000 the remainder is 5 or
    // negative, and the delay stops at its floor of 50.
    const Case cases[] = {
        {5, 0, 1000, "saveSettings(950)"},
        {5, 120, 880, "saveSettings(950)"},
        {700, 40, 265, "saveSettings(255)"},
        {800, 100, 205, nullptr},
        {1000, 0, 50, nullptr},
        {3000, 0, 50, nullptr},
    };
    uint32_t now = 200000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        core.calls.clear();
        core.saveSettingsMs = c.saveMs;
        // 5000 exceeds the largest age, so the stamps keep rising from row to row: the last two
        // are 224000 and 227000.
        now += 5000;
        source->deliver(GpsFix::kStatusValid, now - c.age);
        EXPECT_EQ(stepAt(now), c.expected);
        EXPECT_EQ(countOf(core, "saveSettings"), c.saved ? 1 : 0);
        if (c.saved != nullptr) {
            EXPECT_TRUE(called(core, c.saved));
        }
    }
}

TEST_F(MainLoopTest, BacksOffWithoutFixesAndStartsAgainOnAFix) {
    source->deliver(GpsFix::kStatusValid, 100000);
    EXPECT_EQ(stepAt(100000), 1005);
    std::vector<int32_t> delays;
    // The steps are 1 ms apart, so the delay must grow with the number of steps, not with time: 50
    // ms more for each step without a new fix, held at 500 from the tenth on.
    for (uint32_t t = 100001; t < 100013; ++t) {
        delays.push_back(stepAt(t));
    }
    EXPECT_EQ(delays,
              (std::vector<int32_t>{50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 500, 500}));
    source->deliver(GpsFix::kStatusValid, 100020);
    EXPECT_EQ(stepAt(100020), 1005);
    EXPECT_EQ(loop.backoff(), 0);
    EXPECT_EQ(stepAt(100021), 50);  // the back-off starts again
}

TEST_F(MainLoopTest, AMissingFixIsResetAfter1500MsThenEverySecond) {
    source->deliver(GpsFix::kStatusValid, 100000);
    (void)stepAt(100000);
    // The last fix is stamped 100000. At an age of 1499 it stays; at 1500 the session's fix
    // becomes one of status none, stamped with the step's time, 101500. From there the limit is
    // 1000 ms, so 102499 changes nothing and 102500 resets again.
    const struct {
        uint32_t now;
        int32_t stamp;  // of the session's current fix afterwards
        int32_t status;
    } expected[] = {{101499, 100000, GpsFix::kStatusValid},
                    {101500, 101500, GpsFix::kStatusNone},
                    {102499, 101500, GpsFix::kStatusNone},
                    {102500, 102500, GpsFix::kStatusNone},
                    {103500, 103500, GpsFix::kStatusNone}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.now);
        (void)stepAt(e.now);
        EXPECT_EQ(session.lastFix->stamp, e.stamp);
        EXPECT_EQ(session.lastFix->status, e.status);
    }
    EXPECT_EQ(loop.fixTimeout(), MainLoop::kFixTimeoutMs);
    source->deliver(GpsFix::kStatusValid, 104000);
    (void)stepAt(104000);
    EXPECT_EQ(loop.fixTimeout(), MainLoop::kFirstFixTimeoutMs);
}

TEST_F(MainLoopTest, AGpsDriveGoesFromRouteReceivedThroughStartingToGuiding) {
    loadRoad();
    session.mainLoopState = MainLoop::kRouteReceived;
    // The first fix starts the guidance: the route's frame is known from then on.
    source->deliver(GpsFix::kStatusInvalid, 100000);
    (void)stepAt(100000);
    EXPECT_EQ(session.mainLoopState, MainLoop::kStartingGuidance);
    std::vector<int32_t> states;
    for (int32_t k = 0; k < 4; ++k) {
        const uint32_t now = 101000 + 1000 * static_cast<uint32_t>(k);
        deliverOnRoad(1010 + 10 * k, now);
        (void)stepAt(now);
        states.push_back(session.mainLoopState);
    }
    // Guidance starts on the first tick the tracker places the vehicle, and then guides.
    EXPECT_EQ(states.back(), MainLoop::kGuiding);
    // Compares the numeric state values: they may repeat or skip but must not fall, so the
    // constants have to stay numbered in the order of the drive.
    EXPECT_TRUE(std::is_sorted(states.begin(), states.end()));
    EXPECT_GE(states.front(), MainLoop::kStartingGuidance);
    EXPECT_EQ(link.starts, 1);
    EXPECT_TRUE(called(core, "returnToScreen(400)"));
    EXPECT_EQ(link.count("lowerRequestPriority(10)"), 1);
    // The screens read the copy: it holds the distance left of the 3 km road.
    EXPECT_GT(session.displayState.peekRemainingDistance(), 2900);
    // The last fix is at 2040 m and the road ends at 5000, so about 2960 m are left.
    EXPECT_LT(session.displayState.peekRemainingDistance(), 3000);
}

// The user switches from a receiver to the test drive in the middle of a route: the test drive
// drives that route at once, as it drives a route that arrives, instead of standing silent.
TEST_F(MainLoopTest, ATestDriveChosenDuringARouteDrivesIt) {
    loadRoad();
    session.mainLoopState = MainLoop::kRouteReceived;
    source->deliver(GpsFix::kStatusInvalid, 100000);
    (void)stepAt(100000);
    for (int32_t k = 0; k < 4; ++k) {
        const uint32_t now = 101000 + 1000 * static_cast<uint32_t>(k);
        deliverOnRoad(1010 + 10 * k, now);
        (void)stepAt(now);
    }
    ASSERT_EQ(session.mainLoopState, MainLoop::kGuiding);
    settings.testDrive = true;
    session.sourceChanged = true;
    for (uint32_t now = 105000; now <= 108000; now += 1000) {
        (void)stepAt(now);
    }
    ASSERT_NE(session.positionSource, nullptr);
    EXPECT_EQ(session.positionSource->sourceKind(), PositionSource::kKindTestDrive);
    ASSERT_TRUE(session.lastFix);
    // Nothing is delivered to source after 104000, and by now that fix would have been reset to
    // none, so a valid one must come from the test drive.
    EXPECT_EQ(session.lastFix->status, GpsFix::kStatusValid);
    EXPECT_EQ(session.mainLoopState, MainLoop::kGuiding);
}

TEST_F(MainLoopTest, PeriodicReportsOnlyWhileGuidingOnTheRoute) {
    loadRoad();
    session.mainLoopState = MainLoop::kRouteReceived;
    source->deliver(GpsFix::kStatusInvalid, 100000);
    (void)stepAt(100000);
    uint32_t now = 100000;
    int32_t x = 1005;
    // Each call moves the clock 1000 ms and the vehicle 10 m. The age sets the time to spare: 5
    // leaves 1000 ms until the next fix, 900 leaves 105.
    const auto drive = [&](uint32_t age) {
        now += 1000;
        x += 10;
        deliverOnRoad(x, now - age);
        (void)stepAt(now);
    };
    drive(5);
    drive(5);
    ASSERT_EQ(session.mainLoopState, MainLoop::kGuiding);
    ASSERT_EQ(loop.lastStatus(), MainLoop::kOnRoute);
    // Without a report option nothing is sent, however overdue.
    loop.setNextUpdateTime(-20000);
    drive(5);
    EXPECT_EQ(link.count("sendRouteUpdate(1)"), 0);

    session.reportOptionA = true;
    // The time counts down by what passes between steps: 500 - 1000 = -500, which is due.
    loop.setNextUpdateTime(500);
    drive(5);  // 1000 ms pass: due, with time to spare
    EXPECT_EQ(link.count("sendRouteUpdate(1)"), 1);
    // Sending reloads the countdown with the report interval from the settings.
    EXPECT_EQ(loop.accumulator(), settings.reportMs);

    loop.setNextUpdateTime(900);
    drive(900);  // due, but the next fix is near (delay 105): not yet
    EXPECT_EQ(link.count("sendRouteUpdate(1)"), 1);
    // -9500 - 1000 = -10500, past the point where a report still waits for spare time.
    loop.setNextUpdateTime(-9500);
    drive(900);  // 10 s overdue: sent even without spare time
    EXPECT_EQ(link.count("sendRouteUpdate(1)"), 2);
}

TEST_F(MainLoopTest, ATestDriveWaitsForItsFirstSimulatedFix) {
    settings.testDrive = true;
    loadRoad();
    session.mainLoopState = MainLoop::kRouteReceived;
    source->kind = PositionSource::kKindTestDrive;
    source->deliver(GpsFix::kStatusInvalid, 100000);
    (void)stepAt(100000);
    EXPECT_EQ(session.mainLoopState, MainLoop::kWaitingFirstFix);
    // No new fix: the fix time-out's tick asks for 500 ms.
    EXPECT_EQ(stepAt(101500), MainLoop::kState3DelayMs - 0);
    EXPECT_EQ(session.mainLoopState, MainLoop::kWaitingFirstFix);
    deliverOnRoad(1010, 101600);
    (void)stepAt(101600);
    EXPECT_NE(session.mainLoopState, MainLoop::kWaitingFirstFix);
}

class GuidanceScreen : public UiComponent {
public:
    explicit GuidanceScreen(NavigatorCore& core) : UiComponent(core, 400) {}
};

TEST_F(MainLoopTest, AnArrivedTestDriveStartsAgainOrPlansAgain) {
    settings.testDrive = true;
    GuidanceScreen screen(core);
    core.shown.push_back(&screen);
    // Offline, the arrived drive goes back to the received route and drives it again. Online, with
    // link.pending set, it cancels the route and starts planning instead, and the state is still
    // arrived after the tick.
    for (bool planAgain : {false, true}) {
        SCOPED_TRACE(planAgain);
        link.calls.clear();
        settings.online = planAgain;
        link.pending = planAgain;
        session.mainLoopState = MainLoop::kArrived;
        EXPECT_EQ(loop.tick(100000), MainLoop::kArrivedRestartMs);
        EXPECT_EQ(link.count("arrive"), 1);
        if (planAgain) {
            EXPECT_EQ(link.calls,
                      (std::vector<std::string>{"arrive", "cancelRoute(0,0)", "startRoute(1)"}));
            EXPECT_EQ(session.mainLoopState, MainLoop::kArrived);
        } else {
            EXPECT_EQ(session.mainLoopState, MainLoop::kRouteReceived);
        }
    }
    // Without the test drive the arrival shows once.
    settings.testDrive = false;
    link.calls.clear();
    session.mainLoopState = MainLoop::kArrived;
    (void)loop.tick(100000);
    (void)loop.tick(101000);
    EXPECT_EQ(link.count("arrive"), 1);
}

TEST_F(MainLoopTest, AFinishedRequestReturnsToGuidanceOnlyWhenItWasMadeWhileGuiding) {
    struct Case {
        int32_t state;
        int32_t saved;
        int32_t expected;
        std::vector<std::string> coreCalls;
    };
    // The saved state decides, not the current one. Saved 5 is restored and the dialog closes with
    // 1. Saved 0 leads to state 0 and screen 300, even in the third row, where the loop was in
    // state 5.
    const Case cases[] = {
        {1, 5, 5, {"dismissDialog(1)", "releaseHelper(0,0)"}},
        {1, 0, 0, {"dismissDialog(0)", "showScreenById(300)", "releaseHelper(0,0)"}},
        {5, 0, 0, {"dismissDialog(0)", "showScreenById(300)", "releaseHelper(0,0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state * 10 + c.saved);
        core.calls.clear();
        link.calls.clear();
        link.cancelled = true;
        link.saved = c.saved;
        session.mainLoopState = c.state;
        (void)stepAt(100000);
        // The step consumes the flag, so the finish is handled once.
        EXPECT_FALSE(link.cancelled);
        EXPECT_EQ(session.mainLoopState, c.expected);
        EXPECT_EQ(link.calls.front(), "requestFinished");
        EXPECT_EQ(link.count("cancelRoute(0,1)"), c.expected >= 5 ? 0 : 1);
        std::vector<std::string> dialogCalls;
        for (const std::string& call : core.calls) {
            // Keeps the dialog, screen and helper calls in their order and drops whatever else the
            // step records, so unrelated calls do not break the comparison.
            if (call.rfind("dismiss", 0) == 0 || call.rfind("show", 0) == 0 ||
                call.rfind("release", 0) == 0) {
                dialogCalls.push_back(call);
            }
        }
        EXPECT_EQ(dialogCalls, c.coreCalls);
    }
}

TEST_F(MainLoopTest, DecliningTheAvoidancesStopsAndOpensRoutePlanning) {
    loop.onChoiceDeclined();
    EXPECT_EQ(link.calls, (std::vector<std::string>{"cancelRoute(0,1)"}));
    EXPECT_TRUE(called(core, "unwindToScreen(100)"));
    EXPECT_TRUE(called(core, "openScreen(300,0)"));
}

TEST_F(MainLoopTest, TheBacklightFollowsTheSettingAndTheStateAndIsOnlyToldOfChanges) {
    struct Case {
        int32_t keep;
        int32_t state;
        std::vector<bool> requests;  // all requests so far
    };
    // Requests pile up over the rows, so each list depends on the rows before it and their order
    // must stay. Setting 1 asks for light in states 1, 5 and 3 and lets it go in 6; setting 2
    // keeps it on in 0 and 6 too; setting 0 turns it off. {2, 0} adds nothing because the row
    // before it already asked for true.
    const Case cases[] = {
        {1, 0, {}},
        {1, 1, {true}},
        {1, 5, {true}},
        {1, 6, {true, false}},
        {1, 3, {true, false, true}},
        {2, 0, {true, false, true}},
        {2, 6, {true, false, true}},
        {0, 5, {true, false, true, false}},
        {0, 2, {true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep * 10 + c.state);
        settings.backlight = c.keep;
        session.mainLoopState = c.state;
        loop.updateBacklight();
        EXPECT_EQ(core.device.backlightRequests, c.requests);
    }
}

TEST_F(MainLoopTest, TheMinuteTimerKeepsOnlyARealPositionAndTheOtherSavesTheAudit) {
    // Before any valid fix the kept position stays.
    EXPECT_EQ(loop.onTimer(MainLoop::kPositionTimer), 1);
    EXPECT_EQ(settings.stores, 0);
    EXPECT_EQ(settings.stored, (std::array<int32_t, 2>{52000000, 13000000}));

    source->deliver(GpsFix::kStatusValid, 100000);
    (void)stepAt(100000);
    EXPECT_EQ(loop.onTimer(MainLoop::kPositionTimer), 1);
    EXPECT_EQ(settings.stored, (std::array<int32_t, 2>{52100000, 13100000}));
    // The second call finds the same position and writes nothing, so stores stays 1.
    EXPECT_EQ(loop.onTimer(MainLoop::kPositionTimer), 1);
    EXPECT_EQ(settings.stores, 1);

    EXPECT_EQ(loop.onTimer(MainLoop::kAuditTimer), 1);
    EXPECT_TRUE(called(core, "saveAudit(3)"));
}

TEST_F(MainLoopTest, TheNetworkSessionClosesWhenIdleWithoutRouteOrHold) {
    settings.idleMs = 60000;
    loop.stampTime(0, 0);  // at 100000
    struct Case {
        uint32_t now;
        int32_t state;
        uint8_t hold;
        int32_t closed;
    };
    // The limit is strict: activity at 100000 plus 60000 idle keeps the session open at 160000 and
    // closes it at 160001, unless there is a route or a hold. The counter is a running total, so 1
    // at 200000 means no second close.
    const Case cases[] = {
        {160000, 0, 0, 0},                     // not yet later than the idle time
        {160001, 5, 0, 0},                     // a route
        {160001, 0, 1, 0},                     // held
        {160001, 0, 0, 1}, {200000, 0, 0, 1},  // once per activity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        session.mainLoopState = c.state;
        session.networkHold = c.hold;
        (void)loop.tick(c.now);
        EXPECT_EQ(core.services.networkSessionsClosed, c.closed);
    }
    loop.stampTime(0, 0);
    session.networkHold = 0;
    // Moves the clock that stampTime reads, so the new activity is at 300000 and the session,
    // active again, can close a second time at 360001.
    core.services.setUptime(300000);
    loop.stampTime(0, 0);
    (void)loop.tick(360001);
    EXPECT_EQ(core.services.networkSessionsClosed, 2);
}

TEST_F(MainLoopTest, ANoticeSoundStaysPendingUntilItPlays) {
    using Notice = RouteSessionLink::Notice;
    link.notices[static_cast<size_t>(Notice::kRouteChanged)] = true;
    // With the answer 0 the sound was not taken. The notice then stays set and each tick tries
    // again, which gives two calls after two ticks.
    core.soundAnswer = 0;
    (void)loop.tick(100000);
    (void)loop.tick(101000);
    EXPECT_EQ(countOf(core, "playSound(28)"), 2);
    EXPECT_TRUE(link.notice(Notice::kRouteChanged));
    core.soundAnswer = 1;
    (void)loop.tick(102000);
    EXPECT_FALSE(link.notice(Notice::kRouteChanged));
    (void)loop.tick(103000);
    EXPECT_EQ(countOf(core, "playSound(28)"), 3);
}

TEST_F(MainLoopTest, ARendererFromTheFactoryGetsItsLayersListenerAndPalette) {
    // Declared before the loop: the factory's renderer writes into this list by reference, so the
    // list must outlive it.
    std::vector<std::string> calls;
    MainLoop withRenderer{
        MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"),
                        [&calls] { return std::make_unique<test::RecordingRenderer>(calls); }}};
    settings.night = true;
    withRenderer.prepare();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"requestRender", "setLayer(1)", "setLayer(2)",
                                        "setLayer(3)", "setLayer(4)", "setLayer(5)", "setLayer(6)",
                                        "setLayer(7)", "setRenderListener", "setPalette(night)"}));
    for (int32_t id : {44, 97, 153, 17, 19, 18, 20}) {
        EXPECT_TRUE(called(core, "getImage(" + std::to_string(id) + ",1)"));
    }
    // Without a factory nothing is rendered and the renderer mode stays 0.
    loop.prepare();
    EXPECT_EQ(loop.renderer(), nullptr);
    EXPECT_EQ(loop.configureRenderer(240, 320, true), nullptr);
    EXPECT_EQ(loop.rendererMode(), 0);
}

}  // namespace
}  // namespace kelvor
