// The guidance screen in each of its layouts with the pictures of the build's image pack, drawn
// through the phone layer's graphics over a real map picture of the city: the arrow layouts show
// the large arrow and the next-turn sign, the map layouts the field box's maneuver sign, and no
// picture the screen asks for is missing. Each frame goes to KELVOR_TEST_PNG_DIR.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "guidance/TrackerStatus.h"
#include "navigation/render/Renderer.h"
#include "navigation/render/Surface565.h"
#include "navigation/screens/GuidanceScreen.h"
#include "platform/winapi/png/PngFile.h"
#include "platform/wince/WinFont.h"
#include "platform/wince/WinGraphics.h"
#include "tests/navigation/render/MapFixtures.h"
#include "tests/navigation/render/RendererFixtures.h"
#include "tests/navigation/screens/GuidanceFixture.h"
#include "tests/navigation/screens/RecordingGuidanceLink.h"
#include "tests/support/TestPictures.h"
#include "tests/support/pack/PackDrawingServices.h"
#include "ui/images/ImageCache.h"
#include "ui/images/ImageCatalog.h"
#include "ui/images/ManeuverImageNames.h"

namespace kelvor::test {
namespace {

constexpr int32_t kW = 240;
constexpr int32_t kH = 320;
// The maneuver ahead: a left turn; the one after it: a right turn.
constexpr int32_t kTurnLeft = 1;
constexpr int32_t kTurnRight = 2;

using test::pngPath;

std::string text(const String& s) {
    const std::unique_ptr<char[]> bytes = s.toMultiByte();
    return bytes ? bytes.get() : std::string();
}

// The guidance link whose maneuver pictures are the pack's, as the core looks them up.
class PackGuidanceLink final : public RecordingGuidanceLink {
public:
    explicit PackGuidanceLink(ImageCache& cache) : cache_(cache) {}

    SharedRef<Image> maneuverImage(int32_t mark, bool day) override {
        return named(std::string(day ? "maneuver/D" : "maneuver/N") +
                     std::to_string(kManeuverImageNames[static_cast<size_t>(mark)].number));
    }
    SharedRef<Image> largeManeuverImage(int32_t mark) override {
        return named(std::string("simple_nav/") +
                     kManeuverImageNames[static_cast<size_t>(mark)].arrow);
    }
    SharedRef<Image> nextManeuverImage(int32_t mark) override {
        return named(std::string("simple_nav/next_") +
                     kManeuverImageNames[static_cast<size_t>(mark)].arrow);
    }

private:
    SharedRef<Image> named(const std::string& name) {
        for (int32_t id = 0; id < ImageCatalog::kImageCount; ++id) {
            if (text(catalog_.nameOf(id)) == name) return cache_.getImage(id, true);
        }
        ADD_FAILURE() << "no catalogue image " << name;
        return {};
    }

    ImageCache& cache_;
    ImageCatalog catalog_{String(""), String("")};
};

class GuidancePackFrame : public GuidanceFixture {
protected:
    GuidancePackFrame() : pack(KELVOR_RUNTIME_ROOT, kW, kH), link(cache), route(services.sys) {
        const int32_t sizes[] = {Font::kSizeSmall, Font::kSizeMedium, Font::kSizeLarge,
                                 Font::kSizeHuge};
        for (int32_t i = 0; i < 7; ++i) {
            core.config.fonts[i] = WinFont::create(i < 4 ? 0 : Font::kBold, sizes[i % 4]);
        }
        cache.setLoader(&pack);
        // Every catalogue picture, by id, as the core's image cache hands them to the screen.
        const ImageCatalog catalog(String(""), String(""));
        for (int32_t id = 0; id < ImageCatalog::kImageCount; ++id) {
            if (!catalog.nameOf(id).isNull()) core.images[id] = cache.getImage(id, true);
        }
        services.ui = &core.config;
        link.view = &renderer;
        settings.night = false;
        EXPECT_EQ(load(route, cityRoute().graph, 8), RouteData::kTaken);
        renderer.requestRender(&route, nullptr, nullptr);
    }

    void drive(int32_t mode) {
        screen = std::make_unique<ModeScreen>(mode, context, 400, link);
        screen->init();
        screen->setSize(kW, kH);
        state.setText(String("Oak Street"));
        state.setRoadName(String("Elm Street"));
        state.setNextManeuverDistance(350);
        state.setSpeed(500);
        state.setMarks(kTurnLeft, 0);
        state.setNextSignMark(kTurnRight);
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
        }
    }

    // Paints the frame and writes it; the back buffer.
    std::unique_ptr<WinGraphics> frame(const std::string& name) {
        auto g = WinGraphics::create(nullptr, kW, kH, false);
        if (g == nullptr) {
            ADD_FAILURE() << "no back buffer";
            return g;
        }
        screen->paint(*g);
        EXPECT_TRUE(writePng(
            pngPath(name),
            std::span<const uint16_t>(g->pixels(), static_cast<size_t>(g->getRowStride()) * kH), kW,
            kH, g->getRowStride()));
        return g;
    }

    // How many pixels of the rectangle hold the colour.
    static int32_t count(const WinGraphics& g, int32_t x0, int32_t y0, int32_t w, int32_t h,
                         uint16_t colour) {
        int32_t n = 0;
        for (int32_t y = std::max(y0, 0); y < std::min(y0 + h, kH); ++y) {
            for (int32_t x = std::max(x0, 0); x < std::min(x0 + w, kW); ++x) {
                n += g.pixels()[static_cast<size_t>(y * g.getRowStride() + x)] == colour ? 1 : 0;
            }
        }
        return n;
    }

    PackDrawingServices pack;
    ImageCache cache;
    PackGuidanceLink link;
    TestRendererServices services;
    RouteData route;
    Renderer renderer{services};
    std::unique_ptr<ModeScreen> screen;
};

TEST_F(GuidancePackFrame, EveryLayoutDrawsWithThePacksPictures) {
    // The arrow's yellow, the colour the maneuver view's route arrow has by day.
    const uint16_t arrowYellow = Surface565::toRgb565(0xFFDD00);
    for (int32_t mode = 1; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        drive(mode);
        const std::unique_ptr<WinGraphics> g = frame("guidance_pack_mode" + std::to_string(mode));
        ASSERT_NE(g, nullptr);
        const UiElement& map = screen->mapArea();
        if (screen->arrowLayout()) {
            // The large arrow in the middle of the ground, the next-turn sign above the ground.
            EXPECT_GT(count(*g, map.left(), map.top(), map.width(), map.height(), arrowYellow),
                      100);
            EXPECT_GT(count(*g, 0, 0, kW, map.top(), arrowYellow), 5);
        } else {
            const GuidanceScreen::Layout& l = screen->layout();
            EXPECT_GT(count(*g, l.boxX, l.boxY, l.boxWidth, l.boxHeight, arrowYellow), 10);
        }
    }
    EXPECT_TRUE(pack.missing().empty());
}

}  // namespace
}  // namespace kelvor::test
