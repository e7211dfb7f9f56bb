// The side column: its preferred width, its bounds and its painting.

#include "navigation/screens/ClockWidget.h"

#include <string>

#include "tests/navigation/screens/GuidanceFixture.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor::test {
namespace {

class ClockWidgetTest : public GuidanceFixture {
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

    ClockWidget widget{context, font()};
};

TEST_F(ClockWidgetTest, PreferredWidthIsTwiceAClockText) {
    EXPECT_EQ(widget.preferredWidth(), 70);  // "88:88" is 5 x 7 px
    widget.setBounds(0, 60, 70, 180);
    EXPECT_EQ(widget.sectionHeight(), 60);
}

TEST_F(ClockWidgetTest, PaintsDistanceAboveTimeAndTheDelayUnderTheTime) {
    widget.setBounds(0, 60, 70, 180);
    state.setRemainingDistance(800);
    state.setRemainingTime(600);
    widget.update(0xffff);
    // "00:10 left" (70 px) breaks into two lines in the 68 px column. The distance is centred
    // in the top third at (60 - 12) / 2; the time at 60 + (180 - 60 - 12) / 2.
    EXPECT_EQ(paintLog(),
              "translate(0,60)\nsetColor(0x1d3749)\nsetFont(kind=2,h=12)\n"
              "drawChars(\"800 m\",36,24,17) c=0x1d3749\n"
              "drawChars(\"00:10\",36,114,17) c=0x1d3749\n"
              "drawChars(\"left\",36,126,17) c=0x1d3749\n"
              "setColor(0x92aabf)\ndrawLine(70,0,70,180) c=0x92aabf\n"
              "drawLine(0,60,70,60) c=0x92aabf\ntranslate(0,-60)\n");

    // A delay of one small line: the time starts at 60 + (180 - 24 - 12 - 60) / 2 = 102 and
    // the minutes follow two lines below.
    settings.online = true;
    (void)showDelayScreen(401);
    widget.update(0);
    EXPECT_EQ(paintLog(),
              "translate(0,60)\nsetColor(0x1d3749)\nsetFont(kind=2,h=12)\n"
              "drawChars(\"800 m\",36,24,17) c=0x1d3749\n"
              "drawChars(\"00:10\",36,102,17) c=0x1d3749\n"
              "drawChars(\"left\",36,114,17) c=0x1d3749\nsetFont(kind=2,h=12)\n"
              "drawChars(\"+7 min\",36,126,17) c=0x1d3749\n"
              "setColor(0x92aabf)\ndrawLine(70,0,70,180) c=0x92aabf\n"
              "drawLine(0,60,70,60) c=0x92aabf\ntranslate(0,-60)\n");
}

}  // namespace
}  // namespace kelvor::test
