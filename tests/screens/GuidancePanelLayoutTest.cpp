// Where the guidance panel screens and their soft-key bar put things, at 240 x 320 and
// 320 x 240 (display scale 96, every font 12 px high and 7 px per character), and how the bar
// looks by day and by night.

#include <string>
#include <vector>

#include "guidance/NavStateRecord.h"
#include "navigation/screens/InstrumentWidget.h"
#include "tests/screens/GuidancePanelFixture.h"
#include "ui/ImageElement.h"
#include "ui/TextElement.h"

namespace kelvor::screentest {
namespace {

using Screen = GuidancePanelScreen;

struct Rect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

Rect boundsOf(const UiElement& e) { return {e.left(), e.top(), e.width(), e.height()}; }

class LayoutAt : public GuidancePanelFixture {
public:
    LayoutAt(int32_t width, int32_t height) : GuidancePanelFixture(width, height) {}
    void TestBody() override {}
};

// The numbers, worked out by hand. The base lays the map area from y 16 (street font + 4) to
// the bar's top - 17 (a 16 pixel band under it: the second line's font + 4, the status images
// being absent), so that nothing of the screen lies under its bar; the status image column is
// 4 wide (no images, twice the margin 2).
TEST(GuidancePanelLayoutTest, BarElementsAndPanelAtBothOrientations) {
    // The reroute image sits 5 into the map area at either orientation, the image's size + 1.
    const Rect reroute{5, 21, 41, 41};
    struct Bar {
        int32_t width;
        int32_t height;
        int32_t top;  // H - (16 + 12)
        Rect button;  // x 4, centred on the bar
        Rect status;  // right of the button + 5, over the bar
        Rect corner;  // the status column under the map area
    };
    struct PanelAt {
        int32_t cell;
        Rect panel;  // bottom on the bar's top, each side capped at 3 x (cell + 16)
    };
    const struct {
        Bar bar;
        PanelAt panels[2];
    } cases[] = {
        // Cells of 30: the grid of 138 fits; gaps (138 - 91) / 4 = 11 across, (138 - 105) / 4 = 8
        // down: 136 wide, 138 high. Cells of 70: 258 is capped at the width 240 (gaps 7
        // across), and at 320 x 240 at the height above the bar.
        {{240, 320, 292, {4, 298, 20, 16}, {29, 292, 211, 28}, {236, 275, 4, 16}},
         {{30, {0, 155, 136, 138}}, {70, {0, 35, 240, 258}}}},
        {{320, 240, 212, {4, 218, 20, 16}, {29, 212, 291, 28}, {316, 195, 4, 16}},
         {{30, {0, 75, 136, 138}}, {70, {0, -1, 256, 214}}}},
    };
    for (const auto& c : cases) {
        const Bar& expected = c.bar;
        for (const PanelAt& at : c.panels) {
            SCOPED_TRACE(std::to_string(expected.width) + "x" + std::to_string(expected.height) +
                         " cell " + std::to_string(at.cell));
            LayoutAt f(expected.width, expected.height);
            f.core.images[Screen::kImageOverview] = test::fakeImage(at.cell, at.cell);
            const auto screen = f.shown(400);
            const GuidanceSoftKeyBar& bar = screen->softKeyBar();
            EXPECT_EQ(bar.height(), 28);
            EXPECT_EQ(bar.top(), expected.top);
            EXPECT_EQ(bar.statusTop(), expected.top);
            EXPECT_EQ(boundsOf(*bar.menuButton()), expected.button);
            EXPECT_EQ(boundsOf(*screen->instrument()), expected.status);
            EXPECT_EQ(boundsOf(screen->rerouteImage()), reroute);
            EXPECT_EQ(boundsOf(screen->cornerElement()), expected.corner);
            const Panel& panel = screen->optionsPanel();
            EXPECT_EQ((Rect{panel.x(), panel.y(), panel.width(), panel.height()}), at.panel);
            EXPECT_EQ(panel.bottom(), expected.top);
            EXPECT_EQ(panel.titleLines(), 1);
        }
    }
}

// f = 96: m1 = (101 x 10) / 100 = 10, m2 = (384 + 50) / 100 = 4. "Live" and "Off" take their
// text and 2 x 6 of padding: 40 and 33, then both the larger; "Traffic" is 49 wide. Box width
// max(49, 40 + 33 + 20) + 20 = 113; height 3 x 4 + element + 12.
TEST(GuidancePanelLayoutTest, OnlineBoxAndItsTwoElements) {
    const struct {
        int32_t width;
        int32_t height;
        int32_t mapBottom;
    } cases[] = {{240, 320, 275}, {320, 240, 195}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        LayoutAt f(c.width, c.height);
        f.settings.online = true;
        const auto screen = f.shown(400);
        const TextElement* first = screen->onlineElement(0);
        const TextElement* second = screen->onlineElement(1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->id(), Screen::kTrafficTitleId);
        EXPECT_EQ(second->id(), Screen::kTrafficDetailId);
        const int32_t elementHeight = first->height();
        const int32_t boxHeight = 24 + elementHeight;
        const int32_t boxTop = c.mapBottom - boxHeight - 4;
        const auto box = screen->trafficBoxBounds();
        EXPECT_EQ((Rect{box[0], box[1], box[2], box[3]}),
                  (Rect{(c.width - 113) / 2, boxTop, 113, boxHeight}));
        EXPECT_EQ(boundsOf(*first),
                  (Rect{c.width / 2 - 10 - 39, boxTop + 12 + 8, 40, elementHeight}));
        EXPECT_EQ(boundsOf(*second), (Rect{c.width / 2 + 10, boxTop + 12 + 8, 40, elementHeight}));
    }
    LayoutAt offline(240, 320);
    const auto screen = offline.shown(400);
    EXPECT_EQ(screen->onlineElement(0), nullptr);
    EXPECT_EQ(screen->onlineElement(1), nullptr);
    EXPECT_EQ(screen->trafficBoxBounds(), (std::array<int32_t, 4>{0, 0, 0, 0}));
}

class GuidanceSoftKeyBarTest : public GuidancePanelFixture {
protected:
    GuidanceSoftKeyBarTest() {
        core.images[GuidanceSoftKeyBar::kMenuUpImage] = test::fakeImage(20, 16);
        core.images[GuidanceSoftKeyBar::kMenuDownImage] = test::fakeImage(21, 16);
        core.images[GuidanceSoftKeyBar::kMenuUpNightImage] = test::fakeImage(22, 16);
        core.images[GuidanceSoftKeyBar::kMenuDownNightImage] = test::fakeImage(23, 16);
    }
    static int32_t shownWidth(const GuidanceSoftKeyBar& bar) {
        return bar.menuImage() ? bar.menuImage()->getWidth() : 0;
    }
};

TEST_F(GuidanceSoftKeyBarTest, MenuImageByStateAndColours) {
    const auto screen = shown(400);
    GuidanceSoftKeyBar& bar = screen->softKeyBar();
    const struct {
        bool day;
        int32_t state;
        int32_t width;
    } cases[] = {{true, 1, 20}, {true, 2, 21}, {false, 1, 22}, {false, 2, 23}};
    for (const auto& c : cases) {
        bar.setDayColours(c.day);
        bar.setState(c.state);
        EXPECT_EQ(shownWidth(bar), c.width) << c.day << " " << c.state;
        EXPECT_FALSE(bar.menuPressed());
    }
}

TEST_F(GuidanceSoftKeyBarTest, TellsTheStatusPanelOfColoursAndChanges) {
    const auto screen = shown(400);
    GuidanceSoftKeyBar& bar = screen->softKeyBar();
    const InstrumentWidget& status = *screen->instrument();
    const int32_t dayBackground = status.backgroundColour();
    bar.setDayColours(false);
    EXPECT_NE(status.backgroundColour(), dayBackground);
    bar.setDayColours(true);
    EXPECT_EQ(status.backgroundColour(), dayBackground);

    const SharedString before = status.distanceText();
    session.displayState.setRemainingDistance(4000);
    bar.updateStatus(NavStateRecord::kRemainingDistanceBit, false);
    EXPECT_FALSE(status.distanceText() == before);
}

TEST_F(GuidanceSoftKeyBarTest, AMissingNightImageTakesItsDayImage) {
    core.images.erase(GuidanceSoftKeyBar::kMenuUpNightImage);
    core.images.erase(GuidanceSoftKeyBar::kMenuDownNightImage);
    settings.night = true;
    const auto screen = shown(400);
    GuidanceSoftKeyBar& bar = screen->softKeyBar();
    EXPECT_FALSE(bar.dayColours());
    bar.setState(1);
    EXPECT_EQ(shownWidth(bar), 20);
    bar.setState(2);
    EXPECT_EQ(shownWidth(bar), 21);
}

TEST_F(GuidanceSoftKeyBarTest, PaintsBackgroundButtonStatusAndTwoLinesByDayAndNight) {
    const auto screen = shown(400);
    GuidanceSoftKeyBar& bar = screen->softKeyBar();
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        bar.setDayColours(day);
        RecordingGraphics& g = surface();
        g.clearLog();
        bar.paint(g);
        const std::vector<std::string>& ops = g.ops();
        ASSERT_GE(ops.size(), 5u);
        EXPECT_EQ(ops[0], day ? "setColor(0xf6f7f8)" : "setColor(0x000000)");
        EXPECT_EQ(ops[1].rfind("fillRect(0,292,240,28)", 0), 0u) << ops[1];
        // The menu image comes before the status panel's texts.
        size_t image = ops.size();
        for (size_t i = 0; i < ops.size(); ++i) {
            if (ops[i].rfind("drawImage(", 0) == 0) {
                image = std::min(image, i);
            }
        }
        EXPECT_LT(image, ops.size());
        const size_t n = ops.size();
        EXPECT_EQ(ops[n - 3], day ? "setColor(0x92aabf)" : "setColor(0xa7a7a7)");
        EXPECT_EQ(ops[n - 2].rfind("drawLine(0,292,240,292)", 0), 0u) << ops[n - 2];
        EXPECT_EQ(ops[n - 1].rfind("drawLine(0,293,240,293)", 0), 0u) << ops[n - 1];
    }
}

TEST_F(GuidanceSoftKeyBarTest, TheMenuButtonAndTheLeftSoftKeyEachOpenTheOptionsPanel) {
    const auto screen = shown(400);
    const Panel& panel = screen->optionsPanel();
    const TextElement& button = *screen->softKeyBar().menuButton();
    const int32_t x = button.left() + 2;
    const int32_t y = button.top() + 2;
    (void)canvas.pointerPressed(x, y);
    settle();
    EXPECT_TRUE(screen->softKeyBar().menuPressed());
    (void)canvas.pointerReleased(x, y);
    settle();
    runFor(500);
    EXPECT_TRUE(panel.isOpen());
    EXPECT_EQ(screen->softKeyBar().state(), 2);
    EXPECT_EQ(shownWidth(screen->softKeyBar()), 21);
    // The left soft key closes it again, then opens it.
    (void)canvas.keyPressed(SysCanvas::kKeyLeftSoft);
    (void)canvas.keyReleased(SysCanvas::kKeyLeftSoft);
    settle();
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(screen->softKeyBar().state(), 1);
    openPanel();
    EXPECT_TRUE(panel.isOpen());
}

// Pictures of the screens for a look by eye, written only when KELVOR_TEST_PNG_DIR is set.
TEST_F(GuidanceSoftKeyBarTest, PicturesOfTheScreens) {
    auto map = shown(400);
    canvas.repaintAll();
    settle();
    EXPECT_TRUE(surface().writePngIfAsked("guidance-400-state0"));
    link.state = 1;
    map->updateInstruments();
    openPanel();
    runFor(1000);
    EXPECT_TRUE(surface().writePngIfAsked("guidance-400-state1-panel"));
    map->hide();
    map.reset();
    link.state = 0;
    auto turn = shown(401);
    canvas.repaintAll();
    settle();
    EXPECT_TRUE(surface().writePngIfAsked("guidance-401"));
}

}  // namespace
}  // namespace kelvor::screentest
