// Whole guidance frames through the platform's graphics: the screen over a real map picture of
// the city, in a map layout and an arrow layout, drawn into a 240 x 320 RGB565 frame, written as
// a PNG and checked on the PNG read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "guidance/ManeuverPicture.h"
#include "guidance/TrackerStatus.h"
#include "navigation/render/MapRenderer.h"
#include "navigation/render/Renderer.h"
#include "navigation/render/RoadLabelPlacer.h"
#include "navigation/render/Surface565.h"
#include "navigation/screens/ApproachBar.h"
#include "navigation/screens/GuidanceScreen.h"
#include "platform/winapi/png/PngFile.h"
#include "platform/wince/WinFont.h"
#include "platform/wince/WinGraphics.h"
#include "tests/navigation/render/MapFixtures.h"
#include "tests/navigation/render/RendererFixtures.h"
#include "tests/navigation/screens/GuidanceFixture.h"
#include "tests/navigation/screens/RecordingGuidanceLink.h"
#include "tests/support/TestPictures.h"

namespace kelvor::test {
namespace {

constexpr int32_t kW = 240;
constexpr int32_t kH = 320;

using test::pngPath;

struct Rect {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
    bool contains(int32_t px, int32_t py) const {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
};

// The phone's screen sizes, upright and held across.
struct ScreenSize {
    int32_t w;
    int32_t h;
};
constexpr ScreenSize kScreenSizes[] = {{240, 320}, {320, 240}, {480, 640}, {640, 480}};

// What a road label draws, in the pixels its origin (dx, dy) gives: its box with the margins
// (c on each side), from its pointer's height above its y down to below the pointer's tip.
struct LabelExtent {
    int32_t left;
    int32_t right;  // its last column
    int32_t top;
    int32_t bottom;  // below the pointer's tip
    bool meets(const Rect& r) const {
        return left < r.x + r.w && right >= r.x && top < r.y + r.h && bottom > r.y;
    }
};

LabelExtent extentOf(const RoadLabelPlacer::Label& label, int32_t c, int32_t dx = 0,
                     int32_t dy = 0) {
    return {dx + label.x - 2 * c, dx + label.x + label.width + 2 * c,
            dy + label.y - label.pointerHeight, dy + label.y + label.height};
}

class GuidanceScreenFrame : public GuidanceFixture {
protected:
    GuidanceScreenFrame() : route(services.sys) {
        // The platform's own fonts, so that the layout measures what the graphics draws.
        const int32_t sizes[] = {Font::kSizeSmall, Font::kSizeMedium, Font::kSizeLarge,
                                 Font::kSizeHuge};
        for (int32_t i = 0; i < 7; ++i) {
            core.config.fonts[i] = WinFont::create(i < 4 ? 0 : Font::kBold, sizes[i % 4]);
        }
        core.images[51] = fakeImage(20, 16);
        core.images[69] = fakeImage(24, 18);
        core.images[104] = fakeImage(30, 30);
        core.images[220] = fakeImage(40, 24);
        link.large[5] = fakeImage(60, 50);
        link.next[7] = fakeImage(24, 21);
        services.ui = &core.config;
        link.view = &renderer;
        settings.night = false;
        EXPECT_EQ(load(route, cityRoute().graph, 8), RouteData::kTaken);
        renderer.requestRender(&route, nullptr, nullptr);
    }

    // The screen of the mode in guidance state 0 at a screen size, on the first leg of the
    // city (by default 300 units along it), 350 m before the turn at a normal speed; in map
    // layouts the map picture is rendered at the map area's size.
    void drive(int32_t mode, int32_t w = kW, int32_t h = kH, int32_t along = 300) {
        driveAt(mode, w, h, onCityRoute(along));
    }

    // The tracker's status at a distance along the city's route: its legs run north, east,
    // north and east, 800, 600, 600 and 600 units, in segments of 400 units at most.
    static TrackerStatus onCityRoute(int32_t along) {
        const struct {
            int32_t length;
            int32_t dx;
            int32_t dy;
            int32_t heading;
        } legs[] = {{800, 0, 1, 0}, {600, 1, 0, 90}, {600, 0, 1, 0}, {600, 1, 0, 90}};
        TrackerStatus status;
        int32_t x = 20000;
        int32_t y = 20000;
        int32_t segment = 1;
        for (const auto& leg : legs) {
            if (along < leg.length || &leg == &legs[3]) {
                const int32_t in = std::min(along, leg.length);
                status.segmentId = segment + in / 400;
                status.distanceIn = in % 400;
                status.x = x + leg.dx * in;
                status.y = y + leg.dy * in;
                status.heading = leg.heading;
                return status;
            }
            along -= leg.length;
            x += leg.dx * leg.length;
            y += leg.dy * leg.length;
            segment += (leg.length + 399) / 400;
        }
        return status;
    }

    // The picture description of the first turn, right from Oak Street (segment 2) into Elm
    // Street (segment 3): the map offers a label for the road after it.
    static ManeuverPicture firstTurn() {
        ManeuverPicture p;
        p.reset();
        PicturePiece from;
        from.segmentId = 2;
        from.role = PicturePiece::kRouteRole;
        from.startMarkerKind = PicturePiece::kArrowStart;
        from.startMarkerOffset = 300;
        PicturePiece to;
        to.segmentId = 3;
        to.role = PicturePiece::kRouteRole;
        to.endMarkerKind = PicturePiece::kArrowEnd;
        to.endMarkerOffset = 200;
        p.pieces = {from, to};
        p.centreX = 20000;
        p.centreY = 20800;
        return p;
    }

    void driveAt(int32_t mode, int32_t w, int32_t h, const TrackerStatus& at,
                 const ManeuverPicture* maneuver = nullptr) {
        screen = std::make_unique<ModeScreen>(mode, context, 400, link);
        screen->init();
        screen->setSize(w, h);
        state.setText(String("Oak Street"));
        state.setRoadName(String("Elm Street"));
        state.setNextManeuverDistance(350);
        state.setSpeed(500);
        state.setMarks(5, 0);
        state.setNextSignMark(7);
        screen->onShow();
        if (!screen->arrowLayout()) {
            const UiElement& map = screen->mapArea();
            renderer.showMap(map.width(), map.height(), 0);
            renderer.setManeuvers(maneuver);
            TrackerStatus status = at;
            renderer.renderMap(&status, 0);
            runUntilDone(services, renderer);
            ASSERT_FALSE(renderer.isBusy());
        }
    }

    // Paints the frame, writes it and reads it back.
    std::vector<uint16_t> frame(const std::string& name) {
        auto g = WinGraphics::create(nullptr, kW, kH, false);
        EXPECT_NE(g, nullptr);
        if (g == nullptr) {
            return {};
        }
        screen->paint(*g);
        const std::string path = pngPath(name);
        EXPECT_TRUE(writePng(
            path,
            std::span<const uint16_t>(g->pixels(), static_cast<size_t>(g->getRowStride()) * kH), kW,
            kH, g->getRowStride()));
        std::vector<uint16_t> pixels;
        int32_t w = 0;
        int32_t h = 0;
        EXPECT_TRUE(readPng(path, pixels, w, h));
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        return pixels;
    }

    // What the picture draws over its own surface (the road labels' texts, its icons): the
    // pixels where its paint alone differs from the surface.
    std::vector<bool> pictureOverlays(const UiElement& map) {
        auto g = WinGraphics::create(nullptr, kW, kH, false);
        std::vector<bool> over(static_cast<size_t>(kW) * kH, false);
        renderer.paintTo(*g, map.left(), map.top());
        const Surface565& surface = *renderer.surface();
        for (int32_t y = 0; y < map.height(); ++y) {
            for (int32_t x = 0; x < map.width(); ++x) {
                const uint16_t painted = g->pixels()[static_cast<size_t>(
                    (map.top() + y) * g->getRowStride() + map.left() + x)];
                over[static_cast<size_t>((map.top() + y) * kW + map.left() + x)] =
                    painted != surface.pixels()[static_cast<size_t>(y * surface.width() + x)];
            }
        }
        return over;
    }

    static uint16_t at(const std::vector<uint16_t>& pixels, int32_t x, int32_t y) {
        return pixels[static_cast<size_t>(y * kW + x)];
    }

    TestRendererServices services;
    RouteData route;
    Renderer renderer{services};
    RecordingGuidanceLink link;
    std::unique_ptr<ModeScreen> screen;
};

TEST_F(GuidanceScreenFrame, TheMapLayoutShowsTheRenderersPictureInItsFrame) {
    drive(1);
    const std::vector<uint16_t> pixels = frame("guidance_frame_mode1");
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kW) * kH);
    const UiElement& map = screen->mapArea();
    const GuidanceScreen::Layout& l = screen->layout();
    const Rect box{l.boxX, l.boxY, l.boxWidth, l.boxHeight};
    const std::vector<bool> over = pictureOverlays(map);
    const Surface565& surface = *renderer.surface();

    // Inside the frame lines (the last column and row carry them).
    int32_t compared = 0;
    int32_t differing = 0;
    for (int32_t y = map.top(); y < map.bottom(); ++y) {
        for (int32_t x = map.left(); x < map.right(); ++x) {
            if (box.contains(x, y) || over[static_cast<size_t>(y * kW + x)]) {
                continue;
            }
            ++compared;
            const uint16_t expected = surface.pixels()[static_cast<size_t>(
                (y - map.top()) * surface.width() + x - map.left())];
            differing += at(pixels, x, y) != expected ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    // Most of the map area is compared: the box and the labels are small.
    EXPECT_GT(compared, map.width() * map.height() * 3 / 4);

    const uint16_t frameLine =
        Surface565::toRgb565(static_cast<uint32_t>(screen->colours().mapFrame));
    for (const int32_t x : {0, 60, 120, 200, kW - 1}) {
        EXPECT_EQ(at(pixels, x, map.top() - 1), frameLine) << x;
        EXPECT_EQ(at(pixels, x, map.bottom()), frameLine) << x;
    }
}

TEST_F(GuidanceScreenFrame, EveryLabelsTextLiesWithinItsBox) {
    drive(1);
    const std::vector<uint16_t> pixels = frame("guidance_frame_labels");
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kW) * kH);
    const UiElement& map = screen->mapArea();
    const std::vector<bool> over = pictureOverlays(map);
    const auto* view = dynamic_cast<const MapRenderer*>(renderer.view());
    ASSERT_NE(view, nullptr);
    const RoadLabelPlacer& placer = *view->labelPlacer();
    int32_t labels = 0;
    for (int32_t i = 0; i < placer.count(); ++i) {
        const RoadLabelPlacer::Label& l = placer.label(i);
        if (l.segmentId == 0 || placer.text(i).isNull() || placer.text(i).length() == 0) {
            continue;
        }
        ++labels;
        // The text's rows; its pixels are the picture's own paint over the surface there.
        const int32_t top = map.top() + l.y - l.pointerHeight;
        int32_t inside = 0;
        int32_t outside = 0;
        for (int32_t y = std::max(top, map.top()); y < std::min(top + l.height, map.bottom());
             ++y) {
            for (int32_t x = map.left(); x < map.right(); ++x) {
                if (!over[static_cast<size_t>(y * kW + x)]) {
                    continue;
                }
                const int32_t vx = x - map.left();
                const bool within = vx >= l.x && vx < l.x + l.width;
                // Only what lies beside this box: other labels and icons are further off.
                if (within) {
                    ++inside;
                } else if (vx >= l.x - 12 && vx < l.x + l.width + 12) {
                    ++outside;
                }
            }
        }
        EXPECT_GT(inside, 0) << i;
        EXPECT_EQ(outside, 0) << i;
    }
    EXPECT_GT(labels, 0);
}

TEST_F(GuidanceScreenFrame, RoadLabelsKeepClearOfEveryImageOverTheMap) {
    // Sound off, no GPS, the route's end reached, a traffic event ahead and a traffic offer
    // open: the screen draws the sound image in the map's bottom right corner, the GPS-off
    // image in its bottom left, the route-end and event images in its top left and the traffic
    // box, here across the middle of the map's left half. Large images, so that they stand
    // where the labels of the first leg go: no label drawn meets any of them.
    const int32_t c = (services.scale + 50) / 100;
    const ManeuverPicture turn = firstTurn();
    core.images[10] = fakeImage(90, 50);  // the route's end
    core.images[51] = fakeImage(70, 40);  // GPS off
    core.images[69] = fakeImage(60, 40);  // sound off
    link.eventImage = fakeImage(40, 80);
    link.muted = true;
    settings.online = true;
    session.trafficPoints = true;
    link.hasEvent = true;
    link.event.metresAhead = 500;
    link.alternatives = 1;
    link.deadline = -1;
    state.setPositionLost(true);
    state.setRouteEnd(true);
    int32_t roadLabels = 0;
    for (const ScreenSize& size : kScreenSizes) {
        for (int32_t along = 100; along <= 750; along += 50) {
            SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " at " +
                         std::to_string(along));
            driveAt(1, size.w, size.h, onCityRoute(along), &turn);
            const UiElement& map = screen->mapArea();
            const GuidanceScreen::Layout& l = screen->layout();
            const Rect traffic{map.left(), map.top() + map.height() / 3, map.width() / 2,
                               map.height() / 4};
            screen->setTrafficBox(traffic.x, traffic.y, traffic.w, traffic.h);
            // The box shows after the frame at this place: the picture is laid out again at
            // once, with no new fix.
            screen->onShow();
            runUntilDone(services, renderer);
            const Rect images[] = {
                {l.boxX, l.boxY, l.boxWidth, l.boxHeight},
                {l.soundX - 30, l.soundY - 20, 60, 40},
                {l.gpsOffX, l.gpsOffY - 40, 70, 40},
                {map.left() + 5, map.top() + 5, 90, 50},
                {l.eventX, l.eventY, 40, 80},
                traffic,
            };
            const auto* view = dynamic_cast<const MapRenderer*>(renderer.view());
            ASSERT_NE(view, nullptr);
            const RoadLabelPlacer& placer = *view->labelPlacer();
            for (int32_t i = 0; i < placer.count(); ++i) {
                const RoadLabelPlacer::Label& label = placer.label(i);
                if (label.segmentId == 0) {
                    continue;
                }
                roadLabels += (label.flags & RoadLabelPlacer::kRoute) == 0 ? 1 : 0;
                const LabelExtent drawn = extentOf(label, c, map.left(), map.top());
                for (const Rect& r : images) {
                    EXPECT_FALSE(drawn.meets(r))
                        << i << " at " << label.x << "," << label.y << " meets " << r.x << ","
                        << r.y << " " << r.w << "x" << r.h;
                }
            }
        }
    }
    EXPECT_GT(roadLabels, 0);
}

TEST_F(GuidanceScreenFrame, RoadLabelsLieWholeInTheMapAreaAndClearOfTheDistanceBox) {
    // Along the first leg at each screen size the labels of the road after the turn and of the
    // side street straight on come near the map area's edges and under the distance box in its
    // top right corner, which is see-through: each label drawn (its box with margins, down to
    // its pointer's tip) lies whole in the map area and clear of the box.
    const int32_t c = (services.scale + 50) / 100;
    const ManeuverPicture turn = firstTurn();
    int32_t roadLabels = 0;
    for (const ScreenSize& size : kScreenSizes) {
        for (int32_t along = 100; along <= 750; along += 50) {
            SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " at " +
                         std::to_string(along));
            driveAt(1, size.w, size.h, onCityRoute(along), &turn);
            const UiElement& map = screen->mapArea();
            const GuidanceScreen::Layout& l = screen->layout();
            const Rect box{l.boxX - map.left(), l.boxY - map.top(), l.boxWidth, l.boxHeight};
            const auto* view = dynamic_cast<const MapRenderer*>(renderer.view());
            ASSERT_NE(view, nullptr);
            ASSERT_EQ(view->width(), map.width());
            const RoadLabelPlacer& placer = *view->labelPlacer();
            for (int32_t i = 0; i < placer.count(); ++i) {
                const RoadLabelPlacer::Label& label = placer.label(i);
                if (label.segmentId == 0) {
                    continue;
                }
                roadLabels += (label.flags & RoadLabelPlacer::kRoute) == 0 ? 1 : 0;
                const LabelExtent drawn = extentOf(label, c);
                EXPECT_GE(drawn.left, 0) << i;
                EXPECT_LT(drawn.right, map.width()) << i;
                EXPECT_GE(drawn.top, 0) << i;
                EXPECT_LE(drawn.bottom, map.height()) << i;
                EXPECT_FALSE(drawn.meets(box)) << i << " at " << label.x << "," << label.y;
            }
        }
    }
    // Not only the route's own label, which sits beside the marker.
    EXPECT_GT(roadLabels, 0);
}

TEST_F(GuidanceScreenFrame, InTheTiltedViewEachRoadLabelPointsAtADrawnRoad) {
    // The tilted view draws roads only up to its far edge, well below the horizon; beyond it
    // lies bare ground. Along the whole route at each screen size, below the tip of each
    // label's pointer (above a label that hangs below its road) some road is drawn: something
    // of the picture that is neither ground nor another label's box.
    const int32_t m = (services.scale + 5) * 10 / 100;
    const int32_t c = (services.scale + 50) / 100;
    const ManeuverPicture turn = firstTurn();
    int32_t roadLabels = 0;
    // At 640 x 480, 200 units before the turn, Elm Street runs along the roads' far edge: its
    // centre line a little beyond it, its edge drawn. Its label stays.
    bool farEdgeLabel = false;
    for (const ScreenSize& size : kScreenSizes) {
        for (int32_t along = 100; along <= 2400; along += 100) {
            SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " at " +
                         std::to_string(along));
            driveAt(1, size.w, size.h, onCityRoute(along), &turn);
            renderer.setViewMode(1);
            runUntilDone(services, renderer);
            const Surface565& surface = *renderer.surface();
            const int32_t w = surface.width();
            const int32_t h = surface.height();
            const auto pixel = [&](int32_t x, int32_t y) {
                return surface.pixels()[static_cast<size_t>(y * w + x)];
            };
            const auto* view = dynamic_cast<const MapRenderer*>(renderer.view());
            ASSERT_NE(view, nullptr);
            ASSERT_NE(view->mode3d(), 0);
            const RoadLabelPlacer& placer = *view->labelPlacer();
            const auto onABox = [&](int32_t x, int32_t y) {
                for (int32_t i = 0; i < placer.count(); ++i) {
                    const RoadLabelPlacer::Label& l = placer.label(i);
                    const int32_t top = l.y - l.pointerHeight;
                    if (l.segmentId != 0 && x >= l.x - 2 * c && x <= l.x + l.width + 2 * c &&
                        y >= top && y <= top + l.height) {
                        return true;
                    }
                }
                return false;
            };
            // The ground's hatch colours: those of a few rows just below the sky, where no
            // road reaches.
            std::set<uint16_t> ground;
            for (int32_t y = view->horizonRow() + 10; y < view->horizonRow() + 14; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    if (!onABox(x, y)) {
                        ground.insert(pixel(x, y));
                    }
                }
            }
            ASSERT_FALSE(ground.empty());
            for (int32_t i = 0; i < placer.count(); ++i) {
                const RoadLabelPlacer::Label& l = placer.label(i);
                if (l.segmentId == 0 || (l.flags & RoadLabelPlacer::kRoute) != 0) {
                    continue;
                }
                ++roadLabels;
                farEdgeLabel = farEdgeLabel || (size.w == 640 && along == 600 && l.segmentId == 3);
                const bool below = (l.flags & RoadLabelPlacer::kBelow) != 0;
                const int32_t tip = l.y + l.height;
                const int32_t rowFrom = below ? l.y - 2 * m - 4 : tip + 1;
                const int32_t rowTo = below ? l.y - 1 : tip + 2 * m + 4;
                int32_t road = 0;
                for (int32_t y = std::max(rowFrom, 0); y <= std::min(rowTo, h - 1); ++y) {
                    for (int32_t x = std::max(l.anchorViewX - 2 * m - 4, 0);
                         x <= std::min(l.anchorViewX + 2 * m + 4, w - 1); ++x) {
                        const uint16_t p = pixel(x, y);
                        road += !ground.contains(p) && !onABox(x, y) ? 1 : 0;
                    }
                }
                EXPECT_GT(road, 0) << "label " << i << " of " << l.segmentId << " at "
                                   << l.anchorViewX << "," << tip;
            }
        }
    }
    EXPECT_GT(roadLabels, 0);
    EXPECT_TRUE(farEdgeLabel);
}

TEST_F(GuidanceScreenFrame, TheArrowLayoutShowsTheArrowOnItsGround) {
    drive(2);
    const std::vector<uint16_t> pixels = frame("guidance_frame_mode2");
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kW) * kH);
    const UiElement& map = screen->mapArea();
    const ApproachBar& bar = *screen->approachBar();
    // One bar at 350 m at a normal speed: the lowest of the five places.
    const Rect barRect{bar.left(), bar.top() + 4 * (bar.barHeight() + 3), bar.width(),
                       bar.barHeight()};
    const Rect arrow{map.left() + map.width() / 2 - 30, map.top() + map.height() / 2 - 25, 60, 50};
    const uint16_t ground = Surface565::toRgb565(GuidanceScreen::kArrowGround);
    const uint16_t barColour = Surface565::toRgb565(0x939799);

    int32_t groundPixels = 0;
    int32_t barPixels = 0;
    int32_t other = 0;
    for (int32_t y = map.top(); y < map.bottom(); ++y) {
        for (int32_t x = map.left(); x <= map.right(); ++x) {
            const uint16_t p = at(pixels, x, y);
            if (arrow.contains(x, y)) {
                continue;
            }
            if (barRect.contains(x, y)) {
                barPixels += p == barColour ? 1 : 0;
            } else if (p == ground) {
                ++groundPixels;
            } else {
                ++other;
            }
        }
    }
    EXPECT_EQ(other, 0);
    EXPECT_EQ(barPixels, barRect.w * barRect.h);
    EXPECT_GT(groundPixels, 0);
    const uint16_t frameLine =
        Surface565::toRgb565(static_cast<uint32_t>(screen->colours().mapFrame));
    for (const int32_t x : {0, 120, kW - 1}) {
        EXPECT_EQ(at(pixels, x, map.top() - 1), frameLine) << x;
        EXPECT_EQ(at(pixels, x, map.bottom()), frameLine) << x;
    }
}

}  // namespace
}  // namespace kelvor::test
