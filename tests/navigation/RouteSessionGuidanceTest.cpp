// The guidance screen's link over the real route session: the open-panel requests of the two
// guidance screens, the pictures, the map view and the day/night switch.

#include "navigation/RouteSessionGuidance.h"

#include "tests/navigation/RouteSessionFixture.h"

namespace kelvor::test {
namespace {

// The fixture supplies the session and the core; the link holds no setup of its own, so each test
// drives those two and reads the effect through the link.
class RouteSessionGuidanceTest : public RouteSessionFixture {
protected:
    RouteSessionGuidance link{routeSession, core};
};

TEST_F(RouteSessionGuidanceTest, EachGuidanceScreenTakesItsOwnOpenPanelRequest) {
    EXPECT_FALSE(link.openPanelRequested(400));
    // One call raises the requests of both guidance screens, 400 and 401, while 402 stays without
    // one. Clearing then works per screen: after 401 is cleared, 400 still answers true.
    routeSession.setGuidanceStartFlags();
    EXPECT_TRUE(link.openPanelRequested(400));
    EXPECT_TRUE(link.openPanelRequested(401));
    EXPECT_FALSE(link.openPanelRequested(402));
    link.clearOpenPanelRequest(401);
    EXPECT_TRUE(link.openPanelRequested(400));
    EXPECT_FALSE(link.openPanelRequested(401));
    link.clearOpenPanelRequest(402);  // no other screen's request to clear
    EXPECT_TRUE(link.openPanelRequested(400));
    link.clearOpenPanelRequest(400);
    EXPECT_FALSE(link.openPanelRequested(400));
}

TEST_F(RouteSessionGuidanceTest, EachPictureIsTheCoresLookupOfItsKind) {
    // Drops whatever setup logged, so the text compared below holds just the four lookups, in call
    // order.
    core.calls.clear();
    EXPECT_FALSE(link.maneuverImage(5, false));  // no general handler answers in this fixture
    EXPECT_FALSE(link.largeManeuverImage(6));
    EXPECT_FALSE(link.nextManeuverImage(7));
    EXPECT_FALSE(link.routeEventImage(3));
    EXPECT_EQ(core.callText(),
              "getManeuverImage(5,0)\ngetSimpleManeuverImage(6)\ngetNextManeuverImage(7)\n"
              "getTrafficImage(3)\n");
}

TEST_F(RouteSessionGuidanceTest, TheMapViewIsTheRendererThatGuidanceLaysOut) {
    // Both locals stand before the loop because its renderer factory captures them by reference,
    // and locals are destroyed in reverse order.
    std::vector<std::string> calls;
    GuidanceRenderer* made = nullptr;
    MainLoop withRenderer{MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"),
                                          [&]() -> std::unique_ptr<GuidanceRenderer> {
                                              auto r = std::make_unique<RecordingRenderer>(calls);
                                              made = r.get();
                                              return r;
                                          }}};
    withRenderer.prepare();
    routeSession.attachMainLoop(&withRenderer);
    // An attached and prepared loop is not enough: the view stays null until navigation starts,
    // and then it is the very object the factory made, compared by address.
    EXPECT_EQ(link.mapView(), nullptr);
    routeSession.startNavigation(place(52010000, 13010000));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(link.mapView(), made);
    // withRenderer dies at the end of this test while the fixture's session lives on, so the
    // session goes back to the fixture's own loop first.
    routeSession.attachMainLoop(&loop);
}

TEST_F(RouteSessionGuidanceTest, DayNightSwitchesTheNightModeAndTheRenderersPalette) {
    std::vector<std::string> calls;
    MainLoop withRenderer{MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"),
                                          [&]() -> std::unique_ptr<GuidanceRenderer> {
                                              return std::make_unique<RecordingRenderer>(calls);
                                          }}};
    withRenderer.prepare();
    routeSession.attachMainLoop(&withRenderer);
    routeSession.startNavigation(place(52010000, 13010000));
    // Starting navigation may already have logged renderer calls; without this the exact
    // comparison with the two palette changes could fail.
    calls.clear();
    link.toggleViewSetting();
    EXPECT_TRUE(settings.night);
    link.toggleViewSetting();
    EXPECT_FALSE(settings.night);
    EXPECT_EQ(calls, (std::vector<std::string>{"setPalette(night)", "setPalette(day)"}));
    EXPECT_EQ(settings.optionSet, -1);  // the route flag of the display option stays
    routeSession.attachMainLoop(&loop);
}

}  // namespace
}  // namespace kelvor::test
