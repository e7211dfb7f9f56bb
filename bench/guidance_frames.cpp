// Whole guidance frames through the phone layer's graphics into an off-screen RGB565 frame of
// 240 x 320 or 480 x 640, for the instruction counts that guidance_frames.sh takes under
// callgrind. One figure per run, named by the first argument:
//   map      per frame one map render of the generated 50 km route at a new position (all
//            phases) and one full repaint of the guidance screen in layout 1 (map layout), 2D;
//   map3d    the same with the 3D map;
//   arrow    one full repaint of layout 2 (arrow layout; no map render);
//   repaint  one full repaint of layout 1 over a finished picture, without rendering.
// The second argument is the number of frames (40 by default), the third the frame's size as
// WIDTHxHEIGHT (240x320 by default; the script also counts 480x640). Callgrind counts only the frames:
// the program switches its instrumentation on just before the first frame and off after the
// last (run it with --instr-atstart=no). It prints a checksum of the last frame, so that no
// frame is left out.

#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "guidance/NavSession.h"
#include "guidance/Polyline.h"
#include "guidance/SegmentShape.h"
#include "guidance/TrackerStatus.h"
#include "navigation/render/Renderer.h"
#include "navigation/screens/GuidanceScreenContext.h"
#include "platform/Font.h"
#include "platform/wince/WinFont.h"
#include "platform/wince/WinGraphics.h"
#include "platform/wince/WinImage.h"
#include "tests/navigation/render/MapFixtures.h"
#include "tests/navigation/render/RendererFixtures.h"
#include "tests/navigation/screens/RecordingGuidanceLink.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "tests/support/ui/FakeCore.h"

namespace {

using namespace kelvor;


// An opaque or translucent platform image of one colour.
SharedRef<Image> platformImage(int32_t width, int32_t height, uint32_t argb) {
    const std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height),
                                       argb);
    return SharedRef<Image>(WinImage::fromPixels(pixels, width, height, (argb >> 24) != 0xff));
}

struct Frames {
    Frames(int32_t mode, int32_t viewMode, int32_t width, int32_t height)
        : w(width), h(height), route(services.sys) {
        const int32_t sizes[] = {Font::kSizeSmall, Font::kSizeMedium, Font::kSizeLarge,
                                 Font::kSizeHuge};
        for (int32_t i = 0; i < 7; ++i) {
            core.config.fonts[i] = WinFont::create(i < 4 ? 0 : Font::kBold, sizes[i % 4]);
        }
        core.config.scale = 96;
        (void)core.setTexts("323\tArrive\n564\tm\n566\tkm\n588\tNotice\n");
        core.images[51] = platformImage(20, 16, 0xff404040);
        core.images[69] = platformImage(24, 18, 0xff404040);
        core.images[104] = platformImage(30, 30, 0xff202020);
        core.images[220] = platformImage(40, 40, 0xff202020);
        link.large[5] = platformImage(64, 64, 0xc0ffffff);
        link.next[7] = platformImage(32, 32, 0xc0202020);
        link.view = &renderer;
        // The main loop's seven map layers: position marks, the car in 2D and 3D by day and by
        // night.
        for (int32_t layer = 1; layer <= 7; ++layer) {
            renderer.setLayer(layer, platformImage(24, 24, 0x80c02020));
        }
        settings.night = false;
        graphics = WinGraphics::create(nullptr, w, h, false);
        loaded = graphics != nullptr && test::load(route, path.graph, 64) == RouteData::kTaken;

        screen = std::make_unique<test::ModeScreen>(mode, context, 400, link);
        screen->init();
        screen->setSize(w, h);
        NavStateRecord& state = session.displayState;
        state.setText(String("Oak Street"));
        state.setRoadName(String("HWY 101"));
        state.setNextManeuverDistance(350);
        state.setSpeed(500);
        state.setMarks(5, 0);
        state.setNextSignMark(7);
        screen->onShow();

        renderer.requestRender(&route, nullptr, nullptr);
        renderer.setViewMode(viewMode);
        const UiElement& map = screen->mapArea();
        renderer.showMap(map.width(), map.height(), 0);
    }

    // The vehicle halfway along the k-th route segment, heading along it.
    bool place(size_t k, TrackerStatus& status) {
        const int32_t id = path.routeIds[k % path.routeIds.size()];
        SegmentShape shape;
        if (route.fillShape(id, shape) != RouteData::kFound || shape.pointCount < 2) {
            return false;
        }
        const int32_t offset = path.lengths[k % path.lengths.size()] / 2;
        Polyline::Point p;
        (void)Polyline::pointAtDistance(p, &shape, true, offset);
        const int32_t dx = shape.xs[1] - shape.xs[0];
        const int32_t dy = shape.ys[1] - shape.ys[0];
        status.segmentId = id;
        status.distanceIn = offset;
        status.x = p.x;
        status.y = p.y;
        status.heading = dx > 0 ? 90 : (dx < 0 ? 270 : (dy >= 0 ? 0 : 180));
        return true;
    }

    // All phases of one map picture.
    bool render(size_t k) {
        TrackerStatus status;
        if (!place(k, status)) {
            return false;
        }
        renderer.renderMap(&status, 0);
        while (renderer.run() != -1) {
        }
        return true;
    }

    void repaint() { screen->paint(*graphics); }

    uint32_t checksum() const {
        uint32_t sum = 0;
        for (int32_t i = 0; i < graphics->getRowStride() * h; ++i) {
            sum = sum * 31 + graphics->pixels()[i];
        }
        return sum;
    }

    int32_t w;
    int32_t h;
    FakeCore core;
    test::PlainPlaces places;
    test::NoStoredPosition stored;
    NavSession session{core.services, places, stored};
    test::FakeNavigationSettings settings;
    GuidanceScreenContext context{core, session, settings};
    test::TestRendererServices services;
    RouteData route;
    test::ManeuverRoute path = test::longRoute();
    Renderer renderer{services};
    test::RecordingGuidanceLink link;
    std::unique_ptr<WinGraphics> graphics;
    std::unique_ptr<test::ModeScreen> screen;
    bool loaded = false;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string figure = argc > 1 ? argv[1] : "map";
    const int32_t count = argc > 2 ? std::atoi(argv[2]) : 40;
    int32_t width = 240;
    int32_t height = 320;
    const bool sized =
        argc <= 3 || (std::sscanf(argv[3], "%dx%d", &width, &height) == 2 && width > 0 &&
                      height > 0 && width <= 4096 && height <= 4096);
    const bool map = figure == "map" || figure == "map3d";
    if ((!map && figure != "arrow" && figure != "repaint") || count < 1 || !sized) {
        std::fprintf(stderr, "usage: %s map|map3d|arrow|repaint [frames] [WIDTHxHEIGHT]\n",
                     argv[0]);
        return 2;
    }
    Frames frames(figure == "arrow" ? 2 : 1, figure == "map3d" ? 1 : 0, width, height);
    // The first picture and paint outside the count: fonts, overlays and the field boxes are
    // made once.
    if (!frames.loaded || !frames.render(0)) {
        std::fprintf(stderr, "the route did not load\n");
        return 1;
    }
    frames.repaint();
    // A new position each frame, spread over the whole route.
    const size_t stride = frames.path.routeIds.size() / static_cast<size_t>(count) + 1;
    CALLGRIND_START_INSTRUMENTATION;
    for (int32_t i = 1; i <= count; ++i) {
        if (map && !frames.render(static_cast<size_t>(i) * stride)) {
            return 1;
        }
        frames.repaint();
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("%s at %dx%d: %d frames, checksum %08x\n", figure.c_str(), width, height, count,
                frames.checksum());
    return 0;
}
