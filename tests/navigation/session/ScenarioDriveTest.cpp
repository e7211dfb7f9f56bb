// Drives through the main loop on a generated route with fixes made along a path: a tunnel, a
// wild fix, leaving the route, and the same turn approached fast and slow.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GeoProjection.h"
#include "navigation/render/CoreRendererServices.h"
#include "navigation/render/MapRenderer.h"
#include "navigation/render/Renderer.h"
#include "navigation/session/MainLoop.h"
#include "tests/guidance/GuidanceTestSupport.h"
#include "tests/guidance/ManeuverRoute.h"
#include "tests/guidance/RecordingPromptPlayer.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "tools/replay/DriveFixes.h"

namespace kelvor {
namespace {

using Point = RouteRecordWriter::Point;

constexpr int32_t kOriginLatitude = 47000000;
constexpr int32_t kOriginLongitude = 8000000;

// North 1200 m on Oak Street from (20000, 20000), then right onto Elm Street for 1200 m.
test::ManeuverRoute twoLegs() {
    test::ManeuverRoute route =
        test::maneuverRoute({{0, 1200, 4, "Oak Street"}, {90, 1200, 4, "Elm Street"}});
    route.graph.total1 = kOriginLongitude;
    route.graph.total2 = kOriginLatitude;
    route.graph.total3 = kOriginLongitude;
    route.graph.tileLevels = 10;
    return route;
}

const std::vector<Point> kRoutePath{{20000, 20000}, {20000, 21200}, {21200, 21200}};

class ScenarioDriveTest : public test::MainLoopFixture {
protected:
    ScenarioDriveTest() : route(twoLegs()) {
        projection.setOrigin(kOriginLatitude, kOriginLongitude, kOriginLongitude);
        pack = test::englishPack();
    }

    void SetUp() override {
        ASSERT_TRUE(pack) << "the build laid no English sound pack";
        ASSERT_EQ(test::loadRouteRecords(*session.route, route.graph), RouteData::kTaken);
        player = std::make_unique<test::RecordingPromptPlayer>(core.services,
                                                               core.services.fileServices(), *pack);
        core.promptPlayer = player.get();
        guided = std::make_unique<MainLoop>(
            MainLoop::Parts{core, session, settings, *pack, player.get(), String("enus"), {}});
        guided->attachRouteSession(&link);
        session.mainLoopState = MainLoop::kRouteReceived;
    }

    std::vector<GpsFix> along(const std::vector<Point>& path, int32_t speed) const {
        DriveFixes::Motion motion;
        motion.speed = speed;
        return DriveFixes::alongPath(path, projection, motion);
    }

    // Each tick's tracker verdict and what the record copy showed.
    struct Tick {
        TrackerStatus::Kind status;
        int32_t remaining;
        bool lost;
    };

    // Hands over the fixes one a second; a null entry is a second without a fix.
    void drive(const std::vector<GpsFix>& fixes, const std::vector<bool>& missing = {}) {
        for (size_t i = 0; i < fixes.size(); ++i) {
            now += 1000;
            core.services.setUptime(now);
            if (i < missing.size() && missing[i]) {
                (void)guided->step();
            } else {
                source->fix = fixes[i];
                source->fix.stamp = static_cast<int32_t>(now);
                ++source->count;
                (void)guided->step();
            }
            ticks.push_back({session.trackerStatus.status,
                             session.displayState.peekRemainingDistance(),
                             session.displayState.isPositionLost()});
            while (heard < player->prompts.size()) {
                prompted.emplace_back(player->prompts[heard++],
                                      session.trackerStatus.remainingDistance);
            }
        }
    }

    test::ManeuverRoute route;
    GeoProjection projection;
    std::unique_ptr<SoundTable> pack;
    std::unique_ptr<test::RecordingPromptPlayer> player;
    std::unique_ptr<MainLoop> guided;
    uint32_t now = 100000;
    std::vector<Tick> ticks;
    size_t heard = 0;
    std::vector<std::pair<std::vector<int32_t>, int32_t>> prompted;
};

TEST_F(ScenarioDriveTest, ThroughATunnelGuidanceCarriesOnAndResumesWithoutAReroute) {
    std::vector<GpsFix> fixes = along(kRoutePath, 139);
    ASSERT_GT(fixes.size(), 120u);
    // Fixes 20..79 never come: the source stays available, the receiver sees no sky.
    std::vector<bool> missing(fixes.size(), false);
    for (size_t i = 20; i < 80; ++i) {
        missing[i] = true;
    }
    drive(fixes, missing);

    int32_t noFixTicks = 0;
    size_t lostAt = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        if (ticks[i].status == TrackerStatus::kNoFix) {
            ++noFixTicks;
        }
        if (ticks[i].lost && lostAt == 0) {
            lostAt = i;
            EXPECT_EQ(noFixTicks, 14) << "lost shown at tick " << i;
        }
    }
    EXPECT_GT(lostAt, 0u);
    // While carried the distance left still falls.
    EXPECT_EQ(ticks[21].status, TrackerStatus::kCarriedOn);
    EXPECT_LT(ticks[30].remaining, ticks[19].remaining);
    // Back in the open: guided again, and no new route asked for.
    EXPECT_EQ(ticks.back().status, TrackerStatus::kOnRoute);
    EXPECT_FALSE(ticks.back().lost);
    EXPECT_EQ(link.count("recalculate(1)"), 0);
}

TEST_F(ScenarioDriveTest, OneWildFixCausesNoReroute) {
    std::vector<GpsFix> fixes = along(kRoutePath, 139);
    GeoProjection p = projection;
    // Fix 40 lies 200 m east of where the vehicle is.
    ASSERT_TRUE(p.toMetres(fixes[40].latitude, fixes[40].longitude));
    ASSERT_TRUE(p.toDegrees(p.first() + 200, p.second()));
    fixes[40].longitude = p.first();
    fixes[40].latitude = p.second();
    drive(fixes);
    EXPECT_EQ(link.count("recalculate(1)"), 0);
    EXPECT_EQ(ticks.back().status, TrackerStatus::kOnRoute);
}

// The guidance screen's map follows the vehicle: every fix 100 m on renders it again, and in
// the 3D view it is the view behind the vehicle, not the overview of the route.
TEST_F(ScenarioDriveTest, TheGuidanceMapFollowsTheVehicle) {
    CoreRendererServices services(core, 0);
    settings.view = 1;
    settings.dimension = 1;
    guided = std::make_unique<MainLoop>(
        MainLoop::Parts{core, session, settings, *pack, player.get(), String("enus"),
                        [&services] { return std::make_unique<Renderer>(services); }});
    guided->attachRouteSession(&link);
    guided->prepare();
    session.mainLoopState = MainLoop::kRouteReceived;
    // The route session's own state while its route is guided.
    session.state = 2;
    const std::vector<GpsFix> fixes = along(kRoutePath, 1000);
    ASSERT_GT(fixes.size(), 8u);
    drive({fixes[0], fixes[1]});
    ASSERT_EQ(session.mainLoopState, MainLoop::kGuiding);
    auto* renderer = dynamic_cast<Renderer*>(guided->renderer());
    ASSERT_NE(renderer, nullptr);
    // Screen 400 lays its map out.
    ASSERT_EQ(guided->configureRenderer(240, 200, true), renderer);
    auto* map = dynamic_cast<MapRenderer*>(renderer->view());
    ASSERT_NE(map, nullptr);
    for (size_t i = 2; i < 8; ++i) {
        // The frame asked for is drawn to its end before the next fix.
        for (int pass = 0; pass < 100 && renderer->isBusy(); ++pass) {
            (void)core.scheduler().runPass();
        }
        const int32_t frames = map->frames();
        drive({fixes[i]});
        EXPECT_GT(map->frames(), frames) << "fix " << i;
        EXPECT_FALSE(map->overview()) << "fix " << i;
    }
    // The renderer goes before the services it draws with.
    guided.reset();
}

// A fix 30 m before the end, where nothing of the arrival is due yet, and the next one past
// the end: the arrival is taken on that fix, with its text on the screen.
TEST_F(ScenarioDriveTest, AnArrivalReachedInOneStepShowsTheArrivalText) {
    std::vector<GpsFix> fixes = along({{20000, 20000}, {20000, 21200}, {21170, 21200}}, 250);
    ASSERT_FALSE(fixes.empty());
    drive(fixes);
    ASSERT_EQ(session.mainLoopState, MainLoop::kGuiding);
    ASSERT_NE(test::narrow(session.displayState.peekText()),
              test::narrow(core.textTable().getText(581)));
    GpsFix past = fixes.back();
    GeoProjection p = projection;
    ASSERT_TRUE(p.toDegrees(21230, 21200));
    past.longitude = p.first();
    past.latitude = p.second();
    drive({past});
    EXPECT_EQ(session.mainLoopState, MainLoop::kArrived);
    EXPECT_EQ(test::narrow(session.displayState.peekText()),
              test::narrow(core.textTable().getText(581)));
}

TEST_F(ScenarioDriveTest, LeavingTheRouteAsksForOneNewRoute) {
    // Straight on at the junction instead of turning right, into the side street and beyond.
    drive(along({{20000, 20000}, {20000, 21200}, {20000, 21500}}, 139));
    EXPECT_EQ(link.count("recalculate(1)"), 1);
}

// The route the server gives after the turn onto Elm Street was missed, 300 m up the side
// street: from there back south to the junction, then left onto Elm Street (east). It is a
// route of two legs north then west turned half round about (20000, 20750).
test::ManeuverRoute backToTheTurn() {
    test::ManeuverRoute route =
        test::maneuverRoute({{0, 300, 4, "Side Street"}, {-90, 1200, 4, "Elm Street"}});
    for (RouteRecordWriter::Segment& s : route.graph.segments) {
        for (Point& p : s.points) {
            p = {40000 - p.x, 41500 - p.y};
        }
    }
    route.graph.total1 = kOriginLongitude;
    route.graph.total2 = kOriginLatitude;
    route.graph.total3 = kOriginLongitude;
    route.graph.tileLevels = 10;
    return route;
}

TEST_F(ScenarioDriveTest, ANewRouteBackFromWhereTheVehicleWaitsIsGuidedWithoutAnotherReroute) {
    // Straight on past the turn until the route is recalculated, which the vehicle does not
    // wait for: it is 300 m past the junction when the new route arrives.
    const std::vector<GpsFix> missed = along({{20000, 20000}, {20000, 21200}, {20000, 21500}}, 139);
    const test::ManeuverRoute back = backToTheTurn();
    struct Case {
        const char* what;
        int32_t speed;  // decimetres per second, on north (away from the new route's way)
    };
    for (const Case& c : {Case{"standing", 0}, Case{"crawling on", 15}}) {
        SCOPED_TRACE(c.what);
        link.calls.clear();
        ticks.clear();
        guided = std::make_unique<MainLoop>(
            MainLoop::Parts{core, session, settings, *pack, player.get(), String("enus"), {}});
        guided->attachRouteSession(&link);
        ASSERT_EQ(test::loadRouteRecords(*session.route, route.graph), RouteData::kTaken);
        session.mainLoopState = MainLoop::kRouteReceived;
        source->count = 0;
        now += 100000;
        drive(missed);
        ASSERT_EQ(link.count("recalculate(1)"), 1);

        // The new route takes the place of the old one, as the route session hands it over.
        guided->resetRoute(true);
        ASSERT_EQ(test::loadRouteRecords(*session.route, back.graph), RouteData::kTaken);
        session.mainLoopState = MainLoop::kRouteReceived;
        // Half a minute in which the driver has not turned yet.
        std::vector<GpsFix> waiting;
        GpsFix fix = missed.back();
        for (int32_t i = 0; i < 30; ++i) {
            fix.timeOfDay += 1000;
            fix.speed = c.speed;
            if (c.speed > 0) {
                GeoProjection p = projection;
                ASSERT_TRUE(p.toMetres(fix.latitude, fix.longitude));
                ASSERT_TRUE(p.toDegrees(p.first(), p.second() + c.speed / 10));
                fix.latitude = p.second();
                fix.longitude = p.first();
            }
            waiting.push_back(fix);
        }
        ticks.clear();
        drive(waiting);
        EXPECT_EQ(link.count("recalculate(1)"), 1) << "rerouted before the driver could turn";
        EXPECT_EQ(session.mainLoopState, MainLoop::kGuiding);
        for (const Tick& tick : ticks) {
            EXPECT_NE(tick.status, TrackerStatus::kOffRoute);
        }
        // Shown the way back to the route: behind the vehicle.
        EXPECT_EQ(session.displayState.kind(), NavStateRecord::kKindApproachingRoute);
        EXPECT_EQ(session.displayState.peekRelativeDirection(), 180);

        // The driver turns round and follows the new route: guided along it, still one reroute.
        GeoProjection p = projection;
        ASSERT_TRUE(p.toMetres(fix.latitude, fix.longitude));
        const Point at{static_cast<int32_t>(p.first()), static_cast<int32_t>(p.second())};
        std::vector<GpsFix> onward = along({at, {20000, 21200}, {20600, 21200}}, 139);
        for (GpsFix& f : onward) {
            f.timeOfDay = fix.timeOfDay + 1000 + f.timeOfDay - onward.front().timeOfDay;
        }
        ticks.clear();
        drive(onward);
        EXPECT_EQ(link.count("recalculate(1)"), 1);
        EXPECT_EQ(ticks.back().status, TrackerStatus::kOnRoute);
    }
}

TEST_F(ScenarioDriveTest, AFastApproachHearsTheTurnFartherFromTheJunction) {
    const int32_t junction = route.junctions[0];
    std::vector<int32_t> before;
    for (int32_t speed : {80, 250}) {
        SCOPED_TRACE(speed);
        ticks.clear();
        prompted.clear();
        heard = 0;
        player->prompts.clear();
        guided = std::make_unique<MainLoop>(
            MainLoop::Parts{core, session, settings, *pack, player.get(), String("enus"), {}});
        guided->attachRouteSession(&link);
        session.mainLoopState = MainLoop::kRouteReceived;
        source->count = 0;
        now += 100000;
        drive(along(kRoutePath, speed));
        // The last prompt before the junction that says the turn: the one at the turn.
        int32_t at = -1;
        for (const auto& [clips, remaining] : prompted) {
            const std::string names = test::clipNames(*pack, clips);
            if (remaining > junction && names.find("turn_right") != std::string::npos) {
                at = remaining - junction;
            }
        }
        ASSERT_GT(at, 0) << "the turn was not announced";
        before.push_back(at);
    }
    EXPECT_GT(before[1], before[0]);
}

}  // namespace
}  // namespace kelvor
