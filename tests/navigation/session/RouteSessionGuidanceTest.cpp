// The guidance screen's link over the real route session: the open-panel requests of the two
// guidance screens, the pictures, the map view, the day/night switch and the route event ahead
// of the vehicle.

#include "navigation/session/RouteSessionGuidance.h"

#include "tests/navigation/session/RouteSessionFixture.h"

namespace kelvor::test {
namespace {

// Checks the guidance screens' link against the fixture's real route session, with FakeCore
// recording the lookups it makes. A test changes the route session, or writes the tracker status
// and route records straight into the navigation session, and then reads the result through the
// link. The map view and palette tests attach a local main loop that can make a renderer, start
// navigation on it, and attach the fixture's loop again before they end, because the local loop
// dies before the route session does.
class RouteSessionGuidanceTest : public RouteSessionFixture {
protected:
    RouteSessionGuidance link{routeSession, core};
};

TEST_F(RouteSessionGuidanceTest, EachGuidanceScreenTakesItsOwnOpenPanelRequest) {
    // No request is pending until the start flags are set; the single call below raises those of
    // 400 and 401 together, while 402 has none to raise.
    EXPECT_FALSE(link.openPanelRequested(400));
    routeSession.setGuidanceStartFlags();
    EXPECT_TRUE(link.openPanelRequested(400));
    EXPECT_TRUE(link.openPanelRequested(401));
    EXPECT_FALSE(link.openPanelRequested(402));
    // Requests are cleared one screen at a time, so 400 must still be pending after 401 is taken.
    link.clearOpenPanelRequest(401);
    EXPECT_TRUE(link.openPanelRequested(400));
    EXPECT_FALSE(link.openPanelRequested(401));
    link.clearOpenPanelRequest(402);  // no other screen's request to clear
    EXPECT_TRUE(link.openPanelRequested(400));
    link.clearOpenPanelRequest(400);
    EXPECT_FALSE(link.openPanelRequested(400));
}

TEST_F(RouteSessionGuidanceTest, EachPictureIsTheCoresLookupOfItsKind) {
    // The text compared below is the whole record, so calls left from setting up the fixture must
    // go first.
    core.calls.clear();
    EXPECT_FALSE(link.maneuverImage(5, false));  // no general handler answers in this fixture
    EXPECT_FALSE(link.largeManeuverImage(6));
    EXPECT_FALSE(link.nextManeuverImage(7));
    EXPECT_FALSE(link.routeEventImage(3));
    // The false flag of the first lookup is recorded as 0, and the lines stand in the order of the
    // calls.
    EXPECT_EQ(core.callText(),
              "getManeuverImage(5,0)\ngetSimpleManeuverImage(6)\ngetNextManeuverImage(7)\n"
              "getTrafficImage(3)\n");
}

TEST_F(RouteSessionGuidanceTest, TheMapViewIsTheRendererThatGuidanceLaysOut) {
    std::vector<std::string> calls;
    // Borrowed: the factory hands ownership away and keeps only this address, to compare with the
    // link's answer.
    GuidanceRenderer* made = nullptr;
    // The same parts as the fixture's loop, except that the fixture passes an empty renderer
    // factory.
    MainLoop withRenderer{MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"),
                                          [&]() -> std::unique_ptr<GuidanceRenderer> {
                                              auto r = std::make_unique<RecordingRenderer>(calls);
                                              made = r.get();
                                              return r;
                                          }}};
    withRenderer.prepare();
    routeSession.attachMainLoop(&withRenderer);
    // A prepared and attached loop is not enough: the link has no map view until navigation
    // starts.
    EXPECT_EQ(link.mapView(), nullptr);
    routeSession.startNavigation(place(52010000, 13010000));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(link.mapView(), made);
    // The local loop is destroyed when this body ends, while the route session lives on in the
    // fixture and must not keep a pointer to it.
    routeSession.attachMainLoop(&loop);
}

TEST_F(RouteSessionGuidanceTest, DayNightSwitchesTheNightModeAndTheRenderersPalette) {
    // Declared before the loop so that it is destroyed after it, since the renderer writes its
    // calls here.
    std::vector<std::string> calls;
    MainLoop withRenderer{MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"),
                                          [&]() -> std::unique_ptr<GuidanceRenderer> {
                                              return std::make_unique<RecordingRenderer>(calls);
                                          }}};
    withRenderer.prepare();
    routeSession.attachMainLoop(&withRenderer);
    routeSession.startNavigation(place(52010000, 13010000));
    // Drops what preparing and starting recorded, so that only the two palette changes remain to
    // compare.
    calls.clear();
    link.toggleViewSetting();
    EXPECT_TRUE(settings.night);
    link.toggleViewSetting();
    EXPECT_FALSE(settings.night);
    EXPECT_EQ(calls, (std::vector<std::string>{"setPalette(night)", "setPalette(day)"}));
    EXPECT_EQ(settings.optionSet, -1);  // the route flag of the display option stays
    routeSession.attachMainLoop(&loop);
}

// A straight 3 km route north whose event entries lie at the given remaining distances (kind
// k at index k, delay 10 k minutes).
RouteRecordWriter::Route routeWithEvents(const std::vector<int32_t>& remaining) {
    RouteRecordWriter::Route route;
    std::vector<RouteRecordWriter::Point> points;
    // Both ends are included, so the points run from 0 to 3000 in steps of 10, which makes 301 of
    // them.
    for (int32_t y = 0; y <= 3000; y += 10) {
        points.push_back({0, y});
    }
    EXPECT_EQ(TrackRoute::alongPoints(points, 52000000, 13000000, route), TrackRoute::kOk);
    for (size_t i = 0; i < remaining.size(); ++i) {
        RouteRecordWriter::Event event;
        // Remaining distance counts down towards the destination, so a larger value lies nearer
        // the start. Both indices get the same value.
        event.index1 = event.index2 = remaining[i];
        // The number from 1 comes back as the event's kind and, times ten, as its delay, so a test
        // can tell which entry was chosen: the second gives kind 2 and 20 minutes.
        event.word1 = static_cast<int16_t>(i + 1);
        event.text = "Event " + std::to_string(i + 1);
        event.values[0] = static_cast<int16_t>(10 * (i + 1));
        route.events.push_back(event);
    }
    return route;
}

TEST_F(RouteSessionGuidanceTest, TheEventAheadIsTheNextEntryBeforeTheVehiclesRemainingDistance) {
    using Kind = TrackerStatus::Kind;
    const struct {
        const char* name;
        std::vector<int32_t> events;  // remaining distances, nearest the start first
        Kind status;
        int32_t remaining;
        bool found;
        int32_t kind;
        int32_t ahead;
    } cases[] = {
        {"800 m ahead", {1200}, Kind::kOnRoute, 2000, true, 1, 800},
        {"the one behind is passed over", {2500, 1200, 300}, Kind::kOnRoute, 2000, true, 2, 800},
        {"carried along the route", {1200}, Kind::kCarriedOn, 2000, true, 1, 800},
        {"at the vehicle is not ahead", {2000}, Kind::kOnRoute, 2000, false, 0, 0},
        {"all behind", {2500}, Kind::kOnRoute, 2000, false, 0, 0},
        {"off the route", {1200}, Kind::kOffRoute, 2000, false, 0, 0},
        {"lost", {1200}, Kind::kLost, 2000, false, 0, 0},
        {"no events", {}, Kind::kOnRoute, 2000, false, 0, 0},
    };
    // Without the helper the link finds no event at all, and each case that expects one would
    // fail.
    routeSession.ensureHelper();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loads a new route for each case; the vehicle's place on it is then set by hand, with no
        // tracker running.
        ASSERT_EQ(loadRouteRecords(*session.route, routeWithEvents(c.events)), RouteData::kTaken);
        session.trackerStatus.status = c.status;
        session.trackerStatus.remainingDistance = c.remaining;
        GuidanceLink::EventAhead event;
        // With entries at 2500, 1200 and 300 and the vehicle at 2000, the 2500 entry is already
        // behind, and 1200 is the first one below 2000, so it wins over 300 at 2000 - 1200 = 800 m
        // ahead. An entry at exactly 2000 does not count.
        ASSERT_EQ(link.routeEventAhead(event), c.found);
        if (c.found) {
            EXPECT_EQ(event.kind, c.kind);
            EXPECT_EQ(event.metresAhead, c.ahead);
            // Its own place on the route, which the map view finds its pixel by.
            EXPECT_EQ(event.remainingDistance, c.remaining - c.ahead);
            EXPECT_EQ(event.delayMinutes, 10 * c.kind);
        }
    }
}

// Route, status and distance are those of the "800 m ahead" case above; only the ensureHelper call
// is left out, so the false answer comes from the missing helper.
TEST_F(RouteSessionGuidanceTest, NoEventAheadBeforeTheRouteSessionHasItsNavHelper) {
    ASSERT_EQ(loadRouteRecords(*session.route, routeWithEvents({1200})), RouteData::kTaken);
    session.trackerStatus.status = TrackerStatus::kOnRoute;
    session.trackerStatus.remainingDistance = 2000;
    GuidanceLink::EventAhead event;
    EXPECT_FALSE(link.routeEventAhead(event));
}

}  // namespace
}  // namespace kelvor::test
