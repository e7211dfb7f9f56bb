/*
 * Checks the view a Renderer returns after showManeuver, mostly through the numbers it reports and
 * not through drawn pixels. A call such as projectPoint or applyPerspective leaves its result in
 * the view, and outX and outY read it back, so they must be read before the next projection. The
 * flat tests follow one order: setRotation, optional addToBox calls, fitViewBox to settle the
 * scale, then projection. The last test loads a small junction as a route and asks which road
 * continues the approach.
 */
#include "navigation/render/OffscreenRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "foundation/MapAreaQuery.h"
#include "guidance/TileQuadtree.h"
#include "navigation/render/ManeuverRenderer.h"
#include "navigation/render/Renderer.h"
#include "tests/navigation/render/RendererFixtures.h"

namespace kelvor {
namespace {

constexpr int32_t kW = 120;
constexpr int32_t kH = 100;

// A maneuver view without a route: the base's geometry alone.
struct ViewRig {
    // The view exists only once showManeuver has run, so the pointer is fetched after it. It
    // belongs to the renderer and is valid only while the rig lives.
    ViewRig() {
        renderer.showManeuver(kW, kH);
        view = renderer.view();
    }
    // Declared before the renderer, which is constructed from it; members are initialised in this
    // order and destroyed in reverse.
    test::TestRendererServices services;
    Renderer renderer{services};
    OffscreenRenderer* view = nullptr;
};

TEST(OffscreenRendererTest, RotationIsReducedToZeroTo359) {
    ViewRig rig;
    // C++ % keeps the sign of the dividend: -450 % 360 is -90, so a further 360 is needed to reach
    // 270. -360 must end at 0, not 360.
    const std::vector<std::pair<int32_t, int32_t>> cases = {{-90, 270},  {720, 0},  {450, 90},
                                                            {-450, 270}, {-360, 0}, {359, 359}};
    for (const auto& [given, stored] : cases) {
        rig.view->setRotation(given, 0, 0);
        EXPECT_EQ(rig.view->angle(), stored) << given;
    }
}

TEST(OffscreenRendererTest, ProjectionTurnsTheMapAboutTheCentre) {
    ViewRig rig;
    OffscreenRenderer& v = *rig.view;
    constexpr int32_t cx = 5000;
    constexpr int32_t cy = 7000;
    int32_t centreX = 0;
    int32_t centreY = 0;
    // Angle 0 has to stay first: its pass records the centre pixel that the later angles are
    // compared with.
    for (const int32_t angle : {0, 30, 90, 180, 270, 333}) {
        v.setRotation(angle, cx, cy);
        v.fitViewBox();
        v.projectPoint(cx, cy, true);
        if (angle == 0) {
            centreX = v.outX();
            centreY = v.outY();
            // Near the middle: the projection adds half a map unit before it scales.
            EXPECT_NEAR(centreX, kW / 2, 1 + v.scale() / 2048);
            EXPECT_NEAR(centreY, kH / 2, 1 + v.scale() / 2048);
        }
        EXPECT_EQ(v.outX(), centreX) << angle;
        EXPECT_EQ(v.outY(), centreY) << angle;
        // 100 units east: to the right at 0; with east up at 90, above; at 270, below.
        v.projectPoint(cx + 100, cy, true);
        // Read after this angle's fit, since the scale may differ between angles. At a scale of
        // 512, 100 units span 50 pixels.
        const int32_t along = 100 * v.scale() / 1024;
        if (angle == 0) {
            EXPECT_NEAR(v.outX() - centreX, along, 1);
            EXPECT_EQ(v.outY(), centreY);
        } else if (angle == 90) {
            EXPECT_NEAR(v.outX(), centreX, 1);
            EXPECT_NEAR(centreY - v.outY(), along, 1);
        } else if (angle == 270) {
            EXPECT_NEAR(v.outX(), centreX, 1);
            EXPECT_NEAR(v.outY() - centreY, along, 1);
        }
    }
}

TEST(OffscreenRendererTest, TiltOutsideItsRangeKeepsTheTiltButRecomputes) {
    ViewRig rig;
    OffscreenRenderer& v = *rig.view;
    EXPECT_EQ(v.setTilt(1, 200), 200);
    const int32_t horizon = v.horizonRow();
    v.setSize(kW, 2 * kH);
    // 109 is refused and 200 is returned again, yet the horizon must follow the doubled height.
    // The call with 231 does the same beyond the upper end, and the old height brings the old
    // horizon back.
    EXPECT_EQ(v.setTilt(1, 109), 200);
    EXPECT_NE(v.horizonRow(), horizon);
    const int32_t taller = v.horizonRow();
    v.setSize(kW, kH);
    EXPECT_EQ(v.setTilt(1, 231), 200);
    EXPECT_EQ(v.horizonRow(), horizon);
    EXPECT_NE(taller, horizon);
}

TEST(OffscreenRendererTest, PointsDrawableFromTenRowsBelowTheHorizon) {
    ViewRig rig;
    OffscreenRenderer& v = *rig.view;
    (void)v.setTilt(1, 160);
    const int32_t horizon = v.horizonRow();
    bool metTen = false;
    bool metNine = false;
    // Rows crowd together towards the horizon, so the sweep starts far away to reach the rows just
    // below it. Several y values can land on one row, and all of them must agree.
    for (int32_t y = -20000; y <= kH; ++y) {
        const bool drawable = v.applyPerspective(kW / 2, y);
        if (v.outY() == horizon + 10) {
            EXPECT_TRUE(drawable) << y;
            metTen = true;
        }
        if (v.outY() == horizon + 9) {
            EXPECT_FALSE(drawable) << y;
            metNine = true;
        }
    }
    // Without these flags the test would pass even if the sweep never hit the two boundary rows.
    EXPECT_TRUE(metTen);
    EXPECT_TRUE(metNine);
    // At or behind the eye nothing is divided and nothing is drawable.
    const int32_t eye = v.tiltBlock()[4] + v.tiltBlock()[2];  // E - y + Q = 0
    // Here the divisor is exactly 0; 100 further on it is -100, which would divide but mirror the
    // point.
    EXPECT_FALSE(v.applyPerspective(kW / 2, eye));
    EXPECT_FALSE(v.applyPerspective(kW / 2, eye + 100));
}

TEST(OffscreenRendererTest, DegenerateBoxesAndScalesAreFittedWithoutAFault) {
    ViewRig rig;
    rig.services.scale = 0;  // a display record without a scale
    OffscreenRenderer& v = *rig.view;
    // One point without a palette: a box without extent.
    v.setPalette(nullptr);
    v.setRotation(0, 100, 100);
    v.fitViewBox();
    EXPECT_GT(v.scale(), 0);
    v.setRotation(0, 100, 100);
    // static_cast checks nothing at run time; it holds because the rig shows the maneuver view.
    static_cast<ManeuverRenderer&>(v).fitManeuver();
    EXPECT_GT(v.scale(), 0);
    v.buildView();
    // Far-off points of bad route data: the fitted scale would be 0.
    v.setRotation(0, 0, 0);
    // The box is 16777214 units wide, and 120 * 1024 / 16777214 is below 0.01, which truncates to
    // 0. The fit must stop at 1, the smallest scale that is still positive.
    v.addToBox(0x7fffff, 0x7fffff);
    v.addToBox(-0x7fffff, -0x7fffff);
    v.fitViewBox();
    EXPECT_EQ(v.scale(), 1);
    v.projectPoint(0x7fffff, 0, true);
    const OffscreenRenderer::Offset o = v.labelOffset(100, 0, 5, 2);
    EXPECT_EQ(o.x, 0);
}

TEST(OffscreenRendererTest, ContinuationTakesAClassFourSideRoadAndSkipsTheRoute) {
    // Straight on, the route (2); ten degrees off it, a class-4 side road (3).
    test::JunctionLayout s;
    s.approach = {0, 200, 4, 0, "Main"};
    s.exits = {{0, 200, 4, 0, "Main"}, {10, 200, 4, 0, "Side"}};
    s.routeExit = 0;
    // Services and route come before the renderer, which is handed their addresses, so they
    // outlive it.
    test::TestRendererServices services;
    test::PictureRoute route{services.sys};
    ASSERT_EQ(test::load(route.route, test::withTiles(test::junction(s)), 8), RouteData::kTaken);
    Renderer renderer(services);
    renderer.requestRender(&route.route, &route.projection, &route.history);
    renderer.showManeuver(kW, kH);
    OffscreenRenderer& v = *renderer.view();
    const test::Point c = test::kJunctionCentre;
    v.setRotation(0, c.x, c.y);
    v.addToBox(c.x - 100, c.y - 100);
    v.addToBox(c.x + 100, c.y + 100);
    v.fitViewBox();
    const MapAreaQuery& query = *v.query();
    const int32_t side = query.findId(3);
    // findId gives an index, negative when the id is absent; testFlags below needs a valid one, so
    // the test stops here otherwise.
    ASSERT_GE(side, 0);
    ASSERT_GE(query.findId(2), 0);
    EXPECT_TRUE(query.testFlags(side, TileQuadtree::kClassFour));
    // Before the route is marked its straight-on segment wins; after, the side road.
    EXPECT_EQ(v.pickContinuation(1, true, 0, 100), 2);
    v.markRouteChain();
    // The side road must stay unmarked, because a marked segment is passed over in the second
    // pick. Both picks use the same arguments, so only the marking can change the answer from 2 to
    // 3.
    EXPECT_FALSE(query.testFlags(side, OffscreenRenderer::kRouteElement));
    EXPECT_EQ(v.pickContinuation(1, true, 0, 100), 3);
}

}  // namespace
}  // namespace kelvor
