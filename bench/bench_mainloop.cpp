// The main loop's cost per fix: one tick (tracker, status, guidance step, announcements, display
// record) per fix at 50 km/h on routes of 5, 50 and 500 km (a zigzag road with a corner every
// kilometre, with its tile quadtree), guiding along a 5 km stretch in the middle. The cost
// should not depend on the route's length. BM_GuidedDrive50km drives the whole of a 50 km
// route once per iteration; its counter peakHeapKb is the largest heap in use during the drive.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "foundation/GeoProjection.h"
#include "foundation/GpsFix.h"
#include "foundation/LocationContext.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "guidance/RouteData.h"
#include "guidance/SoundTable.h"
#include "navigation/session/MainLoop.h"
#include "navigation/session/NavigationSettings.h"
#include "platform/Image.h"
#include "tests/support/ui/FakeCore.h"
#include "tools/replay/DriveFixes.h"
#include "tools/replay/TrackRoute.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace {

using namespace kelvor;

constexpr int32_t kOriginLatitude = 48000000;
constexpr int32_t kOriginLongitude = 11000000;
constexpr int32_t kBase = 1000;
constexpr int32_t kStretch = 5000;

class Places : public LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>& out, int32_t, int32_t) override { out.reset(); }
};

class NoPosition : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

class Settings : public NavigationSettings {
public:
    int32_t unitSetting() const override { return 0; }
    int32_t keepBacklight() const override { return 0; }
    bool autoRerouteOff() const override { return false; }
    bool testDriveMode() const override { return false; }
    bool gpsConfigured() const override { return false; }
    bool nightMode() const override { return false; }
    int32_t viewMode() const override { return 2; }
    int32_t viewDimension() const override { return 0; }
    int32_t displayOption() const override { return 0; }
    int32_t guidanceScreenId() const override { return 400; }
    bool onlineConfiguration() const override { return false; }
    bool connectionChoiceEnabled() const override { return false; }
    bool routeSessionFlag() const override { return false; }
    int32_t idleTimeMs() const override { return 0; }
    int32_t reportPeriodMs() const override { return 60000; }
    int32_t mapOverlayMode() const override { return 0; }
    std::array<int32_t, 2> lastPosition() const override { return {0, 0}; }
    void storeLastPosition(int32_t, int32_t) override {}
    bool trafficOption() const override { return false; }
    bool trafficDisabled() const override { return false; }
    void switchTrafficOff() override {}
    bool trafficDetail() const override { return false; }
    int32_t routePreference() const override { return 0; }
    int32_t requestPreference() const override { return 0; }
    bool extraPreference() const override { return false; }
    std::array<bool, 2> reportOptions() const override { return {false, false}; }
    bool firstRouteDone() const override { return false; }
    void setFirstRouteDone(bool) override {}
    void setViewDimension(int32_t) override {}
    void setDisplayOption(int32_t) override {}
    bool soundOption() const override { return false; }
    int32_t routeUpdatePreference() const override { return 0; }
    void setReportPeriodMs(int32_t) override {}
    void setGuidanceScreenId(int32_t) override {}
};

// A guided drive: the core double, the session with a loaded route and the main loop.
struct Guided {
    FakeCore core;
    Places places;
    NoPosition stored;
    NavSession session{core.services, places, stored};
    Settings settings;
    SoundTable sounds{1, nullptr, 250, 28000};
    MainLoop loop{MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"), {}}};
    std::vector<TrackRoute::Point> path;
    bool ok = false;
    uint32_t now = 100000;

    explicit Guided(int32_t kilometres) {
        for (int32_t k = 0; k <= kilometres; ++k) {
            path.push_back({kBase + k * 1000, kBase + (k % 2) * 100});
        }
        RouteRecordWriter::Route graph;
        if (TrackRoute::alongPoints(path, kOriginLatitude, kOriginLongitude, graph) !=
            TrackRoute::kOk) {
            return;
        }
        RouteRecordWriter writer(graph);
        std::vector<std::vector<uint8_t>> blocks;
        if (writer.status() != RouteRecordWriter::kOk ||
            writer.dataBlocks(500, blocks) != RouteRecordWriter::kOk ||
            session.route->receiveRecord(RouteData::kHeaderRecord, writer.header()) !=
                RouteData::kTaken) {
            return;
        }
        for (const std::vector<uint8_t>& block : blocks) {
            if (session.route->receiveRecord(RouteData::kDataBlock, block) != RouteData::kTaken) {
                return;
            }
        }
        if (!writer.pointTable().empty() &&
            session.route->receiveRecord(RouteData::kPointTable, writer.pointTable()) !=
                RouteData::kTaken) {
            return;
        }
        ok = startGuidance();
    }

    // Guidance starts over on the loaded route, as when a route has just been received.
    bool startGuidance() {
        session.mainLoopState = MainLoop::kRouteReceived;
        (void)tick(GpsFix());
        return session.mainLoopState == MainLoop::kStartingGuidance;
    }

    int32_t tick(GpsFix fix) {
        now += 1000;
        core.services.setUptime(now);
        fix.stamp = static_cast<int32_t>(now);
        session.lastFix = fix;
        return loop.tick(now);
    }

    // Fixes along the path from metres from to metres to (measured along x).
    std::vector<GpsFix> fixes(int32_t from, int32_t to) const {
        std::vector<TrackRoute::Point> stretch;
        for (const TrackRoute::Point& p : path) {
            if (p.x >= kBase + from && p.x <= kBase + to) {
                stretch.push_back(p);
            }
        }
        GeoProjection projection;
        projection.setOrigin(kOriginLatitude, kOriginLongitude, kOriginLongitude);
        return DriveFixes::alongPath(stretch, projection, DriveFixes::Motion());
    }
};

// Each timed tick is a guided one: the stretch ends a kilometre short of the destination on a
// route too short for the whole stretch, and where the stretch runs out the drive starts over on a
// guidance started over, untimed, instead of jumping back along the road. A tick that does not
// leave the loop guiding stops the benchmark with an error.
void BM_TickPerFix(benchmark::State& state) {
    const auto kilometres = static_cast<int32_t>(state.range(0));
    const int32_t middle = kilometres * 500;
    const int32_t half = std::min(kStretch / 2, middle - 1000);
    Guided guided(kilometres);
    const std::vector<GpsFix> fixes = guided.fixes(middle - half, middle + half);
    if (!guided.ok || fixes.empty()) {
        state.SkipWithError("the route did not load");
        return;
    }
    size_t next = 0;
    int64_t drives = 1;
    for (auto _ : state) {
        if (next == fixes.size()) {
            state.PauseTiming();
            const bool started = guided.startGuidance();
            state.ResumeTiming();
            if (!started) {
                state.SkipWithError("guidance did not start again");
                return;
            }
            next = 0;
            ++drives;
        }
        benchmark::DoNotOptimize(guided.tick(fixes[next++]));
        if (guided.session.mainLoopState != MainLoop::kGuiding) {
            state.SkipWithError("a tick left the loop not guiding");
            return;
        }
    }
    state.counters["stretchKm"] = 2.0 * half / 1000.0;
    state.counters["drives"] = static_cast<double>(drives);
}
BENCHMARK(BM_TickPerFix)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_GuidedDrive50km(benchmark::State& state) {
    size_t peak = 0;
    for (auto _ : state) {
        Guided guided(50);
        const std::vector<GpsFix> fixes = guided.fixes(0, 50000);
        if (!guided.ok || fixes.empty()) {
            state.SkipWithError("the route did not load");
            return;
        }
        for (const GpsFix& fix : fixes) {
            benchmark::DoNotOptimize(guided.tick(fix));
            peak = std::max(peak, mallinfo2().uordblks);
        }
    }
    state.counters["peakHeapKb"] = static_cast<double>(peak / 1024);
}
BENCHMARK(BM_GuidedDrive50km)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
