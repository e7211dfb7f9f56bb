// A drive that leaves its route, against the stand-in server on loopback: the route session
// asks for the route from the current position through the request queue and libcurl, the real
// main loop guides along it on scripted fixes, the vehicle goes straight on past the first turn,
// and exactly one recalculation from where it left the route reaches the server; guidance goes
// on along the new route without asking again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "foundation/AppLocation.h"
#include "navigation/session/MainLoop.h"
#include "navigation/session/RouteSession.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "tests/support/curl/LoopbackClient.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"

namespace kelvor {
namespace {

constexpr uint32_t kSeed = 7;
// Metres between two fixes, one a second.
constexpr double kStepM = 10.0;
// How far the vehicle goes on straight past the turn at most.
constexpr double kStraightOnM = 400.0;
constexpr uint32_t kDriveLimitMs = 3600 * 1000;

using Point = CityWorld::Point;

ServerOptions serverOptions() {
    ServerOptions options;
    options.port = 0;
    options.worldSeed = kSeed;
    return options;
}

// Points every kStepM along a polyline (metres of the world), from its start to its end.
std::vector<Point> sampled(const std::vector<Point>& line) {
    std::vector<Point> out;
    double passed = 0.0;  // metres of the line before piece i
    double next = 0.0;    // where the next point lies
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double dx = line[i + 1].x - line[i].x;
        const double dy = line[i + 1].y - line[i].y;
        const double length = std::hypot(dx, dy);
        for (; length > 0 && next <= passed + length; next += kStepM) {
            const double f = (next - passed) / length;
            out.push_back({static_cast<int32_t>(std::lround(line[i].x + dx * f)),
                           static_cast<int32_t>(std::lround(line[i].y + dy * f))});
        }
        passed += length;
    }
    if (!line.empty()) {
        out.push_back(line.back());
    }
    return out;
}

double metresBetween(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The route field of a request log line ("... kind=1 origin=LAT,LON"); false without one.
bool routeLine(const std::string& line, int32_t& kind, Point& origin) {
    const size_t k = line.find(" kind=");
    const size_t o = line.find(" origin=");
    if (line.rfind("type=4 ", 0) != 0 || k == std::string::npos || o == std::string::npos) {
        return false;
    }
    kind = std::stoi(line.substr(k + 6));
    const size_t comma = line.find(',', o);
    const int32_t latitude = std::stoi(line.substr(o + 8, comma - o - 8));
    const int32_t longitude = std::stoi(line.substr(comma + 1));
    return CityWorld::toMetres(latitude, longitude, origin);
}

class RerouteEndToEnd : public ::testing::Test {
protected:
    RerouteEndToEnd() : server(serverOptions()) {
        core.services.setUptime(1000);
        port = server.start();
        client = std::make_unique<LoopbackClient>(core.services, core.scheduler(), port);
        auto owned = std::make_unique<test::ScriptedSource>();
        source = owned.get();
        session.positionSource = std::move(owned);
        core.handlers[RouteSession::kHandlerId] = &routeSession;
        routeSession.attachMainLoop(&loop);
        core.scheduler().addTask(loop, MainLoop::kPriority);
        loop.wake();
    }
    ~RerouteEndToEnd() override {
        core.scheduler().removeTask(loop);
        routeSession.cancelRoute(0, 0);
        core.manager = nullptr;
        client.reset();
        server.stop();
    }

    CityWorld::Place address(const std::string& street, int32_t number) {
        CityWorld::Place place;
        EXPECT_EQ(world.findAddress(street, number, place), CityWorld::kOk) << street;
        return place;
    }

    // The vehicle at a point, heading along the step from the point before.
    void deliver(Point at, Point before) {
        GpsFix fix;
        fix.status = GpsFix::kStatusValid;
        EXPECT_TRUE(CityWorld::toDegrees(at, fix.latitude, fix.longitude));
        const bool standing = at.x == before.x && at.y == before.y;
        if (!standing) {
            const double degrees =
                std::atan2(at.x - before.x, at.y - before.y) * 180.0 / 3.14159265358979323846;
            course = (static_cast<int32_t>(std::lround(degrees)) + 360) % 360;
        }
        fix.course = course;
        fix.speed = standing ? 0 : 100;
        fix.satellites = 8;
        fix.stamp = static_cast<int32_t>(core.services.GetUptimeMillis());
        source->fix = fix;
        ++source->count;
        core.currentFix = true;
        here = at;
    }

    // Runs the program until stop() holds or the clock has run limitMs. A fix comes every
    // second; the vehicle takes the next point of path, or waits where it is while a route is
    // asked for.
    template <typename Stop>
    void drive(const std::vector<Point>& path, size_t& next, uint32_t limitMs, Stop&& stop) {
        const uint32_t start = core.services.GetUptimeMillis();
        uint32_t nextFix = start;
        while (core.services.GetUptimeMillis() - start < limitMs && !stop()) {
            const uint32_t now = core.services.GetUptimeMillis();
            if (now >= nextFix) {
                // The vehicle stops while a route is being asked for.
                const bool moving = session.mainLoopState != MainLoop::kRouteRequested;
                if (moving && next < path.size()) {
                    deliver(path[next], next > 0 ? path[next - 1] : path[next]);
                    ++next;
                } else {
                    deliver(here, here);
                }
                nextFix = now + 1000;
            }
            if (core.scheduler().runPass() != 0) {
                core.services.advance(10);
                if (routeSession.requestHeld()) {
                    // The server answers in real time: the clock waits for it.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        }
    }

    // Stands at from a few seconds, then asks for the route to to and runs until guidance
    // starts on it.
    void guideFromTo(const CityWorld::Place& from, const CityWorld::Place& to, size_t& next) {
        deliver(from.point, from.point);
        drive({}, next, 3000, [] { return false; });
        auto destination = std::make_unique<AppLocation>(places, Location::kKindCoordinates);
        ASSERT_TRUE(CityWorld::toDegrees(to.point, destination->latitude, destination->longitude));
        routeSession.startNavigation(SharedRef<Location>(std::move(destination)));
        drive({}, next, 60000, [&] { return session.mainLoopState == MainLoop::kGuiding; });
        ASSERT_EQ(session.mainLoopState, MainLoop::kGuiding);
    }

    std::vector<std::pair<int32_t, Point>> routeRequests() const {
        std::vector<std::pair<int32_t, Point>> out;
        for (const std::string& line : server.requestLog()) {
            int32_t kind = -1;
            Point origin;
            if (routeLine(line, kind, origin)) {
                out.emplace_back(kind, origin);
            }
        }
        return out;
    }

    // The drive of the tests below; the driver waits waitMs where the route was recalculated
    // before following the new route.
    void leaveTheRouteAndFollowTheNewOne(uint32_t waitMs);

    NavServer server;
    int32_t port = -1;
    CityWorld world{kSeed};
    FakeCore core;
    test::PlainPlaces places;
    test::NoStoredPosition stored;
    NavSession session{core.services, places, stored};
    test::FakeNavigationSettings settings;
    SoundTable sounds{1, nullptr, 250, 28000};
    MainLoop loop{MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"), {}}};
    testing::TableConfigReader netConfig;
    RouteSession routeSession{
        RouteSession::Parts{core, session, settings, netConfig, places, sounds, 0}};
    std::unique_ptr<LoopbackClient> client;
    test::ScriptedSource* source = nullptr;
    Point here;
    int32_t course = 0;
};

void RerouteEndToEnd::leaveTheRouteAndFollowTheNewOne(uint32_t waitMs) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(client->openSession());
    core.manager = &client->manager();

    // From Laurel Street 5 to Market Avenue 61: three turns across town.
    const CityWorld::Place from = address("Laurel Street", 5);
    const CityWorld::Place to = address("Market Avenue", 61);
    std::vector<CityWorld::Piece> pieces;
    ASSERT_EQ(world.findRoute(from, to, pieces), CityWorld::kOk);
    std::vector<Point> line;
    for (const CityWorld::Piece& piece : pieces) {
        for (const Point& p : world.pieceShape(piece)) {
            if (line.empty() || p.x != line.back().x || p.y != line.back().y) {
                line.push_back(p);
            }
        }
    }

    // Up to the first turn on the route, then straight on.
    size_t next = 0;
    ASSERT_NO_FATAL_FAILURE(guideFromTo(from, to, next));
    ASSERT_EQ(server.routeTurns().size(), 1u);
    ASSERT_FALSE(server.routeTurns()[0].empty());
    // The first turn off a road that goes on straight: the vehicle stays on that road.
    std::vector<Point> toTurn;
    bool found = false;
    const std::vector<NavServer::Turn> turns = server.routeTurns()[0];
    for (const NavServer::Turn& turn : turns) {
        toTurn.clear();
        for (const Point& p : line) {
            toTurn.push_back(p);
            if (p.x == turn.x && p.y == turn.y) {
                break;
            }
        }
        ASSERT_GE(toTurn.size(), 2u);
        const Point last = toTurn.back();
        const Point before = toTurn[toTurn.size() - 2];
        const double length = metresBetween(last, before);
        const Point beyond{
            static_cast<int32_t>(std::lround(last.x + (last.x - before.x) * kStraightOnM / length)),
            static_cast<int32_t>(
                std::lround(last.y + (last.y - before.y) * kStraightOnM / length))};
        CityWorld::Place onRoad;
        if (world.findNearest(beyond, onRoad) == CityWorld::kOk &&
            metresBetween(onRoad.point, beyond) < 3.0) {
            toTurn.push_back(beyond);
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found) << "no turn of the route leaves a road that goes on";
    const Point last = toTurn[toTurn.size() - 2];
    const std::vector<Point> path = sampled(toTurn);
    next = 0;
    core.calls.clear();
    // Until the recalculation starts (its sound plays as it is asked for).
    const auto recalculations = [&] {
        return std::count(core.calls.begin(), core.calls.end(), "playSound(12)");
    };
    drive(path, next, kDriveLimitMs, [&] { return recalculations() > 0; });
    ASSERT_EQ(recalculations(), 1);
    const Point left = here;
    EXPECT_GT(metresBetween(left, last), 30.0) << "the vehicle had left the route";
    drive({}, next, waitMs, [] { return false; });

    // The driver follows the new route from there (turning round where it says so).
    CityWorld::Place restart;
    ASSERT_EQ(world.findNearest(left, restart), CityWorld::kOk);
    std::vector<CityWorld::Piece> newPieces;
    ASSERT_EQ(world.findRoute(restart, to, newPieces), CityWorld::kOk);
    std::vector<Point> newLine;
    for (const CityWorld::Piece& piece : newPieces) {
        for (const Point& p : world.pieceShape(piece)) {
            newLine.push_back(p);
        }
    }
    const std::vector<Point> onward = sampled(newLine);
    const size_t steps = std::min<size_t>(onward.size(), 60);
    next = 1;
    drive(std::vector<Point>(onward.begin(), onward.begin() + static_cast<long>(steps)), next,
          kDriveLimitMs, [&] { return next >= steps; });
    EXPECT_EQ(next, steps);

    // One recalculation reached the server, asked from where the vehicle left the route, with
    // its sound; guidance went on along the new route and asked for no other.
    const auto requests = routeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].first, 0);
    EXPECT_EQ(requests[1].first, 1);
    EXPECT_LT(metresBetween(requests[1].second, left), 50.0);
    EXPECT_EQ(recalculations(), 1);
    EXPECT_EQ(session.routeCounter, 2);
    EXPECT_EQ(session.mainLoopState, MainLoop::kGuiding);
    EXPECT_EQ(session.trackerStatus.status, TrackerStatus::Kind::kOnRoute);
}

// The user ends guidance (the route question answered Yes) and drives on away from the route:
// the main loop guides no more and asks for no route again.
TEST_F(RerouteEndToEnd, GuidanceEndedAsksForNoRouteAgain) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(client->openSession());
    core.manager = &client->manager();
    const CityWorld::Place from = address("Laurel Street", 5);
    const CityWorld::Place to = address("Market Avenue", 61);
    size_t next = 0;
    ASSERT_NO_FATAL_FAILURE(guideFromTo(from, to, next));

    RouteGuidanceControl& control = routeSession;
    control.stopGuidance(1, 1);
    core.calls.clear();
    const std::vector<Point> away = sampled({from.point, {from.point.x + 500, from.point.y + 500}});
    next = 0;
    drive(away, next, kDriveLimitMs, [&] { return next >= away.size(); });
    drive({}, next, 20000, [] { return false; });
    EXPECT_EQ(routeRequests().size(), 1u);
    EXPECT_EQ(std::count(core.calls.begin(), core.calls.end(), "playSound(12)"), 0);
    EXPECT_EQ(session.mainLoopState, MainLoop::kIdle);
}

TEST_F(RerouteEndToEnd, LeavingTheRouteAsksOnceForANewRouteFromThere) {
    leaveTheRouteAndFollowTheNewOne(0);
}

// Guidance on the new route starts while the vehicle stands where it left the old one, still
// facing away from the way the new route goes: no route is asked for again while it waits.
TEST_F(RerouteEndToEnd, WaitingWhereTheNewRouteStartsAsksForNoOther) {
    leaveTheRouteAndFollowTheNewOne(20000);
}

}  // namespace
}  // namespace kelvor
