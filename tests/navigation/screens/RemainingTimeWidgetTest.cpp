// The two-value strip: its bounds and its painting with and without a traffic delay.

#include "navigation/screens/RemainingTimeWidget.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "tests/navigation/screens/GuidanceFixture.h"
#include "tests/support/FixedWidthFont.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor::test {
namespace {

class RemainingTimeWidgetTest : public GuidanceFixture {
protected:
    std::string paintLog() {
        RecordingGraphics g(240, 320);
        widget.paint(g);
        std::string out;
        for (const std::string& line : g.ops()) {
            out += line.substr(0, line.find(" clip=")) + "\n";
        }
        return out;
    }

    RemainingTimeWidget widget{context, font()};
};

// S = 96: m4 = (4 x 96 + 50) / 100 = 4, so the divider is at 200 - 9 = 191 and the left
// column 9 px wide.
TEST_F(RemainingTimeWidgetTest, BoundsGiveTheDividerAndTheDayColours) {
    settings.night = false;
    widget.setBounds(20, 290, 200, 30);
    EXPECT_EQ(widget.dividerX(), 191);
    EXPECT_EQ(widget.leftColumnWidth(), 9);
    EXPECT_EQ(widget.preferredHeight(), 12);
    EXPECT_EQ(widget.textColour(), 0x1d3749);
}

TEST_F(RemainingTimeWidgetTest, PaintsBothValuesAndTheDelayUnderThem) {
    widget.setBounds(20, 290, 200, 30);
    state.setRemainingDistance(800);
    state.setRemainingTime(600);
    widget.update(0xffff);
    // Half the divider is 95: "800 m" (35 px) at (95 - 35 - 2) / 2 + 3 = 32, "00:10 left"
    // (70 px) at (191 - 4 - 70 - 95) / 2 + 95 + 2 = 108, both at (30 - 12) / 2 = 9.
    EXPECT_EQ(paintLog(),
              "translate(20,290)\nsetColor(0x92aabf)\ndrawLine(95,0,95,30) c=0x92aabf\n"
              "setColor(0x1d3749)\nsetFont(kind=2,h=12)\n"
              "drawString(\"800 m\",32,9,20) c=0x1d3749\n"
              "drawString(\"00:10 left\",108,9,20) c=0x1d3749\n"
              "setColor(0x92aabf)\ndrawLine(9,0,9,30) c=0x92aabf\ntranslate(-20,-290)\n");

    // With a delay the divider stops halfway, the values move to the top and "+7 min"
    // (42 px) stands at max((191 - 42) / 2, 10) + 1 = 75 on the bottom margin 30 - 4.
    settings.online = true;
    (void)showDelayScreen(400);
    widget.update(0);
    EXPECT_EQ(paintLog(),
              "translate(20,290)\nsetColor(0x92aabf)\ndrawLine(95,0,95,15) c=0x92aabf\n"
              "setColor(0x1d3749)\nsetFont(kind=2,h=12)\n"
              "drawString(\"800 m\",32,2,20) c=0x1d3749\n"
              "drawString(\"00:10 left\",108,2,20) c=0x1d3749\n"
              "drawString(\"+7 min\",75,26,36) c=0x1d3749\n"
              "setColor(0x92aabf)\ndrawLine(9,0,9,30) c=0x92aabf\ntranslate(-20,-290)\n");
}

// Each value must stand whole in its half of the strip (between the left column's line and the
// divider, or between the divider and the strip's end): in the strip's font when both fit, else
// without the time's suffix, else both in the small bold font.
TEST_F(RemainingTimeWidgetTest, ValuesTooWideForTheirHalvesDropTheSuffixThenTakeTheSmallFont) {
    // The small bold font: 8 px high, 5 px per character.
    core.config.fonts[GuidanceScreenContext::kBoldSmall] = std::make_unique<FixedWidthFont>(8, 5);
    const struct {
        int32_t width;
        const char* distance;
        const char* time;
        int32_t fontHeight;
    } cases[] = {
        // Halves of 79 and 92 px (see above): both whole in the strip's font.
        {200, "800 m", "00:10 left", 12},
        // Divider 121: "00:10 left" (70 px) is wider than the time's 57.
        {130, "800 m", "00:10", 12},
        // Divider 101: "800 m" (35 px) is wider than the distance's 34; in the small font 25.
        {110, "800 m", "00:10", 8},
    };
    state.setRemainingDistance(800);
    state.setRemainingTime(600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        widget.setBounds(20, 290, c.width, 30);
        widget.update(0xffff);
        ASSERT_NE(widget.stripFont(), nullptr);
        const int32_t charWidth = widget.stripFont()->charWidth(u'0');
        EXPECT_EQ(widget.stripFont()->getHeight(), c.fontHeight);
        const int32_t half = widget.dividerX() / 2;
        int32_t seen = 0;
        const std::string log = paintLog();
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("drawString(\"", 0) != 0) continue;
            const size_t close = line.find('"', 12);
            const std::string text = line.substr(12, close - 12);
            const int32_t x = std::atoi(line.c_str() + close + 2);
            const int32_t right = x + static_cast<int32_t>(text.size()) * charWidth;
            if (text == c.distance) {
                ++seen;
                EXPECT_GT(x, widget.leftColumnWidth());
                EXPECT_LT(right, half);
            } else if (text == c.time) {
                ++seen;
                EXPECT_GT(x, half);
                EXPECT_LT(right, widget.dividerX());
            }
        }
        EXPECT_EQ(seen, 2) << log;
    }
}

}  // namespace
}  // namespace kelvor::test
