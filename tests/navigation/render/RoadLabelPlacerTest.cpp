#include "navigation/render/RoadLabelPlacer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "guidance/TrackerStatus.h"
#include "navigation/render/MapRenderer.h"
#include "navigation/render/PolygonRasterizer.h"
#include "navigation/render/Surface565.h"
#include "tests/navigation/render/MapFixtures.h"
#include "tests/navigation/render/RendererFixtures.h"
#include "tests/support/FixedWidthFont.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor {
namespace {

constexpr int32_t kW = 240;
constexpr int32_t kH = 320;

// The city's map drawn around a position, and a placer over its view.
struct LabelRig {
    explicit LabelRig(int32_t x = 20000, int32_t y = 20300, int32_t segment = 1, int32_t mode31 = 0,
                      int32_t overview = 0)
        : route(services.sys) {
        test::Graph g = test::cityRoute().graph;
        g.mode31 = mode31;
        EXPECT_EQ(test::load(route, g, 8), RouteData::kTaken);
        renderer.requestRender(&route, nullptr, nullptr);
        renderer.showMap(kW, kH, 0);
        TrackerStatus s;
        s.segmentId = segment;
        s.distanceIn = segment != 0 ? y - 20000 : -1;
        s.x = x;
        s.y = y;
        renderer.renderMap(&s, overview);
        test::runUntilDone(services, renderer);
        view = static_cast<MapRenderer*>(renderer.view());
        placer = std::make_unique<RoadLabelPlacer>(*view, &route, *view->rasterizer(), 100);
        style.font = &font;
        style.textColour = 0x000000;
        style.fill = 0xF6F7F8;
        style.border = 0x000000;
        style.alpha = 255;
        style.markerWidth = 20;
        style.markerHeight = 20;
        placer->clear(&style);
    }

    test::TestRendererServices services;
    RouteData route;
    Renderer renderer{services};
    MapRenderer* view = nullptr;
    FixedWidthFont font;
    RoadLabelPlacer::Style style;
    std::unique_ptr<RoadLabelPlacer> placer;
};

TEST(RoadLabelPlacerTest, TakesTenLabelsOneARoadAndNoneOfTheRoutesName) {
    LabelRig rig;
    RoadLabelPlacer& placer = *rig.placer;
    // The route's road: Oak Street (segments 1 and 2) is its name from now on.
    placer.addRouteLabel(1, 300, RoadLabelPlacer::kRouteLabel);
    ASSERT_EQ(placer.count(), 1);
    placer.addRoadLabel(2, 0, 0);
    EXPECT_EQ(placer.count(), 1);
    // One road as id and as -id: one label.
    placer.addRoadLabel(6001, 0, 0);
    placer.addRoadLabel(-6001, 0, 0);
    placer.addRoadLabel(6001, 0, 0);
    EXPECT_EQ(placer.count(), 2);
    for (const int32_t id : {6002, 6003, 6004, 6005, 6006, 3, 5, 7, 5001, 5002}) {
        placer.addRoadLabel(id, 0, 0);
    }
    EXPECT_EQ(placer.count(), RoadLabelPlacer::kMaxLabels);
    EXPECT_EQ(placer.label(9).segmentId, 7);  // 5001 and 5002 came too late
    placer.clear(nullptr);
    EXPECT_EQ(placer.count(), 0);
    EXPECT_EQ(placer.currentRouteName(), -1);
}

TEST(RoadLabelPlacerTest, ABoxOutOnTheRightSlidesInWhileItsPointerStaysOnIt) {
    // Lane Five (east, y 20250) halfway lies right of the position; its label has its pointer at
    // its left end. Moved left by a third of its width, a box near the view's right edge would
    // still stick out: it slides on until its last column is the view's, as long as the
    // pointer's foot (q = 9 wide, from the anchor rightwards) stays on the box's straight edge
    // (corner cut e = 2). Nearer the edge the label is dropped rather than cut.
    const int32_t width = 9 * FixedWidthFont::kDefaultWidth;  // "Lane Five"
    const int32_t c = (100 + 50) / 100;
    const int32_t e = 2 * (100 + 25) / 100;
    const int32_t q = (9 * 100 + 50) / 100;
    const struct {
        int32_t vehicleX;
        bool placed;
        int32_t x;  // the box position when placed
    } cases[] = {
        {20250, true, 130},                     // well inside: where the pointer puts it
        {20150, true, kW - 1 - 2 * c - width},  // out by more than a third: slid in
        {20140, false, 0},                      // the pointer would leave the box
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.vehicleX);
        LabelRig rig(t.vehicleX, 20300, 0);
        RoadLabelPlacer& placer = *rig.placer;
        placer.addRoadLabel(6005, 0, 0);
        ASSERT_EQ(placer.count(), 1);
        placer.layoutLabels(0, 0, 0, 0);
        ASSERT_EQ(placer.placedCount(), t.placed ? 1 : 0);
        if (!t.placed) {
            continue;
        }
        const RoadLabelPlacer::Label& l = placer.label(0);
        EXPECT_EQ(l.x, t.x);
        EXPECT_NE(l.flags & RoadLabelPlacer::kPointerLeft, 0);
        EXPECT_EQ(l.width, width);
        EXPECT_EQ(l.height, FixedWidthFont::kDefaultHeight);
        EXPECT_LE(l.x + width + 2 * c, kW - 1);
        EXPECT_LE(l.anchorViewX + q, l.x + width + 2 * c - e);
    }
}

TEST(RoadLabelPlacerTest, ALabelThatCannotShowWholeIsDropped) {
    // Lane Five's label out on the right (vehicle at 20150) slides in to x 183 when nothing
    // stops it; here it cannot show whole.
    {
        SCOPED_TRACE("wider than the view");
        LabelRig rig(20250, 20300, 0);
        FixedWidthFont wide(10, 30);  // "Lane Five": 270 pixels
        rig.style.font = &wide;
        rig.placer->clear(&rig.style);
        rig.placer->addRoadLabel(6005, 0, 0);
        rig.placer->layoutLabels(0, 0, 0, 0);
        EXPECT_EQ(rig.placer->placedCount(), 0);
    }
    {
        SCOPED_TRACE("slid in over the rectangle kept free");
        LabelRig rig(20150, 20300, 0);
        rig.placer->addRoadLabel(6005, 0, 0);
        rig.placer->layoutLabels(0, 0, 0, 0);
        const RoadLabelPlacer::Label free = rig.placer->label(0);
        ASSERT_EQ(free.x, 183);
        // The marker's box where the label would slide to: pushed past its right side, the
        // label is out of the view again, and sliding it back would cover the box.
        rig.placer->clear(nullptr);
        rig.placer->addRoadLabel(6005, 0, 0);
        rig.placer->layoutLabels(150, free.y - 5, 200, free.y + free.height + 5);
        EXPECT_EQ(rig.placer->placedCount(), 0);
    }
}

TEST(RoadLabelPlacerTest, TheFreeRectanglePushesLabelsAsideOrDropsThem) {
    LabelRig rig(20250, 20300, 0);
    RoadLabelPlacer& placer = *rig.placer;
    placer.addRoadLabel(6005, 0, 0);
    placer.layoutLabels(0, 0, 0, 0);
    const RoadLabelPlacer::Label free = placer.label(0);
    ASSERT_NE(free.segmentId, 0);
    // A rectangle over the label's left half: a label pointing left moves past its right side.
    placer.clear(nullptr);
    placer.addRoadLabel(6005, 0, 0);
    placer.layoutLabels(free.x - 5, free.y - 5, free.x + 10, free.y + free.height + 5);
    ASSERT_EQ(placer.placedCount(), 1);
    EXPECT_EQ(placer.label(0).x, free.x + 11);
    // A rectangle over the whole view: nowhere to go.
    placer.clear(nullptr);
    placer.addRoadLabel(6005, 0, 0);
    placer.layoutLabels(-1000, -1000, 1000, 1000);
    EXPECT_EQ(placer.placedCount(), 0);
}

TEST(RoadLabelPlacerTest, LabelsKeepClearOfTheCoveredArea) {
    // What the screen draws over the picture (the see-through distance box) hides no label:
    // one whose box, margins or pointer would meet it is dropped. Right and bottom exclusive.
    LabelRig rig(20250, 20300, 0);
    RoadLabelPlacer& placer = *rig.placer;
    placer.addRoadLabel(6005, 0, 0);
    placer.layoutLabels(0, 0, 0, 0);
    const RoadLabelPlacer::Label free = placer.label(0);
    ASSERT_NE(free.segmentId, 0);
    const int32_t c = (100 + 50) / 100;
    const int32_t left = free.x - 2 * c;
    const int32_t right = free.x + free.width + 2 * c;  // the box's last column
    const int32_t top = free.y - free.pointerHeight;
    const int32_t bottom = free.y + free.height;  // below the pointer's tip
    const struct {
        const char* what;
        int32_t left, top, right, bottom;
        bool placed;
    } cases[] = {
        {"nothing covered", 0, 0, 0, 0, true},
        {"over the text", free.x + 5, free.y, free.x + 10, free.y + 3, false},
        {"up to the box's first column", 0, 0, left, kH, true},
        {"over the box's first column", 0, 0, left + 1, kH, false},
        {"from past its last column", right + 1, 0, kW, kH, true},
        {"over its last column", right, 0, kW, kH, false},
        {"down to its top row", 0, 0, kW, top, true},
        {"over its top row", 0, 0, kW, top + 1, false},
        {"from below the pointer", 0, bottom, kW, kH, true},
        {"over the pointer's tip", 0, bottom - 1, kW, kH, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        placer.clear(nullptr);
        // Another image far from the label first: each rectangle counts, not only the first.
        CoveredAreas areas;
        ASSERT_TRUE(areas.add(kW - 2, kH - 2, kW, kH));
        ASSERT_TRUE(areas.add(t.left, t.top, t.right, t.bottom));
        placer.setCoveredAreas(areas);
        placer.addRoadLabel(6005, 0, 0);
        placer.layoutLabels(0, 0, 0, 0);
        EXPECT_EQ(placer.placedCount(), t.placed ? 1 : 0);
    }
}

TEST(RoadLabelPlacerTest, TheRouteLabelMovesUpOutOfTheFreeRectangle) {
    LabelRig rig;
    RoadLabelPlacer& placer = *rig.placer;
    placer.addRouteLabel(1, 350, RoadLabelPlacer::kRouteLabel);
    placer.layoutLabels(0, 0, 0, 0);
    const RoadLabelPlacer::Label free = placer.label(0);
    ASSERT_NE(free.segmentId, 0);
    EXPECT_NE(free.flags & RoadLabelPlacer::kRoute, 0);
    // The rectangle's top 3 rows above the label's bottom: up by 4.
    placer.clear(nullptr);
    placer.addRouteLabel(1, 350, RoadLabelPlacer::kRouteLabel);
    const int32_t top = free.y + free.height - 3;
    placer.layoutLabels(free.x, top, free.x + free.width, top + 40);
    ASSERT_EQ(placer.placedCount(), 1);
    EXPECT_EQ(placer.label(0).y, free.y - 4);
}

TEST(RoadLabelPlacerTest, LabelsPastTheViewsBottomAreDropped) {
    LabelRig rig;
    RoadLabelPlacer& placer = *rig.placer;
    // Anchored at the route's start, 300 units behind the position: below the view.
    placer.addRouteLabel(1, 0, RoadLabelPlacer::kRouteLabel);
    rig.view->projectPoint(20000, 20000, true);
    ASSERT_GT(rig.view->outY(), kH);
    placer.layoutLabels(0, 0, 0, 0);
    EXPECT_EQ(placer.placedCount(), 0);
}

TEST(RoadLabelPlacerTest, OneLabelOfANameInAGroupOnTheSideTheFlagFavours) {
    // Elm Street's two segments (east of the first turn) in the overview around them, offered
    // in one group; both labels point from their left end. The side flag off disfavours that side
    // (the first is dropped), on favours it (the second is dropped).
    for (const auto& [mode31, kept] : {std::pair{0, 1}, {2, 0}}) {
        SCOPED_TRACE(mode31);
        LabelRig rig(20350, 20800, 0, mode31, 1);
        RoadLabelPlacer& placer = *rig.placer;
        EXPECT_EQ(placer.sideFlag(), mode31 == 2);
        placer.addRoadLabel(3, 1, 0);
        placer.addRoadLabel(4, 1, 0);
        ASSERT_EQ(placer.count(), 2);
        ASSERT_EQ(placer.label(0).nameIndex, placer.label(1).nameIndex);
        placer.layoutLabels(0, 0, 0, 0);
        ASSERT_EQ(placer.placedCount(), 1);
        EXPECT_NE(placer.label(kept).segmentId, 0);
        EXPECT_NE(placer.label(kept).flags & RoadLabelPlacer::kPointerLeft, 0);
    }
}

TEST(RoadLabelPlacerTest, BackgroundsFillTheBoxAndTextsGoToTheScreen) {
    LabelRig rig(20150, 20300, 0);
    RoadLabelPlacer& placer = *rig.placer;
    placer.addRoadLabel(6005, 0, 0);
    placer.layoutLabels(0, 0, 0, 0);
    ASSERT_EQ(placer.placedCount(), 1);
    const RoadLabelPlacer::Label& l = placer.label(0);
    placer.drawBackgrounds();
    const Surface565& surface = *rig.renderer.surface();
    const int32_t top = l.y - l.pointerHeight;
    // Inside the box, clear of the cut corners: the fill.
    const int32_t midX = l.x + l.width / 2;
    const int32_t midY = top + l.height / 2;
    EXPECT_EQ(surface.pixels()[midX + kW * midY], Surface565::toRgb565(0xF6F7F8));
    // The pointer below the box's bottom, at the anchor's side.
    // The pointer below the box's bottom: from q wide at its right, leaning to the anchor.
    const uint16_t fill = Surface565::toRgb565(0xF6F7F8);
    const int32_t bottom = top + l.height;
    EXPECT_EQ(surface.pixels()[l.anchorViewX + 5 + kW * (bottom + 1)], fill);
    EXPECT_NE(surface.pixels()[l.anchorViewX + 12 + kW * (bottom + 2)], fill);
    RecordingGraphics graphics(kW, kH);
    placer.drawTexts(graphics, 5, 7);
    bool drawn = false;
    for (const std::string& op : graphics.ops()) {
        drawn = drawn || op.find("Lane Five") != std::string::npos;
    }
    EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace kelvor
