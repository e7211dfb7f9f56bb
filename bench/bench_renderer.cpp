// The maneuver picture's cost: one whole picture (all phases) of each test junction at the map
// area of a 240 x 320 guidance screen (240 x 200), and one move of the position marker over a
// finished picture (restore, save, one triangle). The renderer's task is run directly, phase
// after phase, without the scheduler.
//
// The map view's cost: one whole map frame (all phases) of the generated 50 km route at the same
// map area, 2D and 3D, at a quarter, half and three quarters of the way: us per frame, and the
// share of each phase (0: view and query, 2: the map, 3: the marker) as counters.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

#include "guidance/Polyline.h"
#include "guidance/SegmentShape.h"
#include "guidance/TrackerStatus.h"
#include "navigation/render/ManeuverRenderer.h"
#include "navigation/render/MapRenderer.h"
#include "navigation/render/Renderer.h"
#include "navigation/render/Surface565.h"
#include "tests/navigation/render/MapFixtures.h"
#include "tests/navigation/render/RendererFixtures.h"

namespace {

using namespace kelvor;

constexpr int32_t kW = 240;
constexpr int32_t kH = 200;

test::Graph junctionOf(int64_t index) {
    switch (index) {
        case 0:
            return test::tJunctionTurningRight();
        case 1:
            return test::fourExitRoundabout();
        default:
            return test::motorwayFork();
    }
}

struct Rig {
    explicit Rig(int64_t index) : route(services.sys) {
        ok = route.load(junctionOf(index));
        renderer.requestRender(&route.route, &route.projection, &route.history);
        renderer.showManeuver(kW, kH);
        renderer.setManeuvers(&route.picture);
    }
    void drawPicture() {
        renderer.renderManeuver();
        while (renderer.run() != -1) {
        }
    }

    test::TestRendererServices services;
    test::PictureRoute route;
    Renderer renderer{services};
    bool ok = false;
};

void BM_ManeuverPicture(benchmark::State& state) {
    Rig rig(state.range(0));
    if (!rig.ok) {
        state.SkipWithError("no picture");
        return;
    }
    for (auto _ : state) {
        rig.drawPicture();
        benchmark::DoNotOptimize(rig.renderer.surface()->pixels());
    }
    static const char* const kNames[] = {"T-junction", "roundabout", "motorway fork"};
    state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_ManeuverPicture)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_MoveMarker(benchmark::State& state) {
    Rig rig(0);
    if (!rig.ok) {
        state.SkipWithError("no picture");
        return;
    }
    rig.drawPicture();
    auto& view = static_cast<ManeuverRenderer&>(*rig.renderer.view());
    const test::Point c = test::kJunctionCentre;
    int32_t step = 0;
    for (auto _ : state) {
        // Back and forth along the approach, so that every move restores and saves.
        const int32_t y = c.y - 60 + (step & 1) * 30;
        view.moveMarker(c.x, y, (step * 7) % 360);
        ++step;
    }
}
BENCHMARK(BM_MoveMarker)->Unit(benchmark::kMicrosecond);

void BM_MapFrame(benchmark::State& state) {
    const int32_t mode = static_cast<int32_t>(state.range(0));
    const int64_t quarter = state.range(1);
    test::TestRendererServices services;
    RouteData route(services.sys);
    const test::ManeuverRoute r = test::longRoute();
    if (test::load(route, r.graph, 64) != RouteData::kTaken) {
        state.SkipWithError("route did not load");
        return;
    }
    // The vehicle halfway along the route segment a quarter, a half or three quarters along.
    const size_t k = r.routeIds.size() * static_cast<size_t>(quarter) / 4;
    const int32_t id = r.routeIds[k];
    SegmentShape shape;
    if (route.fillShape(id, shape) != RouteData::kFound || shape.pointCount < 2) {
        state.SkipWithError("no shape");
        return;
    }
    const int32_t offset = r.lengths[k] / 2;
    Polyline::Point p;
    (void)Polyline::pointAtDistance(p, &shape, true, offset);
    const int32_t dx = shape.xs[1] - shape.xs[0];
    const int32_t dy = shape.ys[1] - shape.ys[0];
    TrackerStatus status;
    status.segmentId = id;
    status.distanceIn = offset;
    status.x = p.x;
    status.y = p.y;
    status.heading = dx > 0 ? 90 : (dx < 0 ? 270 : (dy >= 0 ? 0 : 180));
    Renderer renderer(services);
    renderer.requestRender(&route, nullptr, nullptr);
    renderer.setViewMode(mode);
    renderer.showMap(kW, kH, 0);
    renderer.renderMap(&status, 0);
    while (renderer.run() != -1) {
    }
    std::array<double, 4> phases{};
    for (auto _ : state) {
        renderer.renderMap(nullptr, 0);
        auto& view = static_cast<MapRenderer&>(*renderer.view());
        for (;;) {
            const auto phase = static_cast<size_t>(std::min(view.phase(), 3));
            const auto began = std::chrono::steady_clock::now();
            const int32_t next = renderer.run();
            phases[phase] +=
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began)
                    .count();
            if (next == -1) {
                break;
            }
        }
        benchmark::DoNotOptimize(renderer.surface()->pixels());
    }
    const char* names[] = {"phase0_us", "phase1_us", "phase2_us", "phase3_us"};
    for (size_t i = 0; i < phases.size(); ++i) {
        if (i != 1) {
            state.counters[names[i]] = benchmark::Counter(
                phases[i] / static_cast<double>(state.iterations()), benchmark::Counter::kDefaults);
        }
    }
    state.SetLabel(mode != 0 ? "3D" : "2D");
}
BENCHMARK(BM_MapFrame)->ArgsProduct({{0, 1}, {1, 2, 3}})->Unit(benchmark::kMicrosecond);

}  // namespace
