// The route tracker's cost per fix: fixes at 50 km/h through onPosition on generated routes of
// 5, 50 and 500 km (a zigzag road cut into segments, with its tile quadtree), driven along the
// route and 300 m beside it. The cost should not depend on the route's length, and a fix should
// allocate nothing. Peak memory of the process is reported as a counter (kilobytes), and the
// allocations per fix as another (operator new is counted below).
//
// BM_TrackerReacquire: fixes that match nothing until the tracker finds the route again, on
// routes of 51, 508 and 5072 segments of about 100 m. BM_TrackerLongNarrow: a drive along the
// whole of a 500 km route as the route writer lays it; counters matchedPercent and allocsPerFix.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "foundation/GeoProjection.h"
#include "foundation/GpsFix.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "guidance/RouteTracker.h"
#include "guidance/TrackerStatus.h"
#include "tools/replay/DriveFixes.h"
#include "tools/replay/ReplayServices.h"
#include "tools/replay/TrackRoute.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace {

std::atomic<int64_t> allocations{0};

// Every allocation of the program, counted: the tracker's benchmarks report how many a fix makes.
// The heap calls stay out of line, so that the compiler does not pair an inlined new with free.
[[gnu::noinline]] void* countedAllocate(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void release(void* p) { std::free(p); }

}  // namespace

void* operator new(size_t size) {
    if (void* p = countedAllocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }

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
    kelvor::ReplayServices clock;  // the routes need only a time of day
    RouteData route{clock};
    std::vector<TrackRoute::Point> path;
    bool ok = false;
};

// The route along the loaded path, as the route writer lays it.
std::unique_ptr<Loaded> loadPath(std::unique_ptr<Loaded> loaded) {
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

std::unique_ptr<Loaded> loadRoute(int32_t kilometres) {
    auto loaded = std::make_unique<Loaded>();
    // A corner every kilometre, 100 m north and back.
    for (int32_t k = 0; k <= kilometres; ++k) {
        loaded->path.push_back({kBase + k * 1000, kBase + (k % 2) * 100});
    }
    return loadPath(std::move(loaded));
}

// A road of the given number of segments, each seven 14 m pieces (98 m), east with a corner
// every kilometre 100 m north and back, like loadRoute's.
std::unique_ptr<Loaded> loadSegments(int32_t segments) {
    auto loaded = std::make_unique<Loaded>();
    for (int32_t i = 0; i <= segments * 7; ++i) {
        const int32_t x = i * 14;
        const int32_t leg = x % 2000;
        loaded->path.push_back({kBase + x, kBase + (leg < 1000 ? leg : 2000 - leg) / 10});
    }
    return loadPath(std::move(loaded));
}

kelvor::GeoProjection routeProjection() {
    kelvor::GeoProjection projection;
    projection.setOrigin(kOriginLatitude, kOriginLongitude, kOriginLongitude);
    return projection;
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
    const int64_t allocatedBefore = allocations.load();
    for (auto _ : state) {
        GpsFix fix = fixes[i];
        fix.timeOfDay = timeOfDay;
        timeOfDay = (timeOfDay + 1000) % (24 * 3600 * 1000);
        i = (i + 1) % fixes.size();
        matched += tracker.onPosition(fix, status) == kelvor::TrackerStatus::kOnRoute ? 1 : 0;
    }
    state.counters["allocsPerFix"] =
        benchmark::Counter(static_cast<double>(allocations.load() - allocatedBefore),
                           benchmark::Counter::kAvgIterations);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["onRoute"] =
        benchmark::Counter(static_cast<double>(matched), benchmark::Counter::kAvgIterations);
    state.counters["peakKB"] = static_cast<double>(usage.ru_maxrss);
}

void BM_TrackerOnRoute(benchmark::State& state) { runTracker(state, true); }
void BM_TrackerOffRoute(benchmark::State& state) { runTracker(state, false); }

// One iteration is a round of four fixes around the middle of the route: 2 km beside it (a
// jump off the route: nothing matches), back on it, 2 km further along it (a jump along the
// route: nothing of the last match reaches it), and on from there.
void BM_TrackerReacquire(benchmark::State& state) {
    const auto segments = static_cast<int32_t>(state.range(0));
    const std::unique_ptr<Loaded> loaded = loadSegments(segments);
    if (!loaded->ok) {
        state.SkipWithError("the route did not load");
        return;
    }
    const size_t middle = loaded->path.size() / 2;
    const TrackRoute::Point m = loaded->path[middle];
    const TrackRoute::Point ahead = loaded->path[std::min(middle + 143, loaded->path.size() - 1)];
    const TrackRoute::Point round[] = {{m.x, m.y + 2000}, m, ahead, {ahead.x + 14, ahead.y}};
    std::vector<GpsFix> fixes;
    for (const TrackRoute::Point& p : round) {
        const TrackRoute::Point piece[] = {p, {p.x + 14, p.y}};
        fixes.push_back(DriveFixes::alongPath(piece, routeProjection(), DriveFixes::Motion())[0]);
    }
    kelvor::ProjectionHelper helper;
    kelvor::RouteTracker tracker(helper);
    tracker.setGraph(&loaded->route);
    tracker.start(GpsFix::kNoCoordinate, GpsFix::kNoCoordinate, 50, 100, 100, true);
    kelvor::TrackerStatus status;
    int32_t timeOfDay = fixes.front().timeOfDay;
    int64_t matched = 0;
    for (auto _ : state) {
        for (GpsFix fix : fixes) {
            fix.timeOfDay = timeOfDay;
            timeOfDay = (timeOfDay + 1000) % (24 * 3600 * 1000);
            matched += tracker.onPosition(fix, status) == kelvor::TrackerStatus::kOnRoute ? 1 : 0;
        }
    }
    state.counters["onRoute"] =
        benchmark::Counter(static_cast<double>(matched) / 4, benchmark::Counter::kAvgIterations);
}

// A drive at 100 km/h along the whole of a 500 km road of 5100 segments, a fix a second.
void BM_TrackerLongNarrow(benchmark::State& state) {
    const std::unique_ptr<Loaded> loaded = loadSegments(5100);
    if (!loaded->ok) {
        state.SkipWithError("the route did not load");
        return;
    }
    DriveFixes::Motion motion;
    motion.speed = 278;
    const std::vector<GpsFix> fixes =
        DriveFixes::alongPath(loaded->path, routeProjection(), motion);
    kelvor::ProjectionHelper helper;
    kelvor::RouteTracker tracker(helper);
    tracker.setGraph(&loaded->route);
    tracker.start(GpsFix::kNoCoordinate, GpsFix::kNoCoordinate, 50, 100, 100, true);
    kelvor::TrackerStatus status;
    size_t i = 0;
    int32_t timeOfDay = fixes.front().timeOfDay;
    auto next = [&]() {
        GpsFix fix = fixes[i];
        fix.timeOfDay = timeOfDay;
        timeOfDay = (timeOfDay + 1000) % (24 * 3600 * 1000);
        i = (i + 1) % fixes.size();
        return tracker.onPosition(fix, status) == kelvor::TrackerStatus::kOnRoute;
    };
    // The share of matched fixes over one whole drive; then the cost per fix, drive after drive.
    size_t matched = 0;
    for (size_t k = 0; k < fixes.size(); ++k) {
        matched += next() ? 1 : 0;
    }
    const int64_t allocatedBefore = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(next());
    }
    state.counters["allocsPerFix"] =
        benchmark::Counter(static_cast<double>(allocations.load() - allocatedBefore),
                           benchmark::Counter::kAvgIterations);
    state.counters["matchedPercent"] =
        100.0 * static_cast<double>(matched) / static_cast<double>(fixes.size());
}

}  // namespace

BENCHMARK(BM_TrackerOnRoute)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackerOffRoute)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackerReacquire)->Arg(51)->Arg(508)->Arg(5072)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackerLongNarrow)->Unit(benchmark::kMicrosecond);
