/*
 * Checks the conversion between map coordinates in microdegrees and screen pixels, in both
 * directions. A view takes its pixel size from setSize and its origin, spans and angle from
 * setView, and needs both before a conversion succeeds. The two conversions share one result,
 * lastPoint, so each call overwrites the point left by the one before.
 */
#include "navigation/session/MapViewProjection.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelvor {
namespace {

TEST(MapViewProjectionTest, RotationTurnsTheViewAngleBack) {
    // The angle is negated and brought into 0 to 359: 370 becomes -370, then 350; -390 becomes
    // 390, then 30.
    const struct {
        int32_t angle;
        int32_t rotation;
    } cases[] = {{30, 330}, {-30, 30}, {370, 350}, {0, 0}, {-390, 30}};
    for (const auto& c : cases) {
        EXPECT_EQ(MapViewProjection::rotationFor(c.angle), c.rotation) << c.angle;
    }
    MapViewProjection view;
    view.setView(0, 0, 0, 1000, 1000, 90);
    EXPECT_EQ(view.rotation(), 270);
    EXPECT_EQ(view.cosine(), 0);
    // Sine and cosine are whole numbers scaled by 512; at 270 degrees they are -1 and 0.
    EXPECT_EQ(view.sine(), -512);
}

TEST(MapViewProjectionTest, ThirteenZoomSpansDoubling) {
    for (int32_t i = 0; i < MapViewProjection::kZoomLevels; ++i) {
        EXPECT_EQ(MapViewProjection::zoomSpan(i), 200 << i);
    }
    EXPECT_EQ(MapViewProjection::zoomSpan(12), 819200);
    EXPECT_EQ(MapViewProjection::requestSpan(12), 8192000);
    // Levels run from 0 to 12; the neighbours on both sides answer a span of 0.
    EXPECT_EQ(MapViewProjection::zoomSpan(13), 0);
    EXPECT_EQ(MapViewProjection::zoomSpan(-1), 0);
}

TEST(MapViewProjectionTest, ScreenToMapAndBackStaysWithinAPixelOrTwo) {
    // Right angles turn exactly; at other angles the cosine and sine in 1/512 shrink a turned
    // vector by up to 0.3 %, which with the truncating shifts costs a second pixel at the rim.
    for (const int32_t angle : {0, 90, -90, 180, 30, 135, -45, 200}) {
        const int32_t slack = angle % 90 == 0 ? 1 : 2;
        MapViewProjection view;
        view.setSize(240, 320);
        view.setView(52500000, 13400000, 13400000, 24000, 32000, angle);
        for (int32_t x = 0; x < 240; x += 30) {
            for (int32_t y = 0; y < 320; y += 40) {
                ASSERT_TRUE(view.screenToMap(x, y));
                // A copy is needed, because mapToScreen overwrites lastPoint with pixels.
                const auto point = view.lastPoint();
                (void)view.mapToScreen(point[0], point[1], 0);
                EXPECT_LE(std::abs(view.lastPoint()[0] - x), slack)
                    << angle << " " << x << "," << y;
                EXPECT_LE(std::abs(view.lastPoint()[1] - y), slack)
                    << angle << " " << x << "," << y;
            }
        }
    }
}

TEST(MapViewProjectionTest, MarginBoundsTheView) {
    MapViewProjection view;
    view.setSize(200, 100);
    // 2000 m by 1000 m: a pixel is 10 m. The corner is the origin.
    view.setView(0, 0, 0, 20000, 10000, 0);
    // 500 m north (4492 microdegrees) is the middle row; 17967 microdegrees east is 2000 m.
    EXPECT_TRUE(view.mapToScreen(4492, 0, 0));
    EXPECT_EQ(view.lastPoint(), (std::array<int32_t, 2>{0, 50}));
    // 17967 east falls on column 200, one past the last column, 199. The answer is false, but the
    // computed point is still kept.
    EXPECT_FALSE(view.mapToScreen(4492, 17967, 0));
    EXPECT_EQ(view.lastPoint(), (std::array<int32_t, 2>{200, 50}));
    ASSERT_TRUE(view.screenToMap(100, 50));
    EXPECT_TRUE(view.mapToScreen(view.lastPoint()[0], view.lastPoint()[1], 49));
    EXPECT_FALSE(view.mapToScreen(view.lastPoint()[0], view.lastPoint()[1], 51));
}

TEST(MapViewProjectionTest, NoOriginOrZeroSpansAnswerFalseAndMinusOne) {
    MapViewProjection noOrigin;
    noOrigin.setSize(100, 100);
    EXPECT_FALSE(noOrigin.screenToMap(10, 10));
    EXPECT_EQ(noOrigin.lastPoint(), (std::array<int32_t, 2>{-1, -1}));
    EXPECT_FALSE(noOrigin.mapToScreen(0, 0, 0));
    EXPECT_EQ(noOrigin.lastPoint(), (std::array<int32_t, 2>{-1, -1}));

    MapViewProjection zeroSpan;
    zeroSpan.setSize(100, 100);
    // Zero width is tried with mapToScreen and zero height below with screenToMap; both set
    // lastPoint to -1 instead of dividing by zero.
    zeroSpan.setView(0, 0, 0, 0, 1000, 0);
    EXPECT_FALSE(zeroSpan.mapToScreen(10, 10, 0));
    EXPECT_EQ(zeroSpan.lastPoint(), (std::array<int32_t, 2>{-1, -1}));
    zeroSpan.setView(0, 0, 0, 1000, 0, 0);
    EXPECT_FALSE(zeroSpan.screenToMap(5, 5));
    EXPECT_EQ(zeroSpan.lastPoint(), (std::array<int32_t, 2>{-1, -1}));

    MapViewProjection noSize;
    noSize.setView(0, 0, 0, 1000, 1000, 0);
    EXPECT_FALSE(noSize.screenToMap(5, 5));
    EXPECT_FALSE(noSize.mapToScreen(0, 0, 0));
}

TEST(MapViewProjectionTest, AFarPointLandsOutsideTheViewInsteadOfWrapping) {
    MapViewProjection view;
    view.setSize(32000, 32000);
    view.setView(0, 0, 0, 1, 1, 0);  // a tenth of a metre across
    // The point is about 19000 km east, near 190 million tenths of a metre; times 32000 pixels
    // that is some 6 million million, far beyond 32 bits. A wrapped value could fall inside the
    // view and answer true.
    EXPECT_FALSE(view.mapToScreen(80000000, 170000000, 0));
    EXPECT_GT(view.lastPoint()[0], 32000);
}

}  // namespace
}  // namespace kelvor
