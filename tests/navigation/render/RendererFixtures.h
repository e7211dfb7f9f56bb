#pragma once
// What the renderer tests share: services over a scheduler with a settable clock (and an image
// provider for points of interest that records what it is asked for), a listener
// that records what it hears, the junction fixtures loaded with their tile quadtree, and their
// maneuver pictures as the guidance engine describes them.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/Scheduler.h"
#include "guidance/GuidanceEngine.h"
#include "guidance/IdHistory.h"
#include "guidance/ManeuverList.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "guidance/SoundTable.h"
#include "navigation/render/OffscreenRenderer.h"
#include "navigation/render/Renderer.h"
#include "navigation/render/RendererServices.h"
#include "navigation/session/RenderListener.h"
#include "platform/Image.h"
#include "tests/guidance/GuidanceTestSupport.h"
#include "tests/guidance/JunctionFixtures.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/FixedWidthFont.h"
#include "ui/text/UiConfig.h"

namespace kelvor::test {

class TestRendererServices : public RendererServices {
public:
    Scheduler& scheduler() override { return scheduler_; }
    void getImage(SharedRef<Image>& out, int32_t imageId) override {
        const auto found = images.find(imageId);
        out = found == images.end() ? SharedRef<Image>() : found->second;
    }
    int32_t displayScale() const override { return scale; }
    uint32_t uptimeMs() const override { return sys.GetUptimeMillis(); }
    void viewDeleted(int32_t state) override { deletedStates.push_back(state); }
    // The item font of the frame's configuration where a test paints the picture into a frame,
    // as the program does: the labels are then measured with the font they are drawn with.
    Font* labelFont() override { return ui != nullptr ? ui->defaultItemFont() : &font; }
    void pointImage(SharedRef<Image>& out, int32_t pointIndex) override {
        pointsAsked.push_back(pointIndex);
        out = pointIcon;
    }

    FakeSysServices sys{1000};
    int32_t scale = 100;
    std::map<int32_t, SharedRef<Image>> images;
    std::vector<int32_t> deletedStates;
    FixedWidthFont font;
    const UiConfig* ui = nullptr;
    // The image of every point of interest, and the points it was asked for.
    SharedRef<Image> pointIcon;
    std::vector<int32_t> pointsAsked;

private:
    Scheduler scheduler_{sys};
};

class RecordingListener : public RenderListener {
public:
    void onRendered(int32_t first, int32_t second) override { heard.emplace_back(first, second); }
    std::vector<std::pair<int32_t, int32_t>> heard;
};

// The three junctions of the pictures, with their tile quadtree and the route's first segment.
inline Graph withTiles(Graph g) {
    g.tileLevels = 6;
    g.idsPerTile = 4;
    g.value13 = 1;
    return g;
}

// A stem from the south meeting a road across it; the route turns right (east).
inline Graph tJunctionTurningRight() {
    JunctionLayout s;
    s.approach = {0, 200, 4, 0, "Stem Road"};
    s.exits = {{90, 200, 4, 0, "East Road"}, {270, 200, 4, 0, "West Road"}};
    s.routeExit = 0;
    s.onward = {{90, 200, 4, 0, "East Road"}};
    return withTiles(junction(s));
}

// A roundabout with four exits, left by the second.
inline Graph fourExitRoundabout() {
    RoundaboutLayout r;
    r.arms = {135, 45, 315, 225};
    r.exitIndex = 1;
    return withTiles(roundaboutJunction(r));
}

// A motorway that forks: straight on, or half right onto a ramp that the route takes.
inline Graph motorwayFork() {
    JunctionLayout s;
    s.approach = {0, 200, 0, 0, "A1"};
    s.exits = {{0, 200, 0, 0, "A1"}, {15, 200, 3, 5, "Exit Ramp"}};
    s.routeExit = 1;
    s.onward = {{15, 100, 3, 5, "Exit Ramp"}, {30, 300, 1, 0, "B 7"}};
    return withTiles(junction(s));
}

// A route with its map graph and the guidance engine's picture of its first maneuver.
struct PictureRoute {
    explicit PictureRoute(TimeServices& time) : route(time) {}

    // Loads the graph and asks the engine for the picture seen from the start of segment 1;
    // false when either fails.
    bool load(const Graph& graph) {
        route.clear();
        if (test::load(route, graph, 8) != RouteData::kTaken) {
            return false;
        }
        TestContext context(sounds);
        GuidanceEngine engine(context, projection, String("enus"));
        engine.setRouteData(&route);
        ManeuverList previous;
        previous.reset();
        ManeuverList result;
        result.reset();
        if (engine.compute({RoutePiece::kOnSegment, 1, 0}, previous, result, true, true,
                           GuidanceEngine::kPictureEntries) != GuidanceEngine::kDone) {
            return false;
        }
        for (int32_t i = 0; i < result.used; ++i) {
            if (result.entry(i).entryKind == ManeuverRecord::kPicture) {
                picture = result.entry(i).points;
                return !picture.pieces.empty();
            }
        }
        return false;
    }

    SoundTable sounds{1, nullptr, 250, 28000};
    RouteData route;
    ProjectionHelper projection;
    IdHistory history;
    ManeuverPicture picture;
};

// Runs scheduler passes until the renderer's view is no longer drawing (at most 50).
inline void runUntilDone(TestRendererServices& services, Renderer& renderer) {
    for (int32_t i = 0; i < 50 && renderer.isBusy(); ++i) {
        (void)services.scheduler().runPass();
    }
}

}  // namespace kelvor::test
