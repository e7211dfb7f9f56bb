// Area queries of a city route: a 40 x 40 street grid (3120 segments, 4 km across) with 2000
// points of interest, its tile quadtree built by the route writer. Measured: the map view's
// drawing query over a 600 m view, the tracker's 140 m query around a position, and the point
// query of the view.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "foundation/MapAreaQuery.h"
#include "guidance/RouteData.h"
#include "tools/replay/ReplayServices.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace {

using kelvor::MapAreaQuery;
using kelvor::RouteData;
using kelvor::RouteRecordWriter;

// Generates the street grid and points in memory, has the route writer encode them, and feeds the
// records to a RouteData as a received route would be. Each benchmark loads its own city before
// the timed loop, so only setting up the query and running it is measured. The three benchmarks
// share runQuery and differ in kind, level, view size and whether they ask for points or segments.
constexpr int32_t kGrid = 40;
constexpr int32_t kStep = 100;
constexpr int32_t kBase = 100000;

// The clock is declared before the route because the route is constructed from it and must be
// destroyed first.
struct Loaded {
    kelvor::ReplayServices clock;  // the routes need only a time of day
    RouteData route{clock};
    bool ok = false;
};

// Never returns null: on a failure the partly loaded city comes back with ok still false, and the
// caller must check it.
std::unique_ptr<Loaded> loadCity() {
    RouteRecordWriter::Route graph;
    int32_t id = 1;
    for (int32_t j = 0; j < kGrid; ++j) {
        for (int32_t i = 0; i < kGrid; ++i) {
            const int32_t x = kBase + i * kStep;
            const int32_t y = kBase + j * kStep;
            // Direction 0 runs to the next crossing in x, direction 1 to the next in y. The last
            // column and row have no such neighbour, which leaves 2 * 39 * 40 = 3120 segments.
            for (int32_t d = 0; d < 2; ++d) {
                if ((d == 0 && i + 1 == kGrid) || (d == 1 && j + 1 == kGrid)) {
                    continue;
                }
                RouteRecordWriter::Segment s;
                s.id = id++;
                s.roadClass = s.id % 8;
                // The middle point lies 2 off the straight line, so each street has a bend: the
                // first runs (100000, 100000), (100050, 100002), (100100, 100000).
                s.points = d == 0 ? std::vector<RouteRecordWriter::Point>{{x, y},
                                                                          {x + 50, y + 2},
                                                                          {x + kStep, y}}
                                  : std::vector<RouteRecordWriter::Point>{
                                        {x, y}, {x + 2, y + 50}, {x, y + kStep}};
                s.forward.flagD = s.id % 3 == 0;
                graph.segments.push_back(std::move(s));
            }
        }
    }
    // A fixed seed gives the same points in each run, so results can be compared. The unsigned
    // arithmetic wraps by design, and the shift drops the low bits, which repeat soonest in such a
    // generator. The first px is (1103527590 >> 8) % 3900 = 1154.
    uint32_t seed = 1;
    for (int32_t k = 0; k < 2000; ++k) {
        seed = seed * 1103515245u + 12345u;
        const auto px = static_cast<int32_t>((seed >> 8) % ((kGrid - 1) * kStep));
        seed = seed * 1103515245u + 12345u;
        const auto py = static_cast<int32_t>((seed >> 8) % ((kGrid - 1) * kStep));
        graph.tilePoints.push_back({kBase + px, kBase + py});
    }
    graph.tileLevels = 8;
    graph.idsPerTile = 24;
    auto loaded = std::make_unique<Loaded>();
    RouteRecordWriter writer(graph);
    std::vector<std::vector<uint8_t>> blocks;
    // The conditions run in order and stop at the first failure, so the header is handed over only
    // once the blocks exist. The data blocks and then the point table follow it.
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
    loaded->ok = loaded->route.receiveRecord(RouteData::kPointTable, writer.pointTable()) ==
                 RouteData::kTaken;
    return loaded;
}

// The size must stay below 3900, the grid's extent, since the view's position is taken modulo 3900
// - size.
void runQuery(benchmark::State& state, int32_t kind, int32_t level, int32_t size, bool points) {
    const std::unique_ptr<Loaded> city = loadCity();
    if (!city->ok) {
        state.SkipWithError("the city route did not load");
        return;
    }
    const std::unique_ptr<MapAreaQuery> query = city->route.createAreaQuery();
    int32_t step = 0;
    int64_t found = 0;
    for (auto _ : state) {
        // A view moving across the city.
        const int32_t left = kBase + (step * 37) % ((kGrid - 1) * kStep - size);
        // With size 600 the offsets stay within 0 to 3299, so the view never leaves the grid. At
        // step 100, left is 3700 % 3300 = 400 and top 5300 % 3300 = 2000.
        const int32_t top = kBase + (step * 53) % ((kGrid - 1) * kStep - size);
        ++step;
        query->setRect(left, top, left + size, top + size);
        query->setKind(kind, level);
        found +=
            points ? city->route.queryPoints(query.get()) : city->route.querySegments(query.get());
        benchmark::DoNotOptimize(found);
    }
    // step has counted the iterations, so this is the mean number of results per query: a change
    // in it means the work changed, not just the speed.
    state.counters["results/query"] =
        benchmark::Counter(static_cast<double>(found) / static_cast<double>(step));
}

void BM_ViewSegments(benchmark::State& state) { runQuery(state, 2, 1, 600, false); }
void BM_TrackerSegments(benchmark::State& state) { runQuery(state, 1, 0, 140, false); }
// 2000 points spread evenly over 3900 x 3900 would put about 47 in a 600 x 600 view.
void BM_ViewPoints(benchmark::State& state) { runQuery(state, 11, 0, 600, true); }

}  // namespace

BENCHMARK(BM_ViewSegments);
BENCHMARK(BM_TrackerSegments);
BENCHMARK(BM_ViewPoints);
