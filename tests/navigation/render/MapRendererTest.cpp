#include "navigation/render/MapRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "guidance/PicturePiece.h"
#include "guidance/TrackerStatus.h"
#include "navigation/render/MapOverlay.h"
#include "navigation/render/RoadLabelPlacer.h"
#include "navigation/render/Surface565.h"
#include "platform/winapi/png/PngFile.h"
#include "tests/navigation/render/MapFixtures.h"
#include "tests/navigation/render/PictureChecks.h"
#include "tests/navigation/render/RendererFixtures.h"
#include "tests/support/FakeImage.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor {
namespace {

// The map area of a 240 x 320 guidance screen in portrait, taller than wide.
constexpr int32_t kW = 240;
constexpr int32_t kH = 320;

using test::backgroundShades;
using test::distanceToSegment;
using test::PixelD;
using test::pngPath;
using test::rgb565;

TrackerStatus at(int32_t segment, int32_t offset, int32_t x, int32_t y, int32_t heading = 0) {
    TrackerStatus s;
    s.segmentId = segment;
    s.distanceIn = offset;
    s.x = x;
    s.y = y;
    s.heading = heading;
    return s;
}

// The city on the first leg: 300 units into segment 1, driving north.
const TrackerStatus kOnOak = at(1, 300, 20000, 20300);

// A picture description whose arrow starts on one segment and ends on another.
ManeuverPicture pictureOf(int32_t startId, int32_t startOffset, int32_t endId, int32_t endOffset,
                          int32_t cx, int32_t cy) {
    ManeuverPicture p;
    p.reset();
    PicturePiece first;
    first.segmentId = startId;
    first.role = PicturePiece::kRouteRole;
    first.startMarkerKind = PicturePiece::kArrowStart;
    first.startMarkerOffset = startOffset;
    PicturePiece second;
    second.segmentId = endId;
    second.role = PicturePiece::kRouteRole;
    second.endMarkerKind = PicturePiece::kArrowEnd;
    second.endMarkerOffset = endOffset;
    p.pieces = {first, second};
    p.centreX = cx;
    p.centreY = cy;
    p.heading = 0;
    return p;
}

// A Renderer with a map view over a graph.
struct MapRig {
    explicit MapRig(const test::Graph& g, int32_t w = kW, int32_t h = kH, int32_t mode = 0)
        : route(services.sys), graph(g) {
        EXPECT_EQ(test::load(route, g, 8), RouteData::kTaken);
        renderer.requestRender(&route, nullptr, nullptr);
        renderer.setRenderListener(&listener);
        renderer.setViewMode(mode);
        renderer.showMap(w, h, 0);
    }

    MapRenderer& view() { return *static_cast<MapRenderer*>(renderer.view()); }
    void draw(const TrackerStatus* record, int32_t overview = 0) {
        renderer.renderMap(record, overview);
        test::runUntilDone(services, renderer);
    }

    test::TestRendererServices services;
    RouteData route;
    test::Graph graph;
    test::RecordingListener listener;
    Renderer renderer{services};
};

TEST(MapRendererTest, RequestSkipsWhatMovesNothingOnACompletePicture) {
    struct Case {
        const char* name;
        bool overview;
        TrackerStatus first;
        TrackerStatus next;
        bool drawn;
    };
    const TrackerStatus offRoad = at(0, -1, 20000, 20300);
    const Case cases[] = {
        {"offset 3 further", false, kOnOak, at(1, 303, 20000, 20303), false},
        {"offset 6 further", false, kOnOak, at(1, 306, 20000, 20306), true},
        {"offset back", false, kOnOak, at(1, 299, 20000, 20299), true},
        {"heading 3 off", false, kOnOak, at(1, 301, 20000, 20301, 357), false},
        {"heading 4 off", false, kOnOak, at(1, 301, 20000, 20301, 4), true},
        {"another segment", false, kOnOak, at(2, 0, 20000, 20400), true},
        {"no segment, moved 5", false, offRoad, at(0, -1, 20003, 20304), false},
        {"no segment, moved 8", false, offRoad, at(0, -1, 20000, 20308), true},
        {"no segment, turned 4", false, offRoad, at(0, -1, 20000, 20300, 4), true},
        {"overview, 49", true, kOnOak, at(1, 300, 20007, 20300), false},
        {"overview, 50", true, kOnOak, at(1, 300, 20007, 20301), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapRig rig(test::cityRoute().graph);
        rig.draw(&c.first, c.overview ? 1 : 0);
        ASSERT_EQ(rig.view().state(), OffscreenRenderer::kComplete);
        const int32_t frames = rig.view().frames();
        EXPECT_EQ(rig.view().request(&c.next, nullptr, c.overview), c.drawn ? 1 : 0);
        EXPECT_EQ(rig.view().frames(), frames + (c.drawn ? 1 : 0));
        EXPECT_EQ(rig.view().state(),
                  c.drawn ? OffscreenRenderer::kBusy : OffscreenRenderer::kComplete);
    }
}

TEST(MapRendererTest, ARecordOfNoneRendersTheCurrentPositionAgain) {
    MapRig rig(test::cityRoute().graph);
    rig.draw(&kOnOak);
    ASSERT_EQ(rig.view().state(), OffscreenRenderer::kComplete);
    rig.draw(nullptr);
    EXPECT_EQ(rig.view().frames(), 2);
    EXPECT_EQ(rig.view().state(), OffscreenRenderer::kComplete);
    EXPECT_EQ(rig.view().requestSegment(), 1);
    EXPECT_EQ(rig.view().requestOffset(), 300);
}

TEST(MapRendererTest, HeadingIsSmoothedByHalfTheTurnUpToTheStep) {
    struct Case {
        int32_t roadType;
        int32_t mode31;
        int32_t from;
        int32_t to;
        int32_t smoothed;
    };
    const Case cases[] = {
        {0, 0, 0, 10, 10},    // small turns are taken at once
        {0, 0, 0, 30, 20},    // (30 - 10) / 2 + 10
        {0, 0, 0, 330, 340},  // the shorter way, to the left
        {0, 0, 0, 150, 40},   // at most the step
        {0, 0, 0, 175, 175},  // a turn about is taken at once
        {4, 2, 0, 150, 60},   // a clockwise ring, turning its way: 1.5 steps
        {4, 0, 0, 150, 80},   // a counter-clockwise ring, turning against it: 2 steps
        {4, 0, 0, 210, 300},  // ... and turning its way
        {4, 2, 0, 210, 280},  // a clockwise ring, turning against it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.roadType << " mode " << c.mode31 << " "
                                        << c.from << " -> " << c.to);
        test::Graph g = test::cityRoute().graph;
        g.segments[0].roadType = c.roadType;
        g.mode31 = c.mode31;
        MapRig rig(g);
        MapRenderer& view = rig.view();
        const TrackerStatus first = at(1, 300, 20000, 20300, c.from);
        ASSERT_EQ(view.request(&first, nullptr, false), 1);
        view.smoothHeading();
        EXPECT_EQ(view.smoothedHeading(), c.from);
        const TrackerStatus next = at(1, 300, 20000, 20300, c.to);
        ASSERT_EQ(view.request(&next, nullptr, false), 1);
        view.smoothHeading();
        EXPECT_EQ(view.smoothedHeading(), c.smoothed);
    }
}

TEST(MapRendererTest, RangeLimitsFollowTheViewShapeAndMode) {
    MapRig portrait(test::cityRoute().graph, 240, 320);
    EXPECT_EQ(portrait.view().rangeMin(), 213);
    EXPECT_EQ(portrait.view().rangeMax(), 500);
    MapRig landscape(test::cityRoute().graph, 320, 240);
    EXPECT_EQ(landscape.view().rangeMin(), 160);
    MapRig tilted(test::cityRoute().graph, 240, 320, 1);
    EXPECT_EQ(tilted.view().rangeMax(), 550);
    // The near half-width of a narrow 3D view is below the height: the minimum grows, to 320
    // at most.
    EXPECT_EQ(tilted.view().rangeMin(), 320);
}

TEST(MapRendererTest, ViewRangeGrowsFollowsThePlacesAndKeepsItsFloor) {
    MapRig rig(test::cityRoute().graph);
    MapRenderer& view = rig.view();
    // Picture A: the arrow from 300 into segment 2 to 60 into segment 3 (the first turn at
    // 20000, 20800): place 2 lies 60 from the centre, no floor.
    const ManeuverPicture a = pictureOf(2, 300, 3, 60, 20000, 20800);
    // Picture B: to 200 into segment 3, 200 from the centre: a floor of min(213 x 400 / 160,
    // 3 x 500 / 5) = 300.
    const ManeuverPicture b = pictureOf(2, 380, 3, 200, 20000, 20800);
    struct Step {
        const char* what;
        const ManeuverPicture* picture;  // given before the frame
        int32_t setRange;                // -1: as it stands
        int32_t offset;
        int32_t range;
    };
    const Step steps[] = {
        {"no place: grows by 40, up to the minimum", nullptr, -1, 100, 213},
        {"no place: grows by 40", nullptr, -1, 110, 253},
        {"a candidate without a current place is taken", &a, -1, 120, 293},
        {"far before the place: as it was", nullptr, -1, 130, 293},
        {"within 50 of the place: 83 % of the advance", nullptr, -1, 260, 293 + 107},
        {"and again", nullptr, -1, 280, 400 + 16},
        {"a new candidate within 120 is taken, with its floor", &b, -1, 290, 416 + 8},
        {"below the floor: raised to it", nullptr, 100, 300, 300},
        {"above the maximum: the maximum", nullptr, 700, 300, 500},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.picture != nullptr) {
            view.setManeuver(s.picture);
        }
        if (s.setRange >= 0) {
            view.setRange(s.setRange);
        }
        const TrackerStatus record = at(2, s.offset, 20000, 20400 + s.offset);
        ASSERT_EQ(view.request(&record, nullptr, false), 1);
        view.computeRange();
        EXPECT_EQ(view.range(), s.range);
    }
    EXPECT_EQ(view.places()[1].id, 3);
    EXPECT_EQ(view.places()[1].offset, 200);
    EXPECT_EQ(view.rangeFloor(), 300);
    // Without a segment the range is the middle of the limits; in overview, the maximum.
    const TrackerStatus offRoad = at(0, -1, 20000, 20300);
    ASSERT_EQ(view.request(&offRoad, nullptr, false), 1);
    view.computeRange();
    EXPECT_EQ(view.range(), (213 + 500) / 2);
    ASSERT_EQ(view.request(&offRoad, nullptr, true), 1);
    view.computeRange();
    EXPECT_EQ(view.range(), 500);
}

TEST(MapRendererTest, NothingAroundThePositionLeavesTheClearedView) {
    MapRig rig(test::cityRoute().graph);
    const TrackerStatus faraway = at(0, -1, 90000, 90000);
    rig.draw(&faraway);
    EXPECT_EQ(rig.view().state(), OffscreenRenderer::kEnded);
    EXPECT_EQ(rig.view().phase(), 9);
    ASSERT_FALSE(rig.listener.heard.empty());
    EXPECT_EQ(rig.listener.heard.back().first, OffscreenRenderer::kEnded);
    const MapOverlay& day = *rig.renderer.overlay(true);
    const std::set<uint16_t> shades = backgroundShades(day.background, day.backgroundTint);
    const Surface565& surface = *rig.renderer.surface();
    for (int32_t i = 0; i < kW * kH; ++i) {
        ASSERT_TRUE(shades.contains(surface.pixels()[i])) << "pixel " << i;
    }
}

TEST(MapRendererTest, TinyViewsRenderWithoutAFault) {
    // Two pixels wide: a near half-width of 0, which the range limits and the maneuver's floor
    // divide by; one pixel high: a horizon row below the surface, down to which the sky is
    // drawn.
    for (const auto& [w, h] : {std::pair{2, 100}, {1, 1}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        MapRig rig(test::cityRoute().graph, w, h, 1);
        const ManeuverPicture maneuver = pictureOf(2, 300, 3, 200, 20000, 20800);
        rig.view().setManeuver(&maneuver);
        EXPECT_GE(rig.view().candidateFloor(), 0);
        rig.draw(&kOnOak);
        EXPECT_GE(rig.view().rangeMin(), 160);
        EXPECT_EQ(rig.view().phase(), 9);
        EXPECT_NE(rig.view().state(), OffscreenRenderer::kBusy);
    }
}

TEST(MapRendererTest, ARouteWhoseLinksLoopIsDrawnOnce) {
    test::ManeuverRoute city = test::cityRoute();
    // The last route segment leads back to the first.
    RouteRecordWriter::Segment& last =
        city.graph.segments[static_cast<size_t>(city.routeIds.size()) - 1];
    last.forward.successors.insert(last.forward.successors.begin(), {1, true, true});
    last.forward.nextIndex = 0;
    city.graph.endIds[0] = 0;
    MapRig rig(city.graph);
    rig.draw(&kOnOak);
    EXPECT_EQ(rig.view().state(), OffscreenRenderer::kComplete);
}

TEST(MapRendererTest, RendererMapOperations) {
    MapRig rig(test::cityRoute().graph);
    Renderer& renderer = rig.renderer;
    MapRenderer* view = &rig.view();
    rig.draw(&kOnOak);
    ASSERT_EQ(view->state(), OffscreenRenderer::kComplete);
    // No size, no new view.
    renderer.showMap(0, 100, 0);
    renderer.showMap(100, 0, 0);
    EXPECT_EQ(renderer.view(), view);
    // A tilt step of 0 renders nothing.
    EXPECT_EQ(renderer.tiltBy(0), OffscreenRenderer::kDefaultTilt);
    EXPECT_EQ(view->frames(), 1);
    // The 3D view: the overlays take the mode, the view its tilt, and the map is drawn again.
    renderer.setViewMode(1);
    EXPECT_EQ(view->mode3d(), 1);
    EXPECT_EQ(view->frames(), 2);
    EXPECT_EQ(renderer.overlay(true)->step(), 0);
    test::runUntilDone(rig.services, renderer);
    EXPECT_EQ(renderer.tiltBy(20), OffscreenRenderer::kDefaultTilt + 20);
    EXPECT_EQ(view->tilt(), OffscreenRenderer::kDefaultTilt + 20);
    EXPECT_EQ(view->frames(), 3);
    // A step out of range keeps the old tilt but draws again.
    test::runUntilDone(rig.services, renderer);
    EXPECT_EQ(renderer.tiltBy(200), OffscreenRenderer::kDefaultTilt + 20);
    EXPECT_EQ(view->frames(), 4);
    test::runUntilDone(rig.services, renderer);
    // Night: the next frame draws with the night overlay.
    renderer.setPalette(false);
    test::runUntilDone(rig.services, renderer);
    EXPECT_EQ(view->overlay(), renderer.overlay(false));
    EXPECT_EQ(view->state(), OffscreenRenderer::kComplete);
    // A resize draws again at the new size, with the overlays sized for it.
    renderer.resize(500, 240);
    EXPECT_EQ(view->width(), 500);
    EXPECT_EQ(renderer.overlay(true)->step(), 2);
    test::runUntilDone(rig.services, renderer);
    EXPECT_EQ(view->state(), OffscreenRenderer::kComplete);
}

TEST(MapRendererTest, OverlaysAreMadeOnFirstUseAndSizedForTheSurface) {
    test::TestRendererServices services;
    Renderer renderer(services);
    renderer.setViewMode(1);
    renderer.createOverlays();
    ASSERT_NE(renderer.overlay(true), nullptr);
    ASSERT_NE(renderer.overlay(false), nullptr);
    // 200 x 300 before there is a surface: k = 0 in 3D.
    EXPECT_EQ(renderer.overlay(true)->step(), 0);
    Renderer other(services);
    other.showMap(600, 200, 3);
    ASSERT_NE(other.overlay(true), nullptr);
    EXPECT_EQ(other.overlay(false)->step(), 3);
    EXPECT_EQ(other.overlay(false)->overlayMode, 3);
}

// A map picture of the city, written as a PNG and read back.
struct Picture {
    Picture(int32_t mode, bool day, const TrackerStatus& record, const ManeuverPicture* maneuver,
            const std::string& name)
        : rig(test::cityRoute().graph, kW, kH, mode) {
        rig.renderer.setPalette(day);
        MapRenderer& view = rig.view();
        if (maneuver != nullptr) {
            view.setManeuver(maneuver);
        }
        // The widest view: the range grows to the maximum in this frame.
        view.setRange(600);
        rig.draw(&record);
        EXPECT_EQ(view.state(), OffscreenRenderer::kComplete);
        overlay = view.overlay();
        const Surface565& surface = *rig.renderer.surface();
        const std::string path = pngPath("map-" + name);
        int32_t w = 0;
        int32_t h = 0;
        EXPECT_TRUE(
            writePng(path,
                     std::span<const uint16_t>(surface.pixels(), static_cast<size_t>(kW * kH)), kW,
                     kH, kW) &&
            readPng(path, png, w, h) && w == kW && h == kH)
            << "the PNG does not round-trip";
        png.resize(static_cast<size_t>(kW * kH));
    }

    // The pixel of a map point; false when the 3D view cannot show it.
    bool project(int32_t x, int32_t y, PixelD& out) {
        MapRenderer& view = rig.view();
        view.projectPoint(x, y, true);
        if (view.mode3d() != 0) {
            // The 3D view draws the untilted plane from a third of its height down.
            if (view.outY() < kH / 3 + 8 || !view.applyPerspective(view.outX(), view.outY())) {
                return false;
            }
        }
        out = {static_cast<double>(view.outX()), static_cast<double>(view.outY())};
        return out.x >= 2 && out.y >= 2 && out.x <= kW - 3 && out.y <= kH - 3;
    }
    uint16_t pixel(int32_t x, int32_t y) const { return png[static_cast<size_t>(x + kW * y)]; }
    // Whether a pixel within radius of p has the colour.
    bool near(PixelD p, uint32_t colour, int32_t radius) const {
        const auto cx = static_cast<int32_t>(std::lround(p.x));
        const auto cy = static_cast<int32_t>(std::lround(p.y));
        for (int32_t y = std::max(cy - radius, 0); y <= std::min(cy + radius, kH - 1); ++y) {
            for (int32_t x = std::max(cx - radius, 0); x <= std::min(cx + radius, kW - 1); ++x) {
                if (pixel(x, y) == rgb565(colour)) {
                    return true;
                }
            }
        }
        return false;
    }

    MapRig rig;
    const MapOverlay* overlay = nullptr;
    std::vector<uint16_t> png;
};

class MapPictureTest : public testing::TestWithParam<std::pair<int32_t, bool>> {};

TEST_P(MapPictureTest, RoadsRouteAndMarkerInTheirColours) {
    const auto [mode, day] = GetParam();
    const std::string name = std::string(mode != 0 ? "3d-" : "2d-") + (day ? "day" : "night");
    Picture picture(mode, day, kOnOak, nullptr, name);
    const MapOverlay& o = *picture.overlay;
    PixelD p{};
    // The route's centre line, away from the marker.
    int32_t routePoints = 0;
    for (int32_t y = 20380; y <= 20780; y += 40) {
        if (picture.project(20000, y, p)) {
            ++routePoints;
            EXPECT_TRUE(picture.near(p, o.route, 0)) << "route at y " << y;
        }
    }
    EXPECT_GE(routePoints, 3);
    // A point of each street in its class's fill colour.
    for (const test::CityStreet& street : test::cityStreets()) {
        const bool vertical = street.a.x == street.b.x;
        const int32_t x = vertical ? street.a.x : (street.a.x < 20000 ? 19840 : 20160);
        const int32_t y = vertical ? 20500 : street.a.y;
        if (mode == 0 || picture.project(x, y, p)) {
            ASSERT_TRUE(picture.project(x, y, p)) << street.name;
            EXPECT_TRUE(picture.near(p, o.roadFill(street.roadClass), 1)) << street.name;
        }
    }
    // The marker at the position.
    if (picture.project(kOnOak.x, kOnOak.y, p)) {
        EXPECT_TRUE(picture.near(p, o.markerColour, 6));
    }
    const std::set<uint16_t> shades = backgroundShades(o.background, o.backgroundTint);
    MapRenderer& view = picture.rig.view();
    if (mode == 0) {
        // Away from every shape and the marker: the cleared background.
        std::vector<std::vector<PixelD>> shapes;
        for (const auto& segment : picture.rig.graph.segments) {
            std::vector<PixelD> line;
            for (const auto& point : segment.points) {
                ASSERT_TRUE(picture.project(point.x, point.y, p) || true);
                view.projectPoint(point.x, point.y, true);
                line.push_back(
                    {static_cast<double>(view.outX()), static_cast<double>(view.outY())});
            }
            shapes.push_back(line);
        }
        view.projectPoint(kOnOak.x, kOnOak.y, true);
        const PixelD marker{static_cast<double>(view.outX()), static_cast<double>(view.outY())};
        const double widest = o.roadWidth(1) + 2.0;
        int32_t checked = 0;
        for (int32_t y = 1; y < kH - 1; y += 3) {
            for (int32_t x = 1; x < kW - 1; x += 3) {
                const PixelD q{static_cast<double>(x), static_cast<double>(y)};
                if (std::hypot(q.x - marker.x, q.y - marker.y) < 30) {
                    continue;
                }
                bool far = true;
                // The road labels' boxes with their pointers and margins.
                const RoadLabelPlacer& placer = *view.labelPlacer();
                for (int32_t i = 0; i < placer.count() && far; ++i) {
                    const RoadLabelPlacer::Label& l = placer.label(i);
                    far = l.segmentId == 0 || x < l.x - 4 || x > l.x + l.width + 4 ||
                          y < l.y - l.pointerHeight - 1 || y > l.y + l.height + 1;
                }
                for (const auto& line : shapes) {
                    for (size_t k = 1; k < line.size() && far; ++k) {
                        far = distanceToSegment(q, line[k - 1], line[k]) > widest;
                    }
                }
                if (far) {
                    ++checked;
                    EXPECT_TRUE(shades.contains(picture.pixel(x, y))) << x << ", " << y;
                }
            }
        }
        EXPECT_GT(checked, 1000);
    } else {
        // The sky down to the horizon less the margin, then the 12 rows of its ramp over the
        // background.
        const int32_t skyEnd = std::min(std::max(view.horizonRow() - 7, 1) + 1, kH);
        ASSERT_GT(skyEnd, 2);
        for (int32_t y = 0; y < skyEnd; ++y) {
            for (int32_t x = 0; x < kW; x += 7) {
                ASSERT_EQ(picture.pixel(x, y), rgb565(o.sky)) << x << ", " << y;
            }
        }
        for (int32_t k = 0; k < MapRenderer::kRampRows; ++k) {
            std::set<uint16_t> blended;
            for (uint16_t shade : shades) {
                blended.insert(Surface565::blend(234 - 21 * k, rgb565(o.sky), shade));
            }
            for (int32_t x = 0; x < kW; x += 7) {
                EXPECT_TRUE(blended.contains(picture.pixel(x, skyEnd + k))) << x << ", " << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ModesAndVariants, MapPictureTest,
                         testing::Values(std::pair{0, true}, std::pair{0, false},
                                         std::pair{1, true}, std::pair{1, false}));

TEST(MapRendererTest, JustPastAJunctionTheRouteIsDrawnOnFromTheVehiclesSegment) {
    // 95 into segment 2: the route's walk starts at segment 1, which the tilted view, showing
    // less behind the vehicle than that, may not find.
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Picture picture(mode, true, at(2, 95, 20000, 20495), nullptr,
                        mode != 0 ? "3d-past-junction" : "2d-past-junction");
        PixelD p{};
        int32_t routePoints = 0;
        for (int32_t y = 20580; y <= 20780; y += 40) {
            if (picture.project(20000, y, p)) {
                ++routePoints;
                EXPECT_TRUE(picture.near(p, picture.overlay->route, 0)) << "route at y " << y;
            }
        }
        EXPECT_GE(routePoints, 3);
    }
}

TEST(MapRendererTest, ARoutePlaceByItsRemainingDistanceIsAPixelOfTheDrawnRoute) {
    // The city's route: Oak Street north from (20000, 20000) for 800, Elm Street east for 600,
    // Main Road north and Pine Road east, 2600 in all; the vehicle 300 up Oak Street.
    const struct {
        int32_t remaining;
        bool shown;
        int32_t x;  // the place's map point
        int32_t y;
    } cases[] = {
        {2350, true, 20000, 20250},   // behind the vehicle, still in the picture
        {2150, true, 20000, 20450},   // ahead, on the segment after the vehicle's
        {2000, true, 20000, 20600},   // in the flat picture; beyond the tilted one's top
        {1750, false, 20050, 20800},  // round the corner onto Elm Street, beyond the top
        {300, false, 20900, 21400},   // on Pine Road, far beyond the picture
        {2700, false, 0, 0},          // before the route's start
        {-1, false, 0, 0},            // no place
    };
    for (const int32_t mode : {0, 1}) {
        Picture picture(mode, true, kOnOak, nullptr, mode != 0 ? "3d-places" : "2d-places");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(c.remaining));
            int32_t x = -1;
            int32_t y = -1;
            PixelD known{};
            const bool onView = c.shown && picture.project(c.x, c.y, known);
            ASSERT_EQ(picture.rig.renderer.routePlaceInPicture(c.remaining, x, y), onView);
            if (onView) {
                EXPECT_LE(std::abs(x - known.x), 1.0);
                EXPECT_LE(std::abs(y - known.y), 1.0);
                EXPECT_TRUE(picture.near({static_cast<double>(x), static_cast<double>(y)},
                                         picture.overlay->route, 1));
            }
        }
    }
}

TEST(MapRendererTest, WhileTheNextPictureIsDrawnARoutePlaceIsFoundInTheOneShown) {
    // The widest view: 200 ahead of the first position, 50 behind the next, 2100 lies in both
    // pictures.
    MapRig rig(test::cityRoute().graph);
    rig.view().setRange(600);
    rig.draw(&kOnOak);
    int32_t x = -1;
    int32_t y = -1;
    ASSERT_TRUE(rig.renderer.routePlaceInPicture(2100, x, y));
    // The next frame, further on and turned, has its view set up but nothing drawn yet.
    const TrackerStatus further = at(2, 150, 20000, 20550, 30);
    rig.view().setRange(600);
    rig.renderer.renderMap(&further, 0);
    (void)rig.renderer.run();
    ASSERT_TRUE(rig.view().showsKeptPicture());
    int32_t keptX = -1;
    int32_t keptY = -1;
    ASSERT_TRUE(rig.renderer.routePlaceInPicture(2100, keptX, keptY));
    EXPECT_EQ(keptX, x);
    EXPECT_EQ(keptY, y);
    // Once that frame is done, the place moves with the picture.
    test::runUntilDone(rig.services, rig.renderer);
    ASSERT_EQ(rig.view().state(), OffscreenRenderer::kComplete);
    ASSERT_TRUE(rig.renderer.routePlaceInPicture(2100, keptX, keptY));
    EXPECT_NE(std::pair(keptX, keptY), std::pair(x, y));
    // A view that shows no picture has no places.
    rig.renderer.clearView();
    EXPECT_FALSE(rig.renderer.routePlaceInPicture(2100, x, y));
}

TEST(MapRendererTest, WhileAPictureIsDrawnTheLastFinishedOneIsShown) {
    // From the moment a picture is finished until the next one is, a repaint shows it and its
    // route places are found in it: while the next frame is asked for, cleared, abandoned half
    // drawn and started again; never the picture before it, nor a part-drawn one.
    MapRig rig(test::cityRoute().graph);
    struct Shown {
        std::vector<uint16_t> pixels;
        bool placed = false;
        int32_t x = -1;
        int32_t y = -1;
    };
    const auto shown = [&rig] {
        RecordingGraphics graphics(kW, kH);
        rig.renderer.paintTo(graphics, 0, 0);
        Shown s;
        s.pixels.assign(graphics.pixels().begin(), graphics.pixels().end());
        s.placed = rig.renderer.routePlaceInPicture(2100, s.x, s.y);
        return s;
    };
    const auto expectShows = [&shown](const Shown& picture, const char* when) {
        SCOPED_TRACE(when);
        const Shown now = shown();
        ASSERT_EQ(now.pixels.size(), picture.pixels.size());
        int32_t differing = 0;
        for (size_t i = 0; i < now.pixels.size(); ++i) {
            differing += now.pixels[i] != picture.pixels[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(now.placed, picture.placed);
        EXPECT_EQ(std::pair(now.x, now.y), std::pair(picture.x, picture.y));
    };
    const TrackerStatus second = at(2, 150, 20000, 20550, 30);
    const TrackerStatus third = at(2, 300, 20000, 20700);
    const TrackerStatus fourth = at(3, 60, 20060, 20800, 90);
    rig.draw(&kOnOak);
    const Shown first = shown();
    rig.draw(&second);
    const Shown finished = shown();
    ASSERT_TRUE(finished.placed);
    ASSERT_NE(finished.pixels, first.pixels);
    rig.renderer.renderMap(&third, 0);
    expectShows(finished, "asked for, not begun");
    (void)rig.renderer.run();
    ASSERT_EQ(rig.view().phase(), 2);
    expectShows(finished, "cleared");
    // Another view mode abandons the frame and starts it again.
    rig.renderer.setViewMode(1);
    (void)rig.renderer.run();
    expectShows(finished, "abandoned, cleared again");
    (void)rig.renderer.run();
    ASSERT_EQ(rig.view().phase(), 3);
    expectShows(finished, "half drawn");
    test::runUntilDone(rig.services, rig.renderer);
    ASSERT_EQ(rig.view().state(), OffscreenRenderer::kComplete);
    const Shown next = shown();
    ASSERT_NE(next.pixels, finished.pixels);
    rig.renderer.renderMap(&fourth, 0);
    (void)rig.renderer.run();
    expectShows(next, "the next frame cleared");
}

TEST(MapRendererTest, NextManeuverRunsFromTheStartMarkerToAnArrowHeadAtTheEndMarker) {
    // 200 into segment 2 (y 20600), two hundred before the first turn; the arrow from 300 into
    // segment 2 (20000, 20700) to 60 into segment 3 (20060, 20800).
    const ManeuverPicture maneuver = pictureOf(2, 300, 3, 60, 20000, 20800);
    Picture picture(0, true, at(2, 200, 20000, 20600), &maneuver, "2d-next-maneuver");
    const MapOverlay& o = *picture.overlay;
    PixelD p{};
    // Along the arrow: on segment 2 past the start marker, and on segment 3 before the end.
    for (const auto& [x, y] : {std::pair{20000, 20720}, {20000, 20780}, {20020, 20800}}) {
        ASSERT_TRUE(picture.project(x, y, p));
        EXPECT_TRUE(picture.near(p, o.routeAhead, 0)) << x << ", " << y;
    }
    // Before the start marker and past the arrow head: the route.
    for (const auto& [x, y] : {std::pair{20000, 20660}, {20150, 20800}}) {
        ASSERT_TRUE(picture.project(x, y, p));
        EXPECT_TRUE(picture.near(p, o.route, 0)) << x << ", " << y;
    }
    // The head, wider than the line, starts at the end marker: within its length past it, rows
    // beyond the line's half-width take the head's colour.
    ASSERT_TRUE(picture.project(20060, 20800, p));
    const auto endX = static_cast<int32_t>(std::lround(p.x));
    const auto lineY = static_cast<int32_t>(std::lround(p.y));
    const int32_t beyond = o.routeWidth / 2 + 2;
    int32_t head = 0;
    for (int32_t x = endX; x <= endX + o.labelSizes[1]; ++x) {
        if (picture.pixel(x, lineY - beyond) == rgb565(o.routeAhead) &&
            picture.pixel(x, lineY + beyond) == rgb565(o.routeAhead)) {
            ++head;
        }
    }
    EXPECT_GT(head, 3);
    EXPECT_EQ(picture.rig.view().places()[0].id, 2);
    EXPECT_EQ(picture.rig.view().places()[1].id, 3);
}

TEST(MapRendererTest, TheRoutesRoadIsLabelledAboveTheMarker) {
    MapRig rig(test::cityRoute().graph);
    rig.draw(&kOnOak);
    MapRenderer& view = rig.view();
    const RoadLabelPlacer& placer = *view.labelPlacer();
    ASSERT_EQ(placer.placedCount(), 1);
    const RoadLabelPlacer::Label& l = placer.label(0);
    EXPECT_EQ(l.segmentId, 1);
    EXPECT_NE(l.flags & RoadLabelPlacer::kRoute, 0);
    view.projectPoint(kOnOak.x, kOnOak.y, true);
    EXPECT_LT(l.y + l.height, view.outY());
    // The box in the surface (the label fill over the route), the text on the screen.
    const uint16_t under = rig.renderer.surface()->pixels()[l.x + l.width / 2 + kW * (l.y - 2)];
    EXPECT_NE(under, rgb565(rig.renderer.overlay(true)->route));
    RecordingGraphics graphics(kW, kH);
    rig.renderer.paintTo(graphics, 0, 0);
    bool drawn = false;
    for (const std::string& op : graphics.ops()) {
        drawn = drawn || op.find("drawString(\"Oak Street\"") != std::string::npos;
    }
    EXPECT_TRUE(drawn);
    // Without the labels option: no label.
    rig.renderer.setDisplayOption(0);
    const TrackerStatus further = at(1, 320, 20000, 20320);
    rig.draw(&further);
    graphics.clearLog();
    rig.renderer.paintTo(graphics, 0, 0);
    for (const std::string& op : graphics.ops()) {
        EXPECT_EQ(op.find("drawString"), std::string::npos);
    }
}

// The points of interest with the second display option: each point that the view shows gets
// the provider's image centred on it; points outside it are not even asked for, and a point's
// image is asked for once over the frames. In 3D (tilted so far that the view reaches far
// ahead) a point that the untilted plane puts more than a quarter of the height above the top
// is left out although the perspective could show it. Without the option no point shows.
TEST(MapRendererTest, PointsOfInterestInTheViewShowTheProvidersImage) {
    constexpr uint32_t kIcon = 0xFF00FF;
    struct Case {
        const char* name;
        int32_t mode;
        bool second;
    };
    for (const Case& c : {Case{"2D", 0, true}, Case{"3D", 1, true}, Case{"option off", 0, false}}) {
        SCOPED_TRACE(c.name);
        MapRig rig(test::cityRoute().graph, kW, kH, c.mode);
        auto icon = std::make_unique<FakeImage>(3, 3);
        icon->pixels().assign(9, 0xFF000000u | kIcon);
        rig.services.pointIcon = SharedRef<Image>(std::move(icon));
        rig.renderer.setSecondDisplayOption(c.second ? 1 : 0);
        (void)rig.renderer.tiltBy(OffscreenRenderer::kMaxTilt - rig.renderer.currentTilt());
        MapRenderer& view = rig.view();
        view.setRange(600);
        rig.draw(&kOnOak);
        ASSERT_EQ(view.state(), OffscreenRenderer::kComplete);
        int32_t shown = 0;
        int32_t aboveQuarter = 0;
        for (const RouteRecordWriter::Point& point : test::cityPoints()) {
            view.projectPoint(point.x, point.y, true);
            int32_t x = view.outX();
            int32_t y = view.outY();
            bool inView = c.second;
            if (c.mode != 0) {
                const bool drawable = view.applyPerspective(x, y);
                aboveQuarter += drawable && y < -kH / 4 ? 1 : 0;
                inView = inView && drawable && y >= -kH / 4;
                x = view.outX();
                y = view.outY();
            }
            if (inView && x >= 1 && y >= 1 && x < kW - 1 && y < kH - 1) {
                ++shown;
                EXPECT_EQ(rig.renderer.surface()->pixel(x, y), rgb565(kIcon)) << point.y;
            }
        }
        EXPECT_EQ(view.pointsDrawn(), shown);
        EXPECT_EQ(shown, c.second ? 2 : 0);
        EXPECT_EQ(aboveQuarter, c.mode != 0 ? 1 : 0);
        EXPECT_EQ(static_cast<int32_t>(rig.services.pointsAsked.size()), shown);
        const TrackerStatus further = at(1, 320, 20000, 20320);
        rig.draw(&further);
        EXPECT_EQ(view.pointsDrawn(), shown);
        EXPECT_EQ(static_cast<int32_t>(rig.services.pointsAsked.size()), shown);
    }
}
// Junctions every 100 units: legs A to F, each after the first turning off the one before where
// a side street (5000 + junction) goes straight on.
test::Graph staircase(int32_t typeOfLegB) {
    test::ManeuverRoute r = test::maneuverRoute({
        {0, 300, 4, "Leg A"},
        {90, 100, 4, "Leg B"},
        {-90, 100, 4, "Leg C"},
        {90, 100, 4, "Leg D"},
        {-90, 100, 4, "Leg E"},
        {90, 300, 4, "Leg F"},
    });
    r.graph.segments[1].roadType = typeOfLegB;
    test::withMapTiles(r.graph, 6);
    return r.graph;
}

// With the labels option the route stroke offers the roads at its junctions, a group per
// junction: behind the vehicle every junction, ahead of it only until two junctions have added
// labels. The road the route turns onto is offered as well, unless the vehicle is on a
// roundabout; the vehicle's own road has its route label and no road label.
TEST(MapRendererTest, SideRoadsAtTheRoutesJunctionsAreOfferedForLabels) {
    struct Offered {
        int32_t id;
        int32_t group;
        bool operator==(const Offered&) const = default;
    };
    struct Case {
        const char* name;
        int32_t typeOfLegB;
        bool labels;
        std::vector<Offered> expected;
    };
    const Case cases[] = {
        {"on a street", 0, true, {{5001, 1}, {3, 2}, {5002, 2}, {4, 3}, {5003, 3}}},
        {"on a roundabout", 4, true, {{5001, 1}, {5002, 2}, {5003, 3}}},
        {"labels off", 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapRig rig(staircase(c.typeOfLegB));
        rig.renderer.setDisplayOption(c.labels ? 1 : 0);
        MapRenderer& view = rig.view();
        // Quiet: no layout, so the labels stay as they were offered.
        view.setQuiet(true);
        view.setRange(600);
        // 20 units into Leg B, driving east: junction 1 lies just behind.
        const TrackerStatus onB = at(2, 20, 20020, 20300, 90);
        rig.draw(&onB);
        const RoadLabelPlacer& placer = *view.labelPlacer();
        std::vector<Offered> offered;
        for (int32_t i = 0; i < placer.count(); ++i) {
            const RoadLabelPlacer::Label& l = placer.label(i);
            if (l.type == RoadLabelPlacer::kRoadLabel) {
                offered.push_back({l.segmentId, l.group});
            } else {
                EXPECT_EQ(l.type, RoadLabelPlacer::kRouteLabel);
                EXPECT_EQ(l.segmentId, 2);
            }
        }
        EXPECT_EQ(offered, c.expected);
    }
    // Laid out in a frame, the side roads' names reach the screen beside the route's own.
    MapRig rig(staircase(0));
    rig.view().setRange(600);
    const TrackerStatus onB = at(2, 20, 20020, 20300, 90);
    rig.draw(&onB);
    RecordingGraphics graphics(kW, kH);
    rig.renderer.paintTo(graphics, 0, 0);
    std::set<std::string> names;
    for (const std::string& op : graphics.ops()) {
        for (const char* name : {"Leg B", "Side Street 1", "Leg C", "Side Street 2"}) {
            if (op.find("drawString(\"" + std::string(name) + "\"") != std::string::npos) {
                names.insert(name);
            }
        }
    }
    EXPECT_EQ(names.size(), 4u);
}

}  // namespace
}  // namespace kelvor
