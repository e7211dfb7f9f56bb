// Traffic against the stand-in server on loopback, with the real route session, NavHelper, main
// loop and request queue over libcurl: a route asked with traffic comes back as an offer of
// alternatives whose list is shown and whose pick is fetched, and a scheduled traffic change
// during a test drive brings a new route and its sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AppLocation.h"
#include "guidance/RouteEventRecord.h"
#include "navigation/messages/GuidanceRouteRequest.h"
#include "navigation/session/MainLoop.h"
#include "navigation/session/NavHelper.h"
#include "navigation/session/RouteSession.h"
#include "navigation/session/RouteSessionGuidance.h"
#include "navigation/session/TrafficRoutesController.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "tests/navigation/session/RouteSessionFixture.h"
#include "tests/support/curl/LoopbackClient.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"

namespace kelvor {
namespace {

constexpr uint32_t kSeed = 7;
constexpr uint32_t kLimitMs = 3 * 3600 * 1000;

ServerOptions trafficServer() {
    ServerOptions options;
    options.worldSeed = kSeed;
    options.traffic = true;
    options.trafficChangeAt = 1;  // the drive's first route update
    return options;
}

bool anyLine(const std::vector<std::string>& log, const std::string& part) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

class TrafficEndToEnd : public ::testing::Test {
protected:
    explicit TrafficEndToEnd(const ServerOptions& options = trafficServer()) : server(options) {
        core.services.setUptime(1000);
        EXPECT_TRUE(
            core.setTexts("137\tRoute received\n158\tRouting\n159\tRouting with traffic\n"));
        settings.online = true;
        settings.testDrive = true;
        core.manager = &client.manager();
        core.loop = &loop;
        core.handlers[RouteSession::kHandlerId] = &routeSession;
        routeSession.attachMainLoop(&loop);
        routeSession.ensureHelper();
    }
    ~TrafficEndToEnd() override { server.stop(); }

    SharedRef<Location> address(const std::string& street, int32_t number) {
        CityWorld::Place place;
        EXPECT_EQ(world.findAddress(street, number, place), CityWorld::kOk) << street;
        auto location = std::make_unique<AppLocation>(places, Location::kKindCoordinates);
        EXPECT_TRUE(CityWorld::toDegrees(place.point, location->latitude, location->longitude));
        return SharedRef<Location>(std::move(location));
    }

    // Runs the scheduler on the test clock until done says so or the limit passes.
    template <typename Done>
    bool runUntil(Done done, uint32_t limitMs = 60000) {
        const uint32_t start = core.services.GetUptimeMillis();
        while (core.services.GetUptimeMillis() - start < limitMs) {
            (void)core.scheduler().runPass();
            if (done()) return true;
            core.services.advance(50);
        }
        return false;
    }

    bool played(int32_t sound) const {
        return std::find(core.calls.begin(), core.calls.end(),
                         "playSound(" + std::to_string(sound) + ")") != core.calls.end();
    }

    // Asks for a route across town and waits until it is in place.
    void askRoute() {
        session.startLocation = address(world.streets()[0].name, 5);
        routeSession.sendRouteRequest(session.startLocation, address(world.streets()[15].name, 130),
                                      GuidanceRouteRequest::kKindNew, false);
    }

    NavServer server;
    int32_t port = server.start();
    CityWorld world{kSeed};
    FakeCore core;
    test::PlainPlaces places;
    test::SecondRoute second{true};
    NavSession session{core.services, places, second};
    test::FakeNavigationSettings settings;
    SoundTable sounds{1, nullptr, 250, 28000};
    LoopbackClient client{core.services, core.scheduler(), port};
    MainLoop loop{MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"), {}}};
    RouteSession routeSession{
        RouteSession::Parts{core, session, settings, client.config, places, sounds, 0}};
};

TEST_F(TrafficEndToEnd, AnOfferIsShownAndTheAlternativePickedIsFetched) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(client.openSession());
    settings.traffic = true;
    askRoute();
    TrafficRoutesController* offer = routeSession.helper()->trafficRoutes();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(runUntil([&] { return offer->count() == 2; }));
    EXPECT_NE(std::find(core.calls.begin(), core.calls.end(), "showComponent(408,handler408)"),
              core.calls.end());

    const int32_t counter = session.routeCounter;
    offer->choose(1, 0);
    ASSERT_TRUE(runUntil([&] { return session.routeCounter > counter; }));
    EXPECT_TRUE(session.route->isLoaded());
    EXPECT_EQ(offer->count(), 0);
    const std::vector<std::string> log = server.requestLog();
    EXPECT_TRUE(anyLine(log, " traffic")) << log.back();
    EXPECT_TRUE(anyLine(log, " route=")) << log.back();
}

TEST_F(TrafficEndToEnd, ATrafficChangeDuringTheDriveBringsANewRoute) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(client.openSession());
    askRoute();  // traffic not wanted: the route itself comes
    ASSERT_TRUE(runUntil([&] { return session.route && session.route->isLoaded(); }));
    const int32_t counter = session.routeCounter;
    // The drive reports its position, more often than the server's minutes: the drive across
    // town is shorter.
    session.reportOptionA = true;
    settings.reportMs = 20000;
    session.mainLoopState = MainLoop::kRouteReceived;
    loop.start();
    ASSERT_TRUE(runUntil(
        [&] { return anyLine(server.requestLog(), "traffic=change") && played(41); }, kLimitMs))
        << server.requestLog().back();
    EXPECT_GT(session.routeCounter, counter);
    EXPECT_TRUE(anyLine(server.requestLog(), " route="));
}

// With traffic on and no change scheduled, the route across town drives through jams, which
// come as its event entries; once a route update has said that the traffic is current, the
// guidance screen's link sees the next jam ahead of the test drive.
class EventAheadEndToEnd : public TrafficEndToEnd {
protected:
    static ServerOptions jamsOnly() {
        ServerOptions options = trafficServer();
        options.trafficChangeAt = -1;
        return options;
    }
    EventAheadEndToEnd() : TrafficEndToEnd(jamsOnly()) {}
};

TEST_F(EventAheadEndToEnd, TheTestDriveSeesTheJamAheadAfterAnUpdate) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(client.openSession());
    askRoute();
    ASSERT_TRUE(runUntil([&] { return session.route && session.route->isLoaded(); }));
    ASSERT_GT(session.route->eventCount(), 0);
    RouteEventRecord jam;
    ASSERT_EQ(session.route->eventEntryAt(0, &jam), 1);
    EXPECT_EQ(jam.kind(), 3);

    RouteSessionGuidance link(routeSession, core);
    GuidanceLink::EventAhead ahead;
    session.reportOptionA = true;
    settings.reportMs = 20000;
    session.mainLoopState = MainLoop::kRouteReceived;
    loop.start();
    // What the guidance screen waits for: the traffic made current by an update, and a jam
    // ahead of the vehicle.
    ASSERT_TRUE(runUntil([&] { return session.trafficPoints && link.routeEventAhead(ahead); },
                         kLimitMs))
        << server.requestLog().back();
    EXPECT_TRUE(anyLine(server.requestLog(), "type=14"));
    EXPECT_EQ(ahead.kind, 3);
    EXPECT_GT(ahead.metresAhead, 0);
    EXPECT_LE(ahead.metresAhead, session.trackerStatus.remainingDistance);
}

}  // namespace
}  // namespace kelvor
