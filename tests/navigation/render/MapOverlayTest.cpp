#include "navigation/render/MapOverlay.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace kelvor {
namespace {

TEST(MapOverlayTest, VariantsCarryTheirColoursAndDayFlag) {
    const MapOverlay day(MapOverlay::kDay, 100);
    const MapOverlay night(MapOverlay::kNight, 100);
    EXPECT_EQ(day.day, 1);
    EXPECT_EQ(night.day, 0);
    EXPECT_EQ(day.background, 0xF3E8D1u);
    EXPECT_EQ(night.background, 0x202020u);
    EXPECT_EQ(day.routeOutline, MapOverlay::kNone);
    EXPECT_EQ(day.roadOutline(6), MapOverlay::kNone);
    EXPECT_EQ(day.roadFill(4), 0xFFFFD9u);
    EXPECT_EQ(night.roadOutline(3), 0x6AFE50u);
    EXPECT_EQ(day.rangeMax, 500);
    EXPECT_EQ(day.rangeMin, 160);
    EXPECT_EQ(day.growth, 40);
}

TEST(MapOverlayTest, SizesFollowTheScaleAndTheViewShape) {
    struct Case {
        int32_t scale;
        int32_t mode;
        int32_t w;
        int32_t h;
        int32_t step;
        int32_t pen;
        int32_t arrow;
        int32_t label;
        int32_t route;
        std::array<int32_t, 6> roads;
    };
    // unit = ((S + 25) x 2) / 100: 2 at S 96, 4 at S 192, 0 at S 0.
    const Case cases[] = {
        // Portrait 2D: the 2D step on top of k = 0.
        {96, 0, 240, 320, 1, 13, 18, 24, 11, {13, 13, 11, 11, 7, 4}},
        // Portrait 3D: k = 0, the sizes as the scale gives them.
        {96, 1, 240, 320, 0, 11, 16, 22, 9, {11, 11, 9, 9, 5, 2}},
        // Landscape: 3h/2 <= w < 2h is k = 1, w >= 2h is k = 2 (and one more in 2D).
        {96, 1, 400, 240, 1, 13, 18, 24, 11, {13, 13, 11, 11, 7, 4}},
        {96, 1, 500, 240, 2, 15, 20, 26, 13, {15, 15, 13, 13, 9, 6}},
        {96, 0, 500, 240, 3, 17, 22, 28, 15, {17, 17, 15, 15, 11, 8}},
        // A view 11 pens wide: thinner in 3D, as it is in 2D; class 6 stays at the unit.
        {192, 1, 240, 320, -1, 17, 29, 40, 13, {17, 17, 13, 13, 6, 4}},
        {192, 0, 240, 320, 0, 21, 33, 44, 17, {21, 21, 17, 17, 10, 4}},
        // A display record without a scale: the pen is 1, nothing divides by 0.
        {0, 0, 240, 320, 1, 1, 0, 0, 0, {1, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "S " << c.scale << " mode " << c.mode << " " << c.w << " x " << c.h);
        MapOverlay overlay(MapOverlay::kDay, c.scale);
        overlay.sizeFor(c.mode, c.w, c.h);
        EXPECT_EQ(overlay.step(), c.step);
        EXPECT_EQ(overlay.penWidth, c.pen);
        EXPECT_EQ(overlay.arrowSize, c.arrow);
        EXPECT_EQ(overlay.labelSizes[0], c.label);
        EXPECT_EQ(overlay.labelSizes[1], c.label);
        EXPECT_EQ(overlay.routeWidth, c.route);
        for (int32_t k = 1; k <= 6; ++k) {
            EXPECT_EQ(overlay.roadWidth(k), c.roads[static_cast<size_t>(k - 1)]) << "class " << k;
        }
    }
}

}  // namespace
}  // namespace kelvor
