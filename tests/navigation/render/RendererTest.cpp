/*
 * Drives a Renderer through its calls for maneuver pictures and checks what can be seen from
 * outside: the view's state, the surface's pixels, the scheduler task and what the listener heard.
 * The table cases share one pattern: show a view, hand it a picture, ask for the render, then run
 * the task, either phase by phase with run() or by scheduler passes. Until the task runs, a
 * requested picture stays busy, and several cases stop there on purpose. The last test builds the
 * renderer through the main loop instead, over a fake core.
 */
#include "navigation/render/Renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "navigation/render/CoreRendererServices.h"
#include "navigation/render/ManeuverRenderer.h"
#include "navigation/render/Surface565.h"
#include "tests/navigation/render/RendererFixtures.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor {
namespace {

// Width and height differ, so swapping them would show in the checks of the painted size.
constexpr int32_t kW = 120;
constexpr int32_t kH = 100;

// Member order matters: route and renderer are built from services, so services must come first.
// Destruction runs in reverse, so the renderer goes while the listener and services it refers to
// still exist.
struct Rig {
    Rig() {
        EXPECT_TRUE(route.load(test::tJunctionTurningRight()));
        EXPECT_EQ(renderer.requestRender(&route.route, &route.projection, &route.history), 1);
        renderer.setRenderListener(&listener);
    }

    // A maneuver view with the junction's picture, drawn to the end.
    void drawPicture() {
        // The view has to exist before it gets a description, and the render is requested last.
        // The run stops after 50 passes even if the view is still busy, so a case that depends on
        // a finished picture checks the state itself.
        renderer.showManeuver(kW, kH);
        renderer.setManeuvers(&route.picture);
        renderer.renderManeuver();
        test::runUntilDone(services, renderer);
    }

    // Answers -9 when there is no view, so a check can compare states without dereferencing null.
    int32_t state() const { return renderer.view() != nullptr ? renderer.view()->state() : -9; }

    test::TestRendererServices services;
    test::PictureRoute route{services.sys};
    test::RecordingListener listener;
    Renderer renderer{services};
};

TEST(RendererTest, OperationsOnTheViewAndTheTask) {
    struct Case {
        const char* what;
        std::function<void(Rig&)> check;
    };
    const std::vector<Case> cases = {
        {"showManeuver with a zero size changes nothing",
         [](Rig& r) {
             r.drawPicture();
             // The view's address is kept to show that neither call replaced it; width and height
             // are zeroed in turn because either alone must be refused.
             const OffscreenRenderer* view = r.renderer.view();
             r.renderer.showManeuver(0, kH);
             r.renderer.showManeuver(kW, 0);
             EXPECT_EQ(r.renderer.view(), view);
             EXPECT_EQ(r.state(), OffscreenRenderer::kComplete);
         }},
        {"resize to the current size does nothing",
         [](Rig& r) {
             r.drawPicture();
             const uint16_t* pixels = r.renderer.surface()->pixels();
             r.renderer.resize(kW, kH);
             EXPECT_EQ(r.renderer.surface()->pixels(), pixels);
             EXPECT_FALSE(r.renderer.isBusy());
             // The one report is from drawPicture; a needless redraw would add another.
             EXPECT_EQ(r.listener.heard.size(), 1u);
         }},
        {"resize to another size draws again",
         [](Rig& r) {
             r.drawPicture();
             // One changed side is enough: 120 x 100 becomes 130 x 100.
             r.renderer.resize(kW + 10, kH);
             EXPECT_TRUE(r.renderer.isBusy());
             test::runUntilDone(r.services, r.renderer);
             EXPECT_EQ(r.renderer.surface()->width(), kW + 10);
             EXPECT_EQ(r.listener.heard.size(), 2u);
         }},
        {"a resized maneuver picture stays flat in the 3D view mode",
         [](Rig& r) {
             // The mode is set while no view exists, so it has to outlast both the view's creation
             // and the later resize without tilting the picture.
             r.renderer.setViewMode(1);
             r.drawPicture();
             r.renderer.resize(kW, kH + 20);
             EXPECT_EQ(r.renderer.view()->mode3d(), 0);
         }},
        {"setLayer outside 1..7 only lets the reference go",
         [](Rig& r) {
             const SharedRef<Image> image(std::make_unique<FakeImage>(4, 4));
             r.renderer.setLayer(0, image);
             r.renderer.setLayer(8, image);
             // A count of 1 is the local handle alone, so neither 0 nor 8, the first numbers
             // outside the range, kept a reference. Layer 3 then raises it to 2.
             EXPECT_EQ(image.useCount(), 1);
             EXPECT_TRUE(r.renderer.getLayer(0).isEmpty());
             r.renderer.setLayer(3, image);
             EXPECT_EQ(image.useCount(), 2);
             EXPECT_EQ(r.renderer.getLayer(3), image);
         }},
        {"setPalette with the current flag renders nothing",
         [](Rig& r) {
             r.drawPicture();
             r.renderer.setPalette(true);
             EXPECT_FALSE(r.renderer.isBusy());
             EXPECT_EQ(r.listener.heard.size(), 1u);
             r.renderer.setPalette(false);
             EXPECT_TRUE(r.renderer.isBusy());
         }},
        {"a night flag set before any view is used by the first picture",
         [](Rig& r) {
             r.renderer.setPalette(false);
             r.drawPicture();
             // Also ends the case when there is no view, before the next line dereferences it.
             ASSERT_EQ(r.state(), OffscreenRenderer::kComplete);
             EXPECT_EQ(r.renderer.view()->palette(), r.renderer.palette(false));
             EXPECT_EQ(r.renderer.surface()->pixel(0, 0), Surface565::toRgb565(0x003261));
         }},
        {"a busy view is abandoned before it is replaced",
         [](Rig& r) {
             r.renderer.showManeuver(kW, kH);
             r.renderer.setManeuvers(&r.route.picture);
             r.renderer.renderManeuver();
             ASSERT_TRUE(r.renderer.isBusy());
             r.renderer.showManeuver(kW, kH);
             // The services recorded exactly one deletion, in state -2, and the replacement has
             // not begun to draw.
             EXPECT_EQ(r.services.deletedStates, (std::vector<int32_t>{-2}));
             EXPECT_EQ(r.state(), OffscreenRenderer::kNew);
         }},
        {"a new description for a busy view starts its picture again",
         [](Rig& r) {
             r.renderer.showManeuver(kW, kH);
             r.renderer.setManeuvers(&r.route.picture);
             r.renderer.renderManeuver();
             (void)r.renderer.run();  // phase 0: turned by the old heading
             // Proves that the old heading was really in use; otherwise the final angle check
             // could pass without any restart.
             ASSERT_EQ(r.renderer.view()->angle(), r.route.picture.heading);
             ManeuverPicture turned = r.route.picture;
             // The modulo keeps the heading below 360: 300 would become 30.
             turned.heading = (turned.heading + 90) % 360;
             // No second renderManeuver follows, so this call alone has to restart the drawing.
             r.renderer.setManeuvers(&turned);
             test::runUntilDone(r.services, r.renderer);
             EXPECT_EQ(r.state(), OffscreenRenderer::kComplete);
             EXPECT_EQ(r.renderer.view()->angle(), turned.heading);
         }},
        {"without a view the task sleeps", [](Rig& r) { EXPECT_EQ(r.renderer.run(), -1); }},
        {"after renderManeuver the next pass runs the task and the listener hears state 2",
         [](Rig& r) {
             r.renderer.showManeuver(kW, kH);
             r.renderer.setManeuvers(&r.route.picture);
             r.renderer.renderManeuver();
             // The request only wakes the task. One scheduler pass then finishes the picture,
             // while a single run() leaves it busy in the paintTo cases, so the pass has to carry
             // the task through several phases.
             EXPECT_EQ(r.renderer.state(), Task::State::Woken);
             (void)r.services.scheduler().runPass();
             EXPECT_EQ(r.listener.heard,
                       (std::vector<std::pair<int32_t, int32_t>>{
                           {OffscreenRenderer::kComplete, OffscreenRenderer::kManeuverKind}}));
             EXPECT_EQ(r.state(), OffscreenRenderer::kComplete);
         }},
        {"paintTo draws nothing while the view draws, then the whole surface",
         [](Rig& r) {
             RecordingGraphics graphics(200, 200);
             r.renderer.showManeuver(kW, kH);
             r.renderer.setManeuvers(&r.route.picture);
             r.renderer.renderManeuver();
             (void)r.renderer.run();
             ASSERT_EQ(r.state(), OffscreenRenderer::kBusy);
             r.renderer.paintTo(graphics, 5, 7);
             EXPECT_TRUE(graphics.ops().empty());
             test::runUntilDone(r.services, r.renderer);
             r.renderer.paintTo(graphics, 5, 7);
             ASSERT_EQ(graphics.ops().size(), 1u);
             // rfind from position 0 matches only at the start, so whatever follows the size in
             // the recorded text is ignored.
             EXPECT_EQ(graphics.ops()[0].rfind("drawRgb565(0,120,5,7,120,100)", 0), 0u)
                 << graphics.ops()[0];
             EXPECT_EQ(graphics.pixel(5, 7), r.renderer.surface()->pixel(0, 0));
         }},
        {"while the next picture draws, paintTo shows the last complete one until a clear",
         [](Rig& r) {
             r.renderer.showManeuver(kW, kH);
             r.renderer.setManeuvers(&r.route.picture);
             r.renderer.renderManeuver();
             test::runUntilDone(r.services, r.renderer);
             RecordingGraphics complete(kW, kH);
             r.renderer.paintTo(complete, 0, 0);
             r.renderer.renderManeuver();
             (void)r.renderer.run();  // phase 0 clears the surface
             ASSERT_EQ(r.state(), OffscreenRenderer::kBusy);
             RecordingGraphics drawing(kW, kH);
             r.renderer.paintTo(drawing, 0, 0);
             int32_t differing = 0;
             int32_t marked = 0;
             for (int32_t y = 0; y < kH; ++y) {
                 for (int32_t x = 0; x < kW; ++x) {
                     differing += drawing.pixel(x, y) != complete.pixel(x, y) ? 1 : 0;
                     marked += complete.pixel(x, y) != complete.pixel(0, 0) ? 1 : 0;
                 }
             }
             // Guards the comparison below: if the complete picture were one colour, a blank one
             // could match it and prove nothing.
             EXPECT_GT(marked, 100) << "the complete picture is one colour";
             EXPECT_EQ(differing, 0);
             // A new route's clear leaves nothing of the old picture to show.
             r.renderer.clearView();
             RecordingGraphics cleared(kW, kH);
             r.renderer.paintTo(cleared, 0, 0);
             EXPECT_TRUE(cleared.ops().empty());
         }},
    };
    // A failed ASSERT leaves only its own lambda, so later cases still run, and a new Rig keeps
    // them independent of each other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        c.check(rig);
    }
}

// The main loop's renderer factory hands it a Renderer over the core: the task goes on the
// core's scheduler, the layers come from the core's image catalogue (so does every point of
// interest's image), and the guidance view in picture mode is a maneuver picture.
TEST(RendererTest, MainLoopTakesARendererOverTheCore) {
    // The core is declared first and the loop last, so the loop is destroyed before the services
    // that its factory captures by reference.
    FakeCore core;
    core.images[44] = SharedRef<Image>(std::make_unique<FakeImage>(8, 8));
    core.images[CoreRendererServices::kPointImageId] =
        SharedRef<Image>(std::make_unique<FakeImage>(4, 4));
    CoreRendererServices services(core, 0);
    EXPECT_EQ(services.displayScale(), 100);
    SharedRef<Image> point;
    services.pointImage(point, 7);
    // Point 7 gets the image stored under kPointImageId, not one looked up by its own number.
    EXPECT_EQ(point, core.images[CoreRendererServices::kPointImageId]);
    test::PlainPlaces places;
    test::NoStoredPosition stored;
    NavSession session{core.services, places, stored};
    test::FakeNavigationSettings settings;
    // Set before prepare(), so the renderer made there must already come up in night colours.
    settings.night = true;
    SoundTable sounds{1, nullptr, 250, 28000};
    MainLoop loop{MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"),
                                  [&services] { return std::make_unique<Renderer>(services); }}};
    loop.prepare();
    auto* renderer = dynamic_cast<Renderer*>(loop.renderer());
    // The cast gives null if the loop holds no renderer or one of another type, and the checks
    // below dereference it.
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->scheduler(), &core.scheduler());
    EXPECT_EQ(renderer->getLayer(1), core.images[44]);
    EXPECT_FALSE(renderer->isDay());
    // The loop must configure the renderer it already has, not make a second one.
    ASSERT_EQ(loop.configureRenderer(240, 200, false), renderer);
    ASSERT_NE(renderer->view(), nullptr);
    EXPECT_EQ(renderer->view()->kind(), OffscreenRenderer::kManeuverKind);
    EXPECT_EQ(renderer->surface()->width(), 240);
}

}  // namespace
}  // namespace kelvor
