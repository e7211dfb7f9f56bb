// The two-value strip: its bounds and its painting with and without a traffic delay.

#include "navigation/RemainingTimeWidget.h"

#include <string>

#include "tests/navigation/GuidanceFixture.h"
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

}  // namespace
}  // namespace kelvor::test
