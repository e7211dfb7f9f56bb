/*
 * Drives the splash screen over a fake core: the clock is advanced by hand to step its row of four
 * squares, and painting goes to a recorder whose log is compared as text. init creates the timer,
 * so the tests that wait for ticks call it first.
 */
#include "screens/SplashScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor::screentest {
namespace {

// The fillRect calls of the log, without their colour and clip.
std::vector<std::string> rectangles(const RecordingGraphics& g) {
    std::vector<std::string> out;
    for (const std::string& op : g.ops()) {
        if (op.rfind("fillRect(", 0) == 0) {
            out.push_back(op.substr(0, op.find(')') + 1));
        }
    }
    return out;
}

TEST(SplashScreenTest, TheLargeSquareRunsBackAndForthEveryQuarterSecond) {
    ScreenFixture f;
    SplashScreen screen(f.core, String("1.0"));
    screen.init();
    std::vector<int32_t> indexes;
    for (int i = 0; i < 9; ++i) {
        f.advance(SplashScreen::kPeriodMs);
        indexes.push_back(screen.index());
    }
    // The index turns at 3 and at 0 without repeating either end, so a full run takes six ticks
    // and the ninth stands at 3 again.
    EXPECT_EQ(indexes, (std::vector<int32_t>{1, 2, 3, 2, 1, 0, 1, 2, 3}));
    EXPECT_EQ(FakeCore::quoted(screen.clientVersion()), "\"1.0\"");
}

TEST(SplashScreenTest, ATimerOfAnotherIdChangesNothing) {
    ScreenFixture f;
    SplashScreen screen(f.core, String("1.0"));
    screen.init();
    EXPECT_EQ(screen.onTimer(778), 0);
    EXPECT_EQ(screen.index(), 0);
    EXPECT_EQ(screen.onTimer(SplashScreen::kTimerId), 1);
    EXPECT_EQ(screen.index(), 1);
}

TEST(SplashScreenTest, SquaresBySizeUnitOffsetAndEdge) {
    // The standard font is 12 high; the canvas is 240 wide and the screen 320 high.
    const struct {
        // At scale 96 a slot is 4 wide, at 192 it is 8, so four slots start at (240 - 16) / 2 =
        // 112 or (240 - 32) / 2 = 104. A small square has half that side and is centred in its
        // slot: 116 + 1 = 117, or 112 + 2 = 114.
        int32_t scale;
        // A percentage of the scale, rounded: 10 gives 10 at scale 96 and 19 at 192. A negative
        // one pushes the row out over its edge.
        int32_t percent;
        // The square is centred in a band as high as the font: y is (12 - 4) / 2 = 4 at the top
        // and 320 - 12 + 4 = 312 at the bottom, where an offset of 10 is subtracted and gives 302.
        bool bottom;
        const char* large;
        const char* small;
    } cases[] = {
        {96, 0, false, "fillRect(112,4,4,4)", "fillRect(117,5,2,2)"},
        {96, 10, false, "fillRect(112,14,4,4)", "fillRect(117,15,2,2)"},
        {96, -10, false, "fillRect(112,-6,4,4)", "fillRect(117,-5,2,2)"},
        {96, 10, true, "fillRect(112,302,4,4)", "fillRect(117,303,2,2)"},
        {96, -10, true, "fillRect(112,322,4,4)", "fillRect(117,323,2,2)"},
        {192, 0, true, "fillRect(104,310,8,8)", "fillRect(114,312,4,4)"},
        {192, 10, false, "fillRect(104,21,8,8)", "fillRect(114,23,4,4)"},
        {192, -10, true, "fillRect(104,329,8,8)", "fillRect(114,331,4,4)"},
    };
    for (const auto& c : cases) {
        ScreenFixture f;
        f.core.config.scale = c.scale;
        SplashScreen::Look look;
        look.offsetPercent = c.percent;
        look.indicatorAtBottom = c.bottom;
        SplashScreen screen(f.core, String("1.0"), look);
        screen.setSize(240, 320);
        RecordingGraphics g(240, 320);
        screen.paintBody(g);
        const std::vector<std::string> rects = rectangles(g);
        // The background and the four squares; fewer would make the indexing below read past the
        // end.
        ASSERT_EQ(rects.size(), 5u) << c.scale << " " << c.percent;
        EXPECT_EQ(rects[0], "fillRect(0,0,240,320)");
        EXPECT_EQ(rects[1], c.large) << c.scale << " " << c.percent << " " << c.bottom;
        EXPECT_EQ(rects[2], c.small) << c.scale << " " << c.percent << " " << c.bottom;
    }
}

TEST(SplashScreenTest, ThePictureIsCentredOnTheBackground) {
    ScreenFixture f;
    f.core.images[SplashScreen::kImageId] = SharedRef<Image>(std::make_unique<FakeImage>(100, 60));
    SplashScreen screen(f.core, String("1.0"));
    screen.init();
    screen.setSize(240, 320);
    RecordingGraphics g(240, 320);
    screen.paintBody(g);
    // Centred means x = (240 - 100) / 2 = 70 and y = (320 - 60) / 2 = 130.
    EXPECT_NE(g.logText().find("drawImage(100,60,70,130,0)"), std::string::npos) << g.logText();
    EXPECT_NE(g.logText().find("setColor(0xffffff)"), std::string::npos);
}

TEST(SplashScreenTest, AResizeFetchesThePictureAgainAndTheAnimationGoesOn) {
    ScreenFixture f;
    SplashScreen screen(f.core, String("1.0"));
    screen.init();
    f.advance(SplashScreen::kPeriodMs);
    // Forgets the calls made by init, so the log shows the resize alone.
    f.core.calls.clear();
    screen.setSize(320, 240);
    EXPECT_EQ(f.takeCalls(), "getImageDefault(5)\n");
    f.advance(SplashScreen::kPeriodMs);
    EXPECT_EQ(screen.index(), 2);
}

TEST(SplashScreenTest, PoppedItLeavesNoTimerBehind) {
    ScreenFixture f;
    SplashScreen screen(f.core, String("1.0"));
    screen.init();
    ASSERT_NE(screen.timer(), nullptr);
    screen.onPopped();
    EXPECT_EQ(screen.timer(), nullptr);
    // A timer still running would bring the index to 2 after four ticks; after six it would be
    // back at 0 and go unnoticed.
    f.advance(SplashScreen::kPeriodMs * 4);
    EXPECT_EQ(screen.index(), 0);
}

}  // namespace
}  // namespace kelvor::screentest
