// The bars lit by the next-maneuver distance at normal and slow speed.

#include "navigation/screens/ApproachBar.h"

#include <string>

#include "tests/navigation/screens/GuidanceFixture.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor::test {
namespace {

class ApproachBarTest : public GuidanceFixture {
protected:
    // Counts the filled rectangles of one painting. The recorder is new on each call, so the bars
    // of an earlier case are not counted again.
    int32_t barsAt(int32_t distance, int32_t speed) {
        state.setNextManeuverDistance(distance);
        state.setSpeed(speed);
        RecordingGraphics g(240, 320);
        bar.paint(g);
        int32_t n = 0;
        for (const std::string& line : g.ops()) {
            n += line.rfind("fillRect(", 0) == 0 ? 1 : 0;
        }
        return n;
    }

    ApproachBar bar{state};
};

// At speed 500 a further bar lights every 80 units from 400 down: 400 gives one, 320 two, 80 all
// five. At speed 100 the step is 40, from 200 down. The limits are inclusive, and a negative
// distance lights nothing, unlike 0.
TEST_F(ApproachBarTest, DistanceAndSpeedLightTheBars) {
    bar.setBounds(0, 40, 240, 218);  // bars of (218 - 18) / 5 = 40 px
    const struct {
        int32_t distance;
        int32_t speed;
        int32_t bars;
    } cases[] = {{401, 500, 0}, {400, 500, 1}, {320, 500, 2}, {81, 500, 4},
                 {80, 500, 5},  {0, 500, 5},   {201, 100, 0}, {200, 100, 1},
                 {41, 100, 4},  {40, 100, 5},  {-1, 500, 0},  {-1, 100, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + " at " + std::to_string(c.speed));
        EXPECT_EQ(barsAt(c.distance, c.speed), c.bars);
    }
}

// At 240 three bars are lit, after the limits 400, 320 and 240. The lowest is painted first, with
// its top at 95, and the next ones 13 px higher each: 10 px of bar and a gap of 3.
TEST_F(ApproachBarTest, BarsStackUpwardFromTheBottomInTheirColour) {
    bar.setBounds(10, 40, 100, 68);  // left 14, top 43, width 91, bars 10 px
    state.setNextManeuverDistance(240);
    state.setSpeed(500);
    RecordingGraphics g(240, 320);
    bar.paint(g);
    std::string fills;
    for (const std::string& line : g.ops()) {
        if (line.rfind("fillRect(", 0) == 0) {
            fills += line.substr(0, line.find(" clip=")) + "\n";
        }
    }
    EXPECT_EQ(fills,
              "fillRect(14,95,91,10) c=0x939799\nfillRect(14,82,91,10) c=0x939799\n"
              "fillRect(14,69,91,10) c=0x939799\n");
    // Painting leaves the change bit for the screen's next update.
    EXPECT_NE(state.getChanges() & NavStateRecord::kNextManeuverDistanceBit, 0u);
}

// Distance 0 would light all five bars, so only the missing height keeps them away.
TEST_F(ApproachBarTest, AnAreaTooLowForABarPaintsNothing) {
    bar.setBounds(0, 0, 100, 22);  // (22 - 18) / 5 = 0
    EXPECT_EQ(barsAt(0, 500), 0);
}

}  // namespace
}  // namespace kelvor::test
