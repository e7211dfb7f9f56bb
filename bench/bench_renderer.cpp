// The maneuver picture's cost: one whole picture (all phases) of each test junction at the map
// area of a 240 x 320 guidance screen (240 x 200), and one move of the position marker over a
// finished picture (restore, save, one triangle). The renderer's task is run directly, phase
// after phase, without the scheduler.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "navigation/render/ManeuverRenderer.h"
#include "navigation/render/Renderer.h"
#include "navigation/render/Surface565.h"
#include "tests/navigation/RendererFixtures.h"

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

}  // namespace
