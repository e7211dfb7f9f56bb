#include "guidance/RouteTracker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/GeoProjection.h"
#include "foundation/GpsFix.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "guidance/TrackerStatus.h"
#include "tests/guidance/allocations/AllocationCount.h"
#include "tools/replay/DriveFixes.h"
#include "tools/replay/ReplayServices.h"
#include "tools/replay/TrackRoute.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace kelvor {
namespace {

constexpr int32_t kOriginLatitude = 48000000;
constexpr int32_t kOriginLongitude = 11000000;

GeoProjection routeProjection() {
    GeoProjection projection;
    projection.setOrigin(kOriginLatitude, kOriginLongitude, kOriginLongitude);
    return projection;
}

// The route along the path, as the route writer lays it for the server's records.
bool loadRoute(const std::vector<TrackRoute::Point>& path, RouteData& route) {
    RouteRecordWriter::Route graph;
    if (TrackRoute::alongPoints(path, kOriginLatitude, kOriginLongitude, graph) !=
        TrackRoute::kOk) {
        return false;
    }
    RouteRecordWriter writer(graph);
    std::vector<std::vector<uint8_t>> blocks;
    if (writer.status() != RouteRecordWriter::kOk ||
        writer.dataBlocks(500, blocks) != RouteRecordWriter::kOk ||
        route.receiveRecord(RouteData::kHeaderRecord, writer.header()) != RouteData::kTaken) {
        return false;
    }
    for (const std::vector<uint8_t>& block : blocks) {
        if (route.receiveRecord(RouteData::kDataBlock, block) != RouteData::kTaken) {
            return false;
        }
    }
    return true;
}

// Once the tracker holds the legs around the vehicle, a fix matched on the route allocates
// nothing: the walks over the legs and the expansion keep their lists between fixes.
TEST(RouteTrackerAllocationTest, AFixOnTheRouteAllocatesNothing) {
    // A corner every kilometre, 100 m north and back, either as long straight pieces or as a
    // bend every 14 m (segments of many points).
    std::vector<TrackRoute::Point> corners;
    for (int32_t k = 0; k <= 6; ++k) {
        corners.push_back({1000 + k * 1000, 1000 + (k % 2) * 100});
    }
    std::vector<TrackRoute::Point> bends;
    for (int32_t x = 0; x <= 6000; x += 14) {
        const int32_t leg = x % 2000;
        bends.push_back({1000 + x, 1000 + (leg < 1000 ? leg : 2000 - leg) / 10});
    }
    const struct {
        const char* what;
        const std::vector<TrackRoute::Point>& path;
    } cases[] = {{"corners every kilometre", corners}, {"a bend every 14 m", bends}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReplayServices clock;
        RouteData route(clock);
        ASSERT_TRUE(loadRoute(c.path, route));
        const std::vector<GpsFix> fixes =
            DriveFixes::alongPath(c.path, routeProjection(), DriveFixes::Motion());
        ProjectionHelper projection;
        RouteTracker tracker(projection);
        tracker.setGraph(&route);
        tracker.start(GpsFix::kNoCoordinate, GpsFix::kNoCoordinate, 50, 100, 100, true);
        TrackerStatus status;
        // The first kilometre lets the tracker make the legs it keeps reusing.
        const size_t warmUp = 72;
        ASSERT_GT(fixes.size(), warmUp * 4);
        for (size_t i = 0; i < warmUp; ++i) {
            (void)tracker.onPosition(fixes[i], status);
        }
        std::vector<TrackerStatus::Kind> kinds;
        kinds.reserve(fixes.size());
        const int64_t before = test::allocationCount();
        for (size_t i = warmUp; i < fixes.size(); ++i) {
            kinds.push_back(tracker.onPosition(fixes[i], status));
        }
        const int64_t made = test::allocationCount() - before;
        for (size_t k = 0; k < kinds.size(); ++k) {
            ASSERT_EQ(kinds[k], TrackerStatus::kOnRoute) << warmUp + k;
        }
        EXPECT_EQ(made, 0) << "over " << kinds.size() << " fixes";
    }
}

}  // namespace
}  // namespace kelvor
