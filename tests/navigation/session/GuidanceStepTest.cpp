// The guidance step of the main loop on hand-built maneuver lists and tracker statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "guidance/ManeuverRecord.h"
#include "navigation/session/MainLoop.h"
#include "tests/guidance/RecordingPromptPlayer.h"
#include "tests/navigation/session/MainLoopFixture.h"

namespace kelvor {
namespace {

using test::MainLoopFixture;

// Compares at position 0 only, so "playPrompt([7])" matches a call that starts with it and not one
// that merely contains it. The text after the prefix is free, which lets a test count
// "showMessage(" whatever its arguments are.
int32_t countOf(const FakeCore& core, const std::string& prefix) {
    int32_t n = 0;
    for (const std::string& call : core.calls) {
        n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

// A status that carries just a kind and the distance left; its other fields keep their defaults.
// The distance counts down along the route, so a smaller value means further on.
TrackerStatus statusAt(int32_t remaining, TrackerStatus::Kind kind = TrackerStatus::kOnRoute) {
    TrackerStatus status;
    status.status = kind;
    status.remainingDistance = remaining;
    return status;
}

// Drives single steps of the main loop without running it. Entries go straight into the loop's
// current list, a status stands for one position of the car, and the result is read from the calls
// the core recorded, from the record and from the entries' flags.
class GuidanceStepTest : public MainLoopFixture {
protected:
    // Smoothed speed 20 (tenths of the tracker's unit).
    void speed20() { loop.smoothSpeed(MainLoop::kOnRoute, speedStatus(795)); }

    // The remaining distance of 0 is a filler here: the tests that use this pass the status to the
    // smoothing alone, which they check by speed.
    static TrackerStatus speedStatus(int32_t speed) {
        TrackerStatus status = statusAt(0);
        status.speed = speed;
        return status;
    }

    // Appends an entry to the current list.
    ManeuverRecord& add(int32_t kind, int32_t from, int32_t to, int32_t trigger) {
        // Room is made before the slot is taken and counted in used. The entry is reset because a
        // slot may be filled again after the list was reset, and values left from an earlier case
        // would then leak into the new one. Some tests keep the returned reference while they add
        // another entry, so they rely on records staying where they are as the list grows.
        ManeuverList& list = loop.currentList();
        list.ensureEntries(list.used + 1);
        ManeuverRecord& entry = list.entry(list.used++);
        entry.reset();
        entry.entryKind = kind;
        entry.validFrom = from;
        entry.validTo = to;
        entry.triggerAt = trigger;
        return entry;
    }

    // A voice entry whose window is open at both ends, so the trigger alone decides when it is
    // due: with trigger 500 it is due at 400 and not yet at 600. Order and group default to 1,
    // which makes two plain prompts rivals of equal rank.
    ManeuverRecord& prompt(int32_t trigger, int32_t clip, int32_t priority = 1, int32_t group = 1) {
        ManeuverRecord& entry = add(ManeuverRecord::kVoice, ManeuverRecord::kNoUpperBound,
                                    ManeuverRecord::kNoLowerBound, trigger);
        entry.clips = {clip};
        entry.priority = priority;
        entry.voiceClass = group;
        return entry;
    }

    // One guidance tick at this distance, on the loop's own list and record. The play time and
    // lead tests need the smoothed speed set beforehand.
    void dispatchAt(int32_t remaining) {
        loop.dispatchAnnouncements(loop.currentList(), statusAt(remaining), loop.record());
    }
};

// The expected values follow a quarter step towards a tenth of the measured speed, with the
// fraction dropped: (10 + 3*0)/4 = 2, (10 + 3*2)/4 = 4, (10 + 3*4)/4 = 5.
TEST_F(GuidanceStepTest, SmoothsTheSpeedOnlyOnTheRoute) {
    std::vector<int32_t> smoothed;
    for (int32_t k = 0; k < 3; ++k) {
        loop.smoothSpeed(MainLoop::kOnRoute, speedStatus(100));
        smoothed.push_back(loop.smoothedSpeed());
    }
    EXPECT_EQ(smoothed, (std::vector<int32_t>{2, 4, 5}));
    // A speed ten times as high is offered in the states that must not count. If one of them were
    // taken in, the value would jump away from 5.
    for (int32_t status : {MainLoop::kApproaching, MainLoop::kOffRoute, MainLoop::kNoPosition}) {
        loop.smoothSpeed(status, speedStatus(1000));
    }
    EXPECT_EQ(loop.smoothedSpeed(), 5);
    // Being carried on counts as being on the route: (100 + 3*5)/4 = 28.
    loop.smoothSpeed(MainLoop::kCarriedOn, speedStatus(1000));
    EXPECT_EQ(loop.smoothedSpeed(), 28);
}

// The lead is the distance covered while the prompt plays: 20 * 3000 ms / 1000 = 60. It is added
// to the trigger (800 + 60 = 860) and to the window's lower end (500 + 60 = 560), so that the
// prompt is over by the time its place is reached. The upper end stays at 1000. Text has no play
// time and keeps its bounds as they are.
TEST_F(GuidanceStepTest, AnEntryFiresInsideItsWindowWhoseEndMovesByThePromptsLead) {
    speed20();
    struct Case {
        const char* what;
        int32_t kind;
        int32_t playTime;
        int32_t leadTime;  // -1 none
        int32_t remaining;
        bool fires;
    };
    // Window 1000..500, trigger 800; a 3000 ms prompt at speed 20 leads by 60.
    const Case cases[] = {
        {"text at its trigger", ManeuverRecord::kRoadText, -1, -1, 800, true},
        {"text before its trigger", ManeuverRecord::kRoadText, -1, -1, 801, false},
        {"text below its window", ManeuverRecord::kRoadText, -1, -1, 499, false},
        {"prompt at its shifted trigger", ManeuverRecord::kVoice, 3000, -1, 860, true},
        {"prompt before it", ManeuverRecord::kVoice, 3000, -1, 861, false},
        {"prompt below its shifted window", ManeuverRecord::kVoice, 3000, -1, 559, false},
        {"prompt at its shifted window's floor", ManeuverRecord::kVoice, 3000, -1, 560, true},
        // A lead time of 50 s at speed 20 asks from 1000 + 100 on, but the window starts at
        // 1000 (the junction before), which no lead moves.
        {"lead time at the window's start", ManeuverRecord::kVoice, 3000, 50000, 1000, true},
        {"lead time above the window", ManeuverRecord::kVoice, 3000, 50000, 1001, false},
        {"lead time short of the trigger", ManeuverRecord::kVoice, 3000, 1000, 861, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // List, recorded calls and record are cleared for each case. A prompt or text left over
        // from the case before would otherwise read as this one having fired.
        loop.currentList().reset();
        core.calls.clear();
        loop.record().reset();
        ManeuverRecord& entry = add(c.kind, 1000, 500, 800);
        // Text and clips are both filled in, whichever kind the case has, so one setup serves both
        // kinds; the kind decides which of them is put out.
        entry.text = String("Turn");
        entry.clips = {7};
        entry.playTime = c.playTime;
        entry.leadTime = c.leadTime;
        // This base is added to the distance that comes from the lead time: 20 * 1 s + 100 = 120
        // in the last case, well short of the shifted trigger at 860. Without a lead time it has
        // no effect, as the cases with -1 show.
        entry.leadBase = 100;
        dispatchAt(c.remaining);
        // A voice entry shows itself by the recorded play call, a text entry by the text in the
        // record.
        const bool fired = c.kind == ManeuverRecord::kVoice ? countOf(core, "playPrompt([7])") == 1
                                                            : loop.record().peekText().length() > 0;
        EXPECT_EQ(fired, c.fires);
        // Firing uses an entry up by clearing its active flag; an entry that did not fire must
        // stay active for a later tick.
        EXPECT_EQ(entry.active == 0, c.fires);
    }
}

// Both prompts have order 1 and group 1, so this also covers rivals of equal order in one group, a
// pairing the table of the next test leaves out.
TEST_F(GuidanceStepTest, TheNearerPromptDropsTheFartherOne) {
    // Both due at once: only the nearer one is said.
    ManeuverRecord& far = prompt(800, 1);
    ManeuverRecord& near = prompt(300, 2);
    dispatchAt(250);
    EXPECT_EQ(core.calls, (std::vector<std::string>{"playPrompt([2])"}));
    // The farther prompt is switched off although it was never played. If it stayed active, it
    // would be said on a later tick, after the nearer one and too late to be of use.
    EXPECT_EQ(far.active, 0);
    EXPECT_EQ(near.active, 0);

    // Reached one after the other, each is said once, in order.
    loop.currentList().reset();
    core.calls.clear();
    prompt(800, 1);
    prompt(300, 2);
    // At 900 nothing is due. 700 passes the trigger at 800 and plays the first prompt, 250 passes
    // 300 and plays the second. 650 and 200 find the prompt just played used up and must not
    // repeat it.
    for (int32_t remaining : {900, 700, 650, 250, 200}) {
        dispatchAt(remaining);
    }
    EXPECT_EQ(core.calls, (std::vector<std::string>{"playPrompt([1])", "playPrompt([2])"}));
}

// Calls the rivalry rule directly, without playing anything. Within one group the loser is dropped
// for good; between groups it is only marked as waiting and stays active, so it can still be said
// later.
TEST_F(GuidanceStepTest, APromptOfEqualOrHigherOrderHoldsBackTheOtherByGroup) {
    // The prompt (order 1, group 1) is due at 400; so is the other one (due from 600).
    struct Case {
        int32_t otherGroup;
        int32_t otherPriority;
        bool active;      // the prompt's
        bool superseded;  // the prompt waits
        bool otherActive;
    };
    const Case cases[] = {
        {1, 5, false, false, true},  // same group, higher order: the prompt is dropped
        {2, 5, true, true, true},    // other group, higher order: it waits
        {2, 1, true, true, true},    // other group, the same order: it waits too
        {1, 0, true, false, false},  // same group, lower order: the other one is dropped
        {2, 0, true, false, true},   // other group, lower order: both stay
    };
    for (const Case& c : cases) {
        // Group and order in one number, so 25 stands for group 2 with order 5.
        SCOPED_TRACE(c.otherGroup * 10 + c.otherPriority);
        loop.currentList().reset();
        // This prompt has to be added first, because the call below names it by index 0. At 400
        // both triggers, 500 and 600, have been passed.
        ManeuverRecord& entry = prompt(500, 1, 1, 1);
        ManeuverRecord& other = prompt(600, 2, c.otherPriority, c.otherGroup);
        loop.supersedePrompt(loop.currentList(), 0, statusAt(400));
        EXPECT_EQ(entry.active != 0, c.active);
        EXPECT_EQ(entry.superseded != 0, c.superseded);
        EXPECT_EQ(other.active != 0, c.otherActive);
    }
    // A prompt not yet due takes no part.
    loop.currentList().reset();
    // The rival has the higher order and the same group, which would drop the prompt if it were
    // due. Its trigger at 300 is not reached at 400, so the prompt must stay.
    ManeuverRecord& entry = prompt(500, 1, 1, 1);
    prompt(300, 2, 5, 1);
    loop.supersedePrompt(loop.currentList(), 0, statusAt(400));
    EXPECT_EQ(entry.active, 1);
}

// A prompt that comes due while another one is playing must not be lost. The tick leaves it
// active, and the next tick after the player is free says it.
TEST_F(GuidanceStepTest, ABusyPlayerKeepsThePromptForALaterTick) {
    test::RecordingPromptPlayer player(core.services, core.services.fileServices(), sounds);
    player.roadNameMs = 2000;
    core.promptPlayer = &player;
    // This loop has its own list and record but shares the fixture's session, which is why the
    // spoken clips are read from the session at the end.
    MainLoop withPlayer{
        MainLoop::Parts{core, session, settings, sounds, &player, String("enus"), {}}};
    ASSERT_TRUE(player.play(std::vector<int32_t>{0x01000001}));  // a road name, 2 s
    ManeuverList& list = withPlayer.currentList();
    list.ensureEntries(1);
    ManeuverRecord& entry = list.entry(0);
    entry.reset();
    entry.entryKind = ManeuverRecord::kVoice;
    entry.triggerAt = 500;
    entry.clips = {0x01000002};
    list.used = 1;

    // At 400 the trigger at 500 has been passed, so the busy player is what holds the prompt back.
    // The one prompt counted is the road name.
    withPlayer.dispatchAnnouncements(list, statusAt(400), withPlayer.record());
    EXPECT_EQ(entry.active, 1);
    EXPECT_EQ(player.prompts.size(), 1u);
    // Moves the clock by exactly the road name's play time, which is enough for the player to
    // count as free.
    core.services.advance(2000);
    withPlayer.dispatchAnnouncements(list, statusAt(380), withPlayer.record());
    EXPECT_EQ(entry.active, 0);
    ASSERT_EQ(player.prompts.size(), 2u);
    EXPECT_EQ(player.prompts[1], (std::vector<int32_t>{0x01000002}));
    // What was said is kept in the session as well. The road name is not in it, because it was
    // given to the player directly and not by the dispatch.
    EXPECT_EQ(session.spokenClips, (std::vector<int32_t>{0x01000002}));
    EXPECT_TRUE(session.spoken);
}

// Sends one entry of each kind tested through the dispatch and checks where it lands: text, marks
// and picture in the record, the maneuver view at the renderer, the arrival in the session. The
// call list is declared before the loop because the renderer factory holds it by reference, so it
// must outlive the loop.
TEST_F(GuidanceStepTest, EachKindOfEntryReachesItsPlace) {
    std::vector<std::string> rendererCalls;
    MainLoop withRenderer{MainLoop::Parts{
        core, session, settings, sounds, nullptr, String("enus"),
        [&rendererCalls] { return std::make_unique<test::RecordingRenderer>(rendererCalls); }}};
    // The renderer has to exist before it is given its size and view.
    withRenderer.createRenderer();
    (void)withRenderer.configureRenderer(240, 320, false);  // the maneuver view
    ManeuverList& list = withRenderer.currentList();
    // Makes the list hold a single entry of the given kind with trigger 100, which is due at the
    // distance of 90 used below. The caller fills in the kind's own fields through the returned
    // reference before dispatching.
    const auto only = [&](int32_t kind) -> ManeuverRecord& {
        list.reset();
        list.ensureEntries(1);
        ManeuverRecord& entry = list.entry(0);
        entry.reset();
        entry.entryKind = kind;
        entry.triggerAt = 100;
        list.used = 1;
        return entry;
    };
    NavStateRecord& record = withRenderer.record();

    only(ManeuverRecord::kRoadText).text = String("Keep left");
    withRenderer.dispatchAnnouncements(list, statusAt(90), record);
    EXPECT_EQ(record.peekText(), String("Keep left"));

    // Setting up the renderer may have recorded calls of its own; clearing them leaves those the
    // picture entry causes. Their order matters: the maneuvers are handed over before they are
    // drawn.
    rendererCalls.clear();
    only(ManeuverRecord::kPicture);
    withRenderer.dispatchAnnouncements(list, statusAt(90), record);
    EXPECT_EQ(rendererCalls, (std::vector<std::string>{"setManeuvers", "renderManeuver"}));

    ManeuverRecord& mark = only(ManeuverRecord::kSymbol);
    mark.symbol = 12;
    mark.exitCount = 3;
    withRenderer.dispatchAnnouncements(list, statusAt(90), record);
    EXPECT_EQ(record.peekMarkA(), 12);
    EXPECT_EQ(record.getMarkB(), 3);

    // A sign post the route does not hold gives no picture.
    ManeuverRecord& sign = only(ManeuverRecord::kSign);
    // The entry is used up even though no picture came of it, so the lookup is not tried again on
    // later ticks.
    sign.signValue = 77;
    sign.signKind = 0;
    withRenderer.dispatchAnnouncements(list, statusAt(90), record);
    EXPECT_FALSE(record.peekPicture());
    EXPECT_EQ(sign.active, 0);

    // A distinctive clock value and the guiding state are set first, so that both the change to
    // arrived and the time taken for it can be seen.
    core.services.setUptime(123456);
    session.mainLoopState = MainLoop::kGuiding;
    only(ManeuverRecord::kArrival);
    withRenderer.dispatchAnnouncements(list, statusAt(90), record);
    EXPECT_EQ(session.mainLoopState, MainLoop::kArrived);
    EXPECT_EQ(session.arrivalClock, 123456u);
}

// Asks for the picture directly with an entry that is in no list. The first three cases vary the
// segment value with kind 0; the last two keep segment 1 and put the kind below zero and at 5.
TEST_F(GuidanceStepTest, ASignPostWithoutShapeNamesOrElementGivesNoPicture) {
    loadTrack({{2000, 2000}, {3000, 2000}});
    ManeuverRecord entry;
    const struct {
        int32_t segment;
        int32_t kind;
    } cases[] = {{0, 0}, {-1, 0}, {999, 0}, {1, -1}, {1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segment * 10 + c.kind);
        entry.signValue = c.segment;
        entry.signKind = c.kind;
        EXPECT_FALSE(loop.signPostPicture(entry));
    }
}

// The flag is set above the far limit and cleared at or below the near one; between the two it
// keeps its value. On a major road 1000 gives false at first, 1001 true, 751 still true, 750
// false, and 1000 then stays false. The gap keeps the view from flipping back and forth when the
// distance hovers around one limit.
TEST_F(GuidanceStepTest, TheFarFlagFollowsTheRoadsHysteresis) {
    // One road class on either side of 3, where the limits change from 750 and 1000 to 2500 and
    // 3000.
    for (int32_t roadClass : {1, 4}) {
        SCOPED_TRACE(roadClass);
        RouteRecordWriter::Route route;
        const std::vector<RouteRecordWriter::Point> points{{2000, 2000}, {9000, 2000}};
        ASSERT_EQ(TrackRoute::alongPoints(points, 52000000, 13000000, route), TrackRoute::kOk);
        // The whole route gets the class, so it does not matter which of its segments the lookup
        // meets.
        for (RouteRecordWriter::Segment& s : route.segments) {
            s.roadClass = roadClass;
        }
        ASSERT_EQ(test::loadRouteRecords(*session.route, route), RouteData::kTaken);
        // The flag lives in the loop and depends on the ticks before, so each road class starts
        // with a new loop whose flag is still clear.
        MainLoop fresh{
            MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"), {}}};
        const bool major = roadClass < 3;
        const int32_t near = major ? 750 : 2500;
        const int32_t far = major ? 1000 : 3000;
        const struct {
            int32_t distance;
            bool far;
        } steps[] = {{far, false},  {far + 1, true}, {near + 1, true},
                     {near, false}, {far, false},    {far + 1, true}};
        for (const auto& s : steps) {
            SCOPED_TRACE(s.distance);
            TrackerStatus status = statusAt(s.distance);
            // The limits depend on the class of the road driven on, so the status has to name a
            // segment of the loaded route.
            status.segmentId = route.segments.front().id;
            fresh.guideOnRoute(fresh.record(), status, false, false);
            EXPECT_EQ(fresh.farFlag(), s.far);
            EXPECT_EQ(fresh.record().kind(),
                      s.far ? NavStateRecord::kKindPlainDriving : NavStateRecord::kKindGuidance);
            EXPECT_EQ(fresh.record().peekNextManeuverDistance(), s.distance);
        }
    }
}

// Steps for a car that is not being guided along its route. The loop counts ticks from call to
// call, so repeated calls act as successive ticks and their number matters in these tests.
class OffRouteTest : public GuidanceStepTest {
protected:
    bool off(int32_t status, bool first = false, int32_t validFixes = 0) {
        return loop.guideOffRoute(loop.record(), status, tracker, first, validFixes);
    }
    // A member and not a local, so that a test can set bearing, heading or distance before the
    // ticks that read them.
    TrackerStatus tracker = statusAt(0, TrackerStatus::kOffRoute);
};

TEST_F(OffRouteTest, ApproachingShowsTheWayToTheRouteAfterSevenTicks) {
    tracker.bearingToRoute = 0;
    tracker.heading = 1000;
    tracker.distanceToRoute = 42;
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_FALSE(off(MainLoop::kApproaching, false, 6));
    }
    // During the six ticks of waiting the record must stay untouched, or the screen would change
    // for a state that may pass at once.
    EXPECT_EQ(loop.record().getChanges(), 0u);
    EXPECT_TRUE(off(MainLoop::kApproaching, false, 6));
    EXPECT_EQ(loop.record().kind(), NavStateRecord::kKindApproachingRoute);
    EXPECT_EQ(loop.record().peekNextManeuverDistance(), 42);
    // The bearing minus the heading is 0 - 1000 = -1000, and adding three full turns gives -1000 +
    // 1080 = 80. A plain remainder would leave -280, outside the range.
    EXPECT_EQ(loop.record().peekRelativeDirection(), 80);  // -1000 into 0..359
    // With seven valid fixes it shows at once.
    loop.record().reset();
    EXPECT_TRUE(off(MainLoop::kApproaching, false, 7));
}

// The map's first frame after the guidance screen is laid out is an overview while the car
// approaches the route, and the car's own view when it is on it.
TEST_F(OffRouteTest, TheFirstMapFrameAfterLayoutIsAnOverviewWhileApproaching) {
    std::vector<std::string> calls;
    MainLoop withRenderer{MainLoop::Parts{
        core, session, settings, sounds, nullptr, String("enus"),
        [&calls] { return std::make_unique<test::RecordingRenderer>(calls); }}};
    withRenderer.createRenderer();
    settings.view = 1;  // the map
    session.mainLoopState = MainLoop::kGuiding;
    for (const bool approaching : {true, false}) {
        SCOPED_TRACE(approaching);
        // The kind in the record decides which frame is drawn, so each round clears it and sets
        // its own: through the off-route step when approaching, directly otherwise.
        withRenderer.record().reset();
        if (approaching) {
            ASSERT_TRUE(withRenderer.guideOffRoute(withRenderer.record(), MainLoop::kApproaching,
                                                   tracker, false, 7));
        } else {
            withRenderer.record().setKind(NavStateRecord::kKindGuidance);
        }
        // Drops what was recorded before the layout, so that the frames counted belong to it.
        calls.clear();
        (void)withRenderer.configureRenderer(240, 320, true);
        // The prefix matches both forms, "renderMap" and "renderMap(overview)", so a second frame
        // of either form would be noticed. The last call then tells which form was drawn.
        const auto frames = std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
            return c.starts_with("renderMap");
        });
        EXPECT_EQ(frames, 1);
        EXPECT_EQ(calls.back(), approaching ? "renderMap(overview)" : "renderMap");
    }
}

TEST_F(OffRouteTest, PositionLossShowsOnTheFourteenthTick) {
    // Thirteen ticks without a position stay silent, so a short gap in reception, such as under a
    // bridge, does not alarm the driver.
    for (int32_t k = 1; k < 14; ++k) {
        EXPECT_FALSE(off(MainLoop::kNoPosition));
    }
    EXPECT_FALSE(loop.record().isPositionLost());
    EXPECT_TRUE(off(MainLoop::kNoPosition));
    EXPECT_TRUE(loop.record().isPositionLost());
    // Shown as a message when guidance has just started.
    loop.record().reset();
    EXPECT_TRUE(off(MainLoop::kNoPosition, true));
    EXPECT_EQ(loop.record().kind(), NavStateRecord::kKindMessage);
}

// Without ever having been on the route, a new one may not help, so the requests are capped.
TEST_F(OffRouteTest, NeverOnTheRouteAtMostFiveReroutesAreAsked) {
    uint32_t now = 100000;
    for (int32_t k = 0; k < 60; ++k) {
        // Each step is longer than the 30 seconds between two requests, so waiting time cannot be
        // what holds the count down. Sixty ticks are far more than five requests need.
        now += 31000;
        core.services.setUptime(now);
        (void)off(MainLoop::kOffRoute);
    }
    EXPECT_EQ(link.count("recalculate(1)"), 5);
}

// Starting guidance gives the new route its own allowance. Without that, the five requests spent
// on the last route would leave this one with none.
TEST_F(OffRouteTest, ANewRouteIsReroutedWhateverTheLastOneAskedFor) {
    uint32_t now = 100000;
    // The clock is captured by reference and runs on from one call to the next, so the second
    // round never goes back in time.
    const auto offFor = [&](int32_t ticks) {
        for (int32_t k = 0; k < ticks; ++k) {
            now += 31000;
            core.services.setUptime(now);
            (void)off(MainLoop::kOffRoute);
        }
    };
    offFor(60);
    ASSERT_EQ(link.count("recalculate(1)"), 5);
    loop.startGuidance(now);
    offFor(7);
    // The link counts over the whole test: five requests from the first route and one from the new
    // one, which comes within seven ticks.
    EXPECT_EQ(link.count("recalculate(1)"), 6);
}

TEST_F(OffRouteTest, AnUnansweredRerouteIsAskedAgainAfterThirtySeconds) {
    // On the route once, then off it.
    loop.guideOnRoute(loop.record(), statusAt(5000), false, false);
    // The clock stands still for seven ticks, so the single request comes from the tick count and
    // not from time passing.
    core.services.setUptime(100000);
    for (int32_t k = 0; k < 7; ++k) {
        (void)off(MainLoop::kOffRoute);
    }
    EXPECT_EQ(link.count("recalculate(1)"), 1);
    // The wait runs from the latest request: 129999 is 29999 ms after the first and too early,
    // 130000 is due, 130001 is 1 ms after the second, and 160000 is due again.
    const struct {
        uint32_t now;
        int32_t asked;
    } steps[] = {{129999, 1}, {130000, 2}, {130001, 2}, {160000, 3}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.now);
        core.services.setUptime(s.now);
        (void)off(MainLoop::kOffRoute);
        EXPECT_EQ(link.count("recalculate(1)"), s.asked);
    }
    // With automatic rerouting off nothing is asked.
    settings.rerouteOff = true;
    // 40 seconds after the third request a further one would be due, so it is the setting that
    // stops it; the driver gets a message instead.
    core.services.setUptime(200000);
    EXPECT_TRUE(off(MainLoop::kOffRoute));
    EXPECT_EQ(link.count("recalculate(1)"), 3);
    EXPECT_EQ(loop.record().kind(), NavStateRecord::kKindMessage);
}

TEST_F(OffRouteTest, TheRouteEndSetsItsFlagUnlessAMessageShows) {
    EXPECT_TRUE(off(MainLoop::kRouteEnd));
    EXPECT_TRUE(loop.record().isRouteEnd());
    // A message is put up and the flag from the first half is cleared, so the second tick would
    // show plainly if it set the flag again. The message must keep its place.
    loop.showGuidanceMessage(loop.record(), 262);
    loop.record().setRouteEnd(false);
    EXPECT_TRUE(off(MainLoop::kRouteEnd));
    EXPECT_FALSE(loop.record().isRouteEnd());
    EXPECT_EQ(loop.record().kind(), NavStateRecord::kKindMessage);
}

// The tracker's lost state is turned into one of two others by statusForTick, depending on the
// last fix. With a usable fix, seven ticks lead to a reroute; without one, fourteen ticks lead to
// the position loss and no further request.
TEST_F(OffRouteTest, ALostTrackerGoesOffRouteWithAUsableFixElseLosesThePosition) {
    TrackerStatus lost = statusAt(0, TrackerStatus::kLost);
    session.lastFix->status = GpsFix::kStatusValid;
    for (int32_t k = 0; k < 7; ++k) {
        (void)loop.guideOffRoute(loop.record(), loop.statusForTick(lost), lost, false, 0);
    }
    EXPECT_EQ(link.count("recalculate(1)"), 1);

    session.lastFix->status = GpsFix::kStatusInvalid;
    for (int32_t k = 0; k < 14; ++k) {
        (void)loop.guideOffRoute(loop.record(), loop.statusForTick(lost), lost, false, 0);
    }
    EXPECT_TRUE(loop.record().isPositionLost());
    EXPECT_EQ(link.count("recalculate(1)"), 1);
}

// The end needs both conditions, the end segment and a remaining distance of 0. With 5 left on the
// same segment the car still counts as on the route.
TEST_F(OffRouteTest, OnTheRoutesEndSegmentWithNothingLeftTheRouteEnds) {
    loadTrack({{2000, 2000}, {3000, 2000}});
    const int32_t end = session.route->endIds()[0];
    TrackerStatus atEnd = statusAt(0);
    atEnd.segmentId = end;
    EXPECT_TRUE(loop.guideOffRoute(loop.record(), loop.statusForTick(atEnd), atEnd, false, 9));
    EXPECT_TRUE(loop.record().isRouteEnd());
    atEnd.remainingDistance = 5;
    EXPECT_EQ(loop.statusForTick(atEnd), MainLoop::kOnRoute);
}

TEST_F(GuidanceStepTest, ALostPositionIsToldOnceUntilItComesBack) {
    // The position has to be there once before it can be lost, so one tick with the source
    // available comes first.
    source->available = true;
    loop.watchPosition();
    source->available = false;
    for (int32_t k = 0; k < 30; ++k) {
        loop.watchPosition();
    }
    EXPECT_EQ(countOf(core, "playSound(14)"), 1);
    EXPECT_EQ(countOf(core, "showMessage("), 1);
    // A single tick with a position arms the alert again, and the next loss is told within ten
    // ticks.
    source->available = true;
    loop.watchPosition();
    source->available = false;
    for (int32_t k = 0; k < 10; ++k) {
        loop.watchPosition();
    }
    EXPECT_EQ(countOf(core, "playSound(14)"), 2);
}

}  // namespace
}  // namespace kelvor
