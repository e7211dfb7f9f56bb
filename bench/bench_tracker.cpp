// The route tracker's cost per fix: fixes at 50 km/h through onPosition on generated routes of
// 5, 50 and 500 km (a zigzag road cut into segments, with its tile quadtree), driven along the
// route and 300 m beside it. The cost should not depend on the route's length. Peak memory of
// the process is reported as a counter (kilobytes).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <vector>

#include "foundation/GeoProjection.h"
#include "foundation/GpsFix.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "guidance/RouteTracker.h"
#include "guidance/TrackerStatus.h"
#include "platform/posix/PosixSysServices.h"
#include "tools/replay/DriveFixes.h"
#include "tools/replay/TrackRoute.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace {

using kelvor::DriveFixes;
using kelvor::GpsFix;
using kelvor::RouteData;
using kelvor::RouteRecordWriter;
using kelvor::TrackRoute;

constexpr int32_t kOriginLatitude = 48000000;
constexpr int32_t kOriginLongitude = 11000000;
constexpr int32_t kBase = 1000;
// The stretch that is driven, in the middle of the route.
constexpr int32_t kStretch = 5000;

struct Loaded {
    kelvor::PosixSysServices services{"/tmp"};
    RouteData route{services};
    std::vector<TrackRoute::Point> path;
    bool ok = false;
};

std::unique_ptr<Loaded> loadRoute(int32_t kilometres) {
    auto loaded = std::make_unique<Loaded>();
    // A corner every kilometre, 100 m north and back.
    for (int32_t k = 0; k <= kilometres; ++k) {
        loaded->path.push_back({kBase + k * 1000, kBase + (k % 2) * 100});
    }
    RouteRecordWriter::Route graph;
    if (TrackRoute::alongPoints(loaded->path, kOriginLatitude, kOriginLongitude, graph) !=
        TrackRoute::kOk) {
        return loaded;
    }
    RouteRecordWriter writer(graph);
    std::vector<std::vector<uint8_t>> blocks;
    if (writer.status() != RouteRecordWriter::kOk ||
        writer.dataBlocks(500, blocks) != RouteRecordWriter::kOk ||
        loaded->route.receiveRecord(RouteData::kHeaderRecord, writer.header()) !=
            RouteData::kTaken) {
        return loaded;
    }
    for (const std::vector<uint8_t>& block : blocks) {
        if (loaded->route.receiveRecord(RouteData::kDataBlock, block) != RouteData::kTaken) {
            return loaded;
        }
    }
    loaded->ok = true;
    return loaded;
}

void runTracker(benchmark::State& state, bool onRoute) {
    const auto kilometres = static_cast<int32_t>(state.range(0));
    const std::unique_ptr<Loaded> loaded = loadRoute(kilometres);
    if (!loaded->ok) {
        state.SkipWithError("the route did not load");
        return;
    }
    // The middle stretch of the route, or the same 300 m north of it.
    const int32_t from = std::max(0, kilometres / 2 - kStretch / 2000);
    const int32_t shift = onRoute ? 0 : 300;
    std::vector<TrackRoute::Point> stretch;
    for (int32_t k = from; k <= std::min(kilometres, from + kStretch / 1000); ++k) {
        const TrackRoute::Point p = loaded->path[static_cast<size_t>(k)];
        stretch.push_back({p.x, p.y + shift});
    }
    kelvor::GeoProjection projection;
    projection.setOrigin(kOriginLatitude, kOriginLongitude, kOriginLongitude);
    const std::vector<GpsFix> fixes =
        DriveFixes::alongPath(stretch, projection, DriveFixes::Motion());

    kelvor::ProjectionHelper helper;
    kelvor::RouteTracker tracker(helper);
    tracker.setGraph(&loaded->route);
    tracker.start(GpsFix::kNoCoordinate, GpsFix::kNoCoordinate, 50, 100, 100, true);
    kelvor::TrackerStatus status;
    size_t i = 0;
    int32_t timeOfDay = fixes.front().timeOfDay;
    int64_t matched = 0;
    for (auto _ : state) {
        GpsFix fix = fixes[i];
        fix.timeOfDay = timeOfDay;
        timeOfDay = (timeOfDay + 1000) % (24 * 3600 * 1000);
        i = (i + 1) % fixes.size();
        matched += tracker.onPosition(fix, status) == kelvor::TrackerStatus::kOnRoute ? 1 : 0;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["onRoute"] =
        benchmark::Counter(static_cast<double>(matched), benchmark::Counter::kAvgIterations);
    state.counters["peakKB"] = static_cast<double>(usage.ru_maxrss);
}

void BM_TrackerOnRoute(benchmark::State& state) { runTracker(state, true); }
void BM_TrackerOffRoute(benchmark::State& state) { runTracker(state, false); }

}  // namespace

BENCHMARK(BM_TrackerOnRoute)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackerOffRoute)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
