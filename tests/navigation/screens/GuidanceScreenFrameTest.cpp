// Whole guidance frames through the platform's graphics: the screen over a real map picture of
// the city, in a map layout and an arrow layout, drawn into a 240 x 320 RGB565 frame, written as
// a PNG and checked on the PNG read back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

    // The screen of the mode in guidance state 0, on the first leg of the city, 350 m before
    // the turn at a normal speed; in map layouts the map picture is rendered at the map area's
    // size.
    void drive(int32_t mode) {
        screen = std::make_unique<ModeScreen>(mode, context, 400, link);
        screen->init();
        screen->setSize(kW, kH);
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
            TrackerStatus status;
            status.segmentId = 1;
            status.distanceIn = 300;
            status.x = 20000;
            status.y = 20300;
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
