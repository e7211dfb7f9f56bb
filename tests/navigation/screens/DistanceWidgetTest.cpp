// The sliding panel's life on the fake clock and its painting.

#include "navigation/screens/DistanceWidget.h"

#include <string>

#include "tests/navigation/screens/GuidanceFixture.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor::test {
namespace {

class DistanceWidgetTest : public GuidanceFixture {
protected:
    DistanceWidgetTest() { widget.setBounds(0, 0, 240, 320); }

    // Lines of the log that contain part.
    static std::string linesWith(const RecordingGraphics& g, const std::string& part) {
        // Cutting at the colour leaves the call and its arguments, so the expected texts hold no
        // colours.
        std::string out;
        for (const std::string& line : g.ops()) {
            if (line.find(part) != std::string::npos) {
                out += line.substr(0, line.find(" c=")) + "\n";
            }
        }
        return out;
    }

    DistanceWidget widget{context, font(), font()};
};

// Font height 12: a row is 18 px, two rows make a panel of (18 + 4) x 2 + 14 = 58 px, reached
// from the 9 px tab in five steps of 10 px, 30 ms apart.
TEST_F(DistanceWidgetTest, AKeyOpensThePanelInSlideStepsForFourSeconds) {
    // The heights run 9, 19, 29, 39, 49 and then 58, as the last step is cut at the full height
    // instead of reaching 59. The four seconds count from the end of the slide, and closing drops
    // straight back to the tab without sliding.
    widget.openPanel();
    EXPECT_TRUE(widget.isSliding());
    EXPECT_EQ(widget.fullHeight(), 58);
    runFor(30);
    EXPECT_EQ(widget.visibleHeight(), 19);
    runFor(119);
    EXPECT_EQ(widget.visibleHeight(), 49);
    EXPECT_TRUE(widget.isSliding());
    runFor(1);
    EXPECT_EQ(widget.visibleHeight(), 58);
    EXPECT_EQ(widget.slideState(), DistanceWidget::kOpen);
    runFor(3999);
    EXPECT_EQ(widget.slideState(), DistanceWidget::kOpen);
    runFor(1);
    EXPECT_EQ(widget.slideState(), DistanceWidget::kClosed);
    EXPECT_EQ(widget.visibleHeight(), 9);
    EXPECT_FALSE(widget.timer().isArmed());
}

// The wait is 500 ms, the slide 150 ms and the open time 2000 ms. The auto-open mark is set during
// the wait and gone once the panel is open.
TEST_F(DistanceWidgetTest, APanelOpenedLaterClosesAfterTwoSeconds) {
    widget.openPanelLater();
    EXPECT_TRUE(widget.autoOpen());
    runFor(499);
    EXPECT_EQ(widget.slideState(), DistanceWidget::kClosed);
    runFor(1);
    EXPECT_TRUE(widget.isSliding());
    runFor(150);
    EXPECT_EQ(widget.slideState(), DistanceWidget::kOpen);
    EXPECT_FALSE(widget.autoOpen());
    runFor(1999);
    EXPECT_EQ(widget.slideState(), DistanceWidget::kOpen);
    runFor(1);
    EXPECT_EQ(widget.slideState(), DistanceWidget::kClosed);
}

TEST_F(DistanceWidgetTest, AKeyWhileOpenRestartsTheFourSeconds) {
    widget.openPanel();
    runFor(150 + 3000);
    // The first deadline was 1000 ms away. The second key moves it to 4000 ms from now and starts
    // no new slide, so the panel must outlast the old one.
    widget.openPanel();
    EXPECT_EQ(widget.slideState(), DistanceWidget::kOpen);
    runFor(3999);
    EXPECT_EQ(widget.slideState(), DistanceWidget::kOpen);
    runFor(1);
    EXPECT_EQ(widget.slideState(), DistanceWidget::kClosed);
}

TEST_F(DistanceWidgetTest, ClosingAClosedPanelDoesNothingAndClosingAnOpenOneStopsItsTimer) {
    widget.closePanel();
    EXPECT_EQ(widget.slideState(), DistanceWidget::kClosed);
    EXPECT_EQ(widget.visibleHeight(), 9);
    EXPECT_FALSE(widget.timer().isArmed());

    widget.openPanel();
    // Two of the five steps are done, so this closes a panel still on its way up.
    runFor(60);
    widget.closePanel();
    EXPECT_EQ(widget.slideState(), DistanceWidget::kClosed);
    EXPECT_EQ(widget.visibleHeight(), 9);
    EXPECT_FALSE(widget.timer().isArmed());
    // Long enough for the rest of the slide and the four open seconds, so a step left over from
    // the stopped timer would show.
    runFor(5000);
    EXPECT_EQ(widget.slideState(), DistanceWidget::kClosed);
}

TEST_F(DistanceWidgetTest, TheTrafficRowMakesThreeRowsOnlyOnAGuidanceScreenWithAnEventAhead) {
    // Being online is not enough for the third row: without the delay screen there are still two.
    settings.online = true;
    widget.openPanel();
    EXPECT_EQ(widget.rows(), 2);
    widget.closePanel();
    DelayScreen& screen = showDelayScreen(400);
    widget.openPanel();
    EXPECT_EQ(widget.rows(), 3);
    // Three rows make (18 + 4) x 3 + 14 = 80 px.
    EXPECT_EQ(widget.fullHeight(), 80);
    widget.closePanel();
    screen.minutes = 0;  // an event without delay shows no row
    widget.openPanel();
    EXPECT_EQ(widget.rows(), 2);
}

TEST_F(DistanceWidgetTest, ClosedPanelPaintsOnlyTheTabRisingFromTheBottomEdge) {
    RecordingGraphics g(240, 320);
    widget.paint(g);
    // The closed panel is 9 px high, so its origin is at 320 - 9 = 311; the second translate takes
    // the shift back.
    EXPECT_EQ(linesWith(g, "translate"), "translate(0,311)\ntranslate(0,-311)\n");
    // The arrow points up on a closed panel; no text is drawn.
    EXPECT_EQ(linesWith(g, "fillTriangle(113"), "fillTriangle(113,9,127,9,120,2)\n");
    EXPECT_EQ(linesWith(g, "drawString"), "");
}

TEST_F(DistanceWidgetTest, RightToLeftMirrorsTheValuesAndPutsTheSuffixFirst) {
    state.setRemainingDistance(800);
    state.setRemainingTime(600);
    widget.update(0xffff);
    widget.openPanel();
    // Lets the five slide steps finish, so that both paintings show the panel at its full height.
    runFor(150);

    RecordingGraphics ltr(240, 320);
    widget.paint(ltr);
    // "800 m" is 35 px: (120 - 35) / 2 = 42; "00:10 left" is 70 px: 120 + (120 - 70) / 2 = 145.
    EXPECT_EQ(linesWith(ltr, ",17,20)"),
              "drawString(\"800 m\",42,17,20)\ndrawString(\"00:10 left\",145,17,20)\n");

    core.config.leftToRight = false;
    widget.update(0xffff);
    RecordingGraphics rtl(240, 320);
    widget.paint(rtl);
    // The columns are mirrored in the 240 px width: 240 - 42 = 198 and 240 - 145 = 95. The drawing
    // order stays, with the distance first, and the last argument changes from 20 to 24.
    EXPECT_EQ(linesWith(rtl, ",17,24)"),
              "drawString(\"800 m\",198,17,24)\ndrawString(\"left 00:10\",95,17,24)\n");
}

}  // namespace
}  // namespace kelvor::test
