// The guidance engine on a 50 km route of 31 turns between streets and major roads: one
// computation of the maneuver list (chain, labels, announcement points, prompt clips, picture)
// per position, at positions every 50 m along the route.
//
// BM_GuidanceStraight: the same computation at positions 1, 5 or 50 km before the next
// maneuver, on a straight road that then turns, as a drive along it makes them; its cost should
// not depend on that distance. BM_GuidanceStraightFirstFix: the first computation on that
// stretch, which walks all the way to the turn.
//
// BM_GuidanceWorstFix/R/S: a drive on a route of R km made of straight stretches of S km between
// turns, from its start to 500 m past its first turn at a fix every 14 m (50 km/h), 30 times over
// with a fresh engine, so that the route's first fix and the first fix after a turn are timed
// like every other. Counters: worstFixUs, the largest over the drive's fixes of each fix's least
// time over the 30 passes, and worstFixM, where along the drive (metres) that fix lies.
// Under callgrind (bench/guidance_fixes.sh) the drive is made once, and the instructions of the
// route's first fix, of the first fix after the turn and of all the other fixes are collected
// apart, each in a dump of its own.

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#include <memory>
#include <vector>

#include "foundation/String.h"
#include "foundation/TextSource.h"
#include "guidance/GuidanceContext.h"
#include "guidance/GuidanceEngine.h"
#include "guidance/ManeuverList.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "guidance/SoundTable.h"
#include "tests/guidance/ManeuverRoute.h"
#include "tools/replay/ReplayServices.h"

namespace {

using namespace kelvor;

class Texts : public TextSource {
public:
    String getText(int32_t id) const override {
        return id == 591 ? String("Route <target>") : String("text");
    }
};

class Context : public GuidanceContext {
public:
    const TextSource& texts() const override { return texts_; }
    const SoundTable& soundTable() const override { return sounds_; }
    int32_t poolParameter() const override { return 0x40000000; }
    bool eventWarningsEnabled() const override { return true; }

private:
    Texts texts_;
    SoundTable sounds_{1, nullptr, 250, 28000};
};

std::vector<test::Leg> fiftyKilometres() {
    const char* names[] = {"Oak Street", "RT 9", "A1", "HWY 101", "Elm Street", "95"};
    const int32_t classes[] = {4, 3, 1, 3, 4, 1};
    const int32_t kinds[] = {0, 1, 1, 1, 0, 1};
    std::vector<test::Leg> legs;
    int32_t total = 0;
    for (int32_t i = 0; total < 50000; ++i) {
        test::Leg leg;
        leg.turn = i == 0 ? 0 : (i % 2 == 1 ? 90 : -90);
        leg.length = 800 + (i % 5) * 400;
        leg.roadClass = classes[i % 6];
        leg.name = names[i % 6];
        leg.nameKind = kinds[i % 6];
        leg.recordedName = i % 2 == 0;
        legs.push_back(leg);
        total += leg.length;
    }
    return legs;
}

void BM_ComputePerPosition(benchmark::State& state) {
    const test::ManeuverRoute r = test::maneuverRoute(fiftyKilometres());
    ReplayServices clock;  // the routes need only a time of day
    RouteData route(clock);
    if (test::load(route, r.graph, 64) != RouteData::kTaken) {
        state.SkipWithError("route did not load");
        return;
    }
    Context context;
    ProjectionHelper projection;
    GuidanceEngine engine(context, projection, String("enus"));
    engine.setRouteData(&route);
    std::vector<RoutePiece> positions;
    for (size_t k = 0; k < r.routeIds.size(); ++k) {
        for (int32_t offset = 0; offset < r.lengths[k]; offset += 50) {
            positions.push_back({RoutePiece::kOnSegment, r.routeIds[k], offset});
        }
    }
    ManeuverList previous;
    previous.reset();
    ManeuverList result;
    size_t next = 0;
    for (auto _ : state) {
        result.reset();
        const int32_t status = engine.compute(positions[next], previous, result, true, true,
                                              GuidanceEngine::kAllEntries);
        benchmark::DoNotOptimize(status);
        next = next + 1 == positions.size() ? 0 : next + 1;
    }
    state.counters["positions"] = static_cast<double>(positions.size());
}
BENCHMARK(BM_ComputePerPosition)->Unit(benchmark::kMicrosecond);

// A drive comes onto the stretch once, and its first fix there walks the whole way to the turn;
// every later fix moves the start of that walk on. So the positions are driven forward, and the
// jump back from the last to the first, which no drive makes, is left out of the timing: its
// fresh walk is what BM_GuidanceStraightFirstFix measures.
void straightRoute(benchmark::State& state, bool reuse) {
    const auto kilometres = static_cast<int32_t>(state.range(0));
    std::vector<test::Leg> legs(3);
    legs[0].length = kilometres * 1000 + 500;
    legs[0].name = "A1";
    legs[0].roadClass = 1;
    legs[1].turn = 90;
    legs[1].length = 2000;
    legs[1].name = "Oak Street";
    legs[2].turn = -90;
    legs[2].length = 2000;
    const test::ManeuverRoute r = test::maneuverRoute(legs);
    ReplayServices clock;  // the routes need only a time of day
    RouteData route(clock);
    if (test::load(route, r.graph, 64) != RouteData::kTaken) {
        state.SkipWithError("route did not load");
        return;
    }
    Context context;
    ProjectionHelper projection;
    GuidanceEngine engine(context, projection, String("enus"));
    engine.setRouteData(&route);
    engine.setWalkReuse(reuse);
    // Positions every 10 m over the first 500 m, where the turn is the distance ahead.
    std::vector<RoutePiece> positions;
    int32_t start = 0;
    for (size_t k = 0; k < r.routeIds.size() && start < 500; ++k) {
        for (int32_t offset = 0; offset < r.lengths[k] && start + offset < 500; offset += 10) {
            positions.push_back({RoutePiece::kOnSegment, r.routeIds[k], offset});
        }
        start += r.lengths[k];
    }
    ManeuverList previous;
    previous.reset();
    ManeuverList result;
    const auto computeAt = [&](size_t at) {
        result.reset();
        const int32_t status = engine.compute(positions[at], previous, result, true, true,
                                              GuidanceEngine::kAllEntries);
        benchmark::DoNotOptimize(status);
    };
    size_t next = 0;
    for (auto _ : state) {
        if (reuse && next == 0) {
            state.PauseTiming();
            computeAt(next++);
            state.ResumeTiming();
        }
        computeAt(next);
        next = next + 1 == positions.size() ? 0 : next + 1;
    }
}

void BM_GuidanceStraight(benchmark::State& state) { straightRoute(state, true); }
BENCHMARK(BM_GuidanceStraight)->Arg(1)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_GuidanceStraightFirstFix(benchmark::State& state) { straightRoute(state, false); }
BENCHMARK(BM_GuidanceStraightFirstFix)->Arg(1)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_GuidanceWorstFix(benchmark::State& state) {
    const auto routeKm = static_cast<int32_t>(state.range(0));
    const auto stretchKm = static_cast<int32_t>(state.range(1));
    std::vector<test::Leg> legs(static_cast<size_t>(std::max(1, routeKm / stretchKm)));
    for (size_t i = 0; i < legs.size(); ++i) {
        legs[i].turn = i == 0 ? 0 : (i % 2 == 1 ? 90 : -90);
        legs[i].length = stretchKm * 1000;
        legs[i].name = i % 2 == 0 ? "A1" : "Oak Street";
        legs[i].roadClass = i % 2 == 0 ? 1 : 4;
    }
    test::ManeuverRoute r = test::maneuverRoute(legs);
    // Remaining distances travel in 16 bits: past 65 km they go in units of 8 m, which every
    // length here is a multiple of.
    r.graph.shift1 = routeKm > 60 ? 3 : 0;
    ReplayServices clock;  // the routes need only a time of day
    RouteData route(clock);
    if (test::load(route, r.graph, 64) != RouteData::kTaken) {
        state.SkipWithError("route did not load");
        return;
    }
    constexpr int32_t kFixSpacingM = 14;
    const int32_t driveM = std::min(stretchKm * 1000 + 500, routeKm * 1000 - kFixSpacingM);
    std::vector<RoutePiece> positions;
    std::vector<int32_t> along;
    int32_t start = 0;
    for (size_t k = 0; k < r.routeIds.size() && start < driveM; ++k) {
        const int32_t first = (kFixSpacingM - start % kFixSpacingM) % kFixSpacingM;
        for (int32_t offset = first; offset < r.lengths[k] && start + offset < driveM;
             offset += kFixSpacingM) {
            positions.push_back({RoutePiece::kOnSegment, r.routeIds[k], offset});
            along.push_back(start + offset);
        }
        start += r.lengths[k];
    }
    // The first fix on the leg after the first turn.
    size_t afterTurn = positions.size();
    for (size_t i = 0; i < positions.size(); ++i) {
        if (r.legStarts.size() > 1 &&
            positions[i].segmentId == r.routeIds[static_cast<size_t>(r.legStarts[1])]) {
            afterTurn = i;
            break;
        }
    }
    const bool counting = RUNNING_ON_VALGRIND != 0;
    const int32_t passes = counting ? 1 : 30;
    const std::string name = std::to_string(routeKm) + "/" + std::to_string(stretchKm);
    const auto dump = [&](const std::string& what) {
        // Named before the request: the request reads the text after its own statement began.
        const std::string label = name + " " + what;
        CALLGRIND_DUMP_STATS_AT(label.c_str());
    };
    std::vector<double> least(positions.size(), std::numeric_limits<double>::max());
    Context context;
    ProjectionHelper projection;
    for (auto _ : state) {
        for (int32_t pass = 0; pass < passes; ++pass) {
            GuidanceEngine engine(context, projection, String("enus"));
            engine.setRouteData(&route);
            ManeuverList previous;
            previous.reset();
            ManeuverList result;
            CALLGRIND_ZERO_STATS;
            for (size_t i = 0; i < positions.size(); ++i) {
                const bool apart = counting && (i == 0 || i == afterTurn);
                if (apart) {
                    dump("other");
                }
                result.reset();
                const auto before = std::chrono::steady_clock::now();
                CALLGRIND_TOGGLE_COLLECT;
                const int32_t status = engine.compute(positions[i], previous, result, true, true,
                                                      GuidanceEngine::kAllEntries);
                CALLGRIND_TOGGLE_COLLECT;
                const auto after = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(status);
                least[i] = std::min(
                    least[i], std::chrono::duration<double, std::micro>(after - before).count());
                if (apart) {
                    dump(i == 0 ? "route-first" : "turn-first");
                }
            }
            if (counting) {
                dump("other " + std::to_string(positions.size()));
            }
        }
    }
    const auto worst = std::max_element(least.begin(), least.end());
    state.counters["worstFixUs"] = *worst;
    state.counters["worstFixM"] = along[static_cast<size_t>(worst - least.begin())];
    state.counters["fixes"] = static_cast<double>(positions.size());
}
BENCHMARK(BM_GuidanceWorstFix)
    ->Args({5, 1})
    ->Args({5, 5})
    ->Args({50, 1})
    ->Args({50, 5})
    ->Args({50, 50})
    ->Args({500, 1})
    ->Args({500, 5})
    ->Args({500, 50})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
