// Routes of the stand-in server's city driven through the client's tracker, as a user would
// drive them: along the route and against it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/GeoProjection.h"
#include "foundation/GpsFix.h"
#include "guidance/TrackerStatus.h"
#include "tools/navserver/CityRoute.h"
#include "tools/navserver/CityWorld.h"
#include "tools/replay/DriveFixes.h"
#include "tools/replay/DriveReplay.h"
#include "tools/replay/TrackerObserver.h"

namespace kelvor {
namespace {

constexpr uint32_t kSeed = 7;

// A route of the city between two addresses, and its path in driving order.
struct CityDrive {
    RouteRecordWriter::Route route;
    std::vector<RouteRecordWriter::Point> path;
};

CityDrive cityDrive(const CityWorld& world, const CityWorld::Place& from,
                    const CityWorld::Place& to) {
    CityDrive drive;
    std::vector<CityWorld::Piece> pieces;
    EXPECT_EQ(world.findRoute(from, to, pieces), CityWorld::kOk);
    EXPECT_EQ(CityRoute::build(world, pieces, drive.route), CityRoute::kOk);
    for (const CityWorld::Piece& piece : pieces) {
        for (const CityWorld::Point& p : world.pieceShape(piece)) {
            if (drive.path.empty() || drive.path.back().x != p.x || drive.path.back().y != p.y) {
                drive.path.push_back({p.x, p.y});
            }
        }
    }
    return drive;
}

CityDrive cityDrive(const CityWorld& world, const std::string& fromStreet, int32_t fromNumber,
                    const std::string& toStreet, int32_t toNumber) {
    CityWorld::Place from;
    CityWorld::Place to;
    EXPECT_EQ(world.findAddress(fromStreet, fromNumber, from), CityWorld::kOk);
    EXPECT_EQ(world.findAddress(toStreet, toNumber, to), CityWorld::kOk);
    return cityDrive(world, from, to);
}

std::vector<GpsFix> fixesAlong(const std::vector<RouteRecordWriter::Point>& path) {
    GeoProjection projection;
    projection.setOrigin(CityWorld::kOriginLatitude, CityWorld::kOriginLongitude,
                         CityWorld::kOriginLongitude);
    return DriveFixes::alongPath(path, projection, DriveFixes::Motion());
}

// Each fix's tracker verdict.
std::vector<TrackerStatus> trackerVerdicts(const RouteRecordWriter::Route& route,
                                           const std::vector<GpsFix>& fixes) {
    DriveReplay replay;
    EXPECT_TRUE(replay.loadRoute(route).loaded());
    TrackerObserver tracker;
    tracker.startOn(replay.session(), TrackerObserver::Radii());
    replay.setObserver(&tracker);
    std::vector<TrackerStatus> seen;
    for (const GpsFix& fix : fixes) {
        replay.step(fix);
        seen.push_back(replay.session().trackerStatus);
    }
    return seen;
}

// Along the route the remaining distance falls; driven backwards the route is never matched
// after the first fixes, and the remaining distance never rises while a fix is on the route.
TEST(CityDriveTest, WrongWayOnAServerRouteIsNotOnTheRoute) {
    const CityWorld world(kSeed);
    const CityDrive drive =
        cityDrive(world, world.streets()[0].name, 5, world.streets()[15].name, 130);
    ASSERT_GT(drive.path.size(), 10u);

    const std::vector<GpsFix> forward = fixesAlong(drive.path);
    const std::vector<TrackerStatus> ahead = trackerVerdicts(drive.route, forward);
    int32_t onRoute = 0;
    for (size_t i = 3; i < ahead.size(); ++i) {
        onRoute += ahead[i].status == TrackerStatus::kOnRoute;
    }
    EXPECT_GE(onRoute * 10, static_cast<int32_t>(ahead.size() - 3) * 9);

    const std::vector<RouteRecordWriter::Point> back(drive.path.rbegin(), drive.path.rend());
    const std::vector<TrackerStatus> reversed = trackerVerdicts(drive.route, fixesAlong(back));
    ASSERT_GT(reversed.size(), 100u);
    int32_t lastRemaining = -1;
    for (size_t i = 0; i < reversed.size(); ++i) {
        const TrackerStatus& s = reversed[i];
        if (i >= 3) {
            EXPECT_NE(s.status, TrackerStatus::kOnRoute) << i;
        }
        if (s.status == TrackerStatus::kOnRoute) {
            // GPS noise aside, the way left does not grow while on the route.
            EXPECT_LE(s.remainingDistance,
                      lastRemaining < 0 ? s.remainingDistance : lastRemaining + 10)
                << i;
            lastRemaining = s.remainingDistance;
        }
    }
}

// The server marks a route only where the world has an event: a drive through town passes
// none; one over the motorway passes the roadworks once, where they lie along the route.
TEST(CityDriveTest, MarksOnlyWhereTheWorldHasAnEvent) {
    const CityWorld world(kSeed);
    ASSERT_EQ(world.events().size(), 1u);
    const CityDrive town =
        cityDrive(world, world.streets()[0].name, 5, world.streets()[15].name, 130);
    EXPECT_TRUE(town.route.marks.empty());

    CityWorld::Point northEnd;
    for (const CityWorld::Street& street : world.streets()) {
        if (street.number == "M12") {
            northEnd = world.edges()[static_cast<size_t>(street.edges.back())].shape.back();
        }
    }
    CityWorld::Place from;
    CityWorld::Place to;
    ASSERT_EQ(world.findAddress(world.streets()[0].name, 5, from), CityWorld::kOk);
    ASSERT_EQ(world.findNearest(northEnd, to), CityWorld::kOk);
    const CityDrive motorway = cityDrive(world, from, to);
    ASSERT_EQ(motorway.route.marks.size(), 1u);
    // Where the roadworks are, measured along the drive, is where the mark puts them.
    const CityWorld::Event& event = world.events().front();
    const CityWorld::Point at = world.pointAlong(event.edge, event.along);
    double along = 0;
    double atEvent = -1;
    for (size_t i = 1; i < motorway.path.size() && atEvent < 0; ++i) {
        const auto& q = motorway.path[i - 1];
        const auto& p = motorway.path[i];
        const double piece = std::hypot(p.x - q.x, p.y - q.y);
        const double toEvent = std::hypot(at.x - q.x, at.y - q.y);
        if (toEvent + std::hypot(p.x - at.x, p.y - at.y) <= piece + 1) {
            atEvent = along + toEvent;
        }
        along += piece;
    }
    ASSERT_GE(atEvent, 0);
    const int32_t total = motorway.route.segments.front().forward.remainingDistance;
    EXPECT_NEAR(total - motorway.route.marks[0].distance, atEvent, 5);
}

}  // namespace
}  // namespace kelvor
