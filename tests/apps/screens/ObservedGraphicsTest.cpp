// The screen check's eyes: a picture painted where nothing of it shows (outside the box it was
// drawn in, or off the screen) is still noted, so the check names it instead of losing it.
#include "apps/screencheck/ObservedGraphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/screencheck/FrameCheck.h"
#include "tests/platform_wince/Surface.h"

namespace kelvor {
namespace {

constexpr int32_t kSize = 100;

TEST(ObservedGraphicsTest, APictureThatShowsNothingIsStillAFinding) {
    const struct {
        const char* where;
        RECT box;
        int32_t x;
        int32_t y;
        const char* finding;
    } cases[] = {
        {"below its box", RECT{0, 20, kSize, 40}, 10, 60,
         "a row cut at the view's edge without a scroll mark: a picture 10,60-18,68 in its box "
         "0,20-100,40 (not shown)"},
        {"beside its box", RECT{0, 20, 40, 40}, 60, 24,
         "a picture cut by its box at the side: 60,24-68,32 in 0,20-40,40 (not shown)"},
        {"off the screen", RECT{0, 0, kSize, kSize}, 10, 120,
         "a picture off the screen: 10,120-18,128 (not shown)"},
    };
    const std::vector<uint16_t> pixels(64, 0x001f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        std::unique_ptr<WinGraphics> surface = test::makeSurface(kSize, kSize, 0xffff);
        ASSERT_NE(surface, nullptr);
        ObservedGraphics observed(*surface);
        // A whole frame: its paint begins with the whole screen, then the picture's box.
        observed.setClip(0, 0, kSize, kSize);
        observed.setClip(c.box.left, c.box.top, c.box.right - c.box.left,
                         c.box.bottom - c.box.top);
        observed.drawRgb565(pixels, 0, 8, c.x, c.y, 8, 8);
        observed.flush();
        ASSERT_EQ(observed.frames(), 1);
        FrameCheck::Rules rules;
        rules.width = kSize;
        rules.height = kSize;
        EXPECT_EQ(FrameCheck(observed.lastFrame(), {}, rules).findings(),
                  std::vector<std::string>{c.finding});
    }
}

}  // namespace
}  // namespace kelvor
