/*
 * Checks the popup box with a bar that runs to and fro: its layout, its painting and its timer. A
 * test must call init and then a layout before it starts the box. After that, timer steps move the
 * bar and paint draws it, while resume lets the next step happen. The painting tests count drawing
 * calls in a recording surface, and the last test follows a listener from layout to dismissal.
 */
#include "ui/PopupBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/ui/FakeCore.h"
#include "ui/PopupListener.h"

namespace kelvor {
namespace {

// Keeps each event as a (kind, value) pair in the order of arrival.
struct Listener : PopupListener {
    std::vector<std::pair<int32_t, int32_t>> events;
    void onPopupEvent(int32_t kind, int32_t value) override { events.emplace_back(kind, value); }
};

// Counts the logged operations that begin with the prefix, so the arguments and state after the
// name do not matter.
int32_t count(const RecordingGraphics& g, const std::string& prefix) {
    return static_cast<int32_t>(std::count_if(
        g.ops().begin(), g.ops().end(), [&](const auto& op) { return op.rfind(prefix, 0) == 0; }));
}

TEST(PopupBoxTest, LayoutsAtScale100) {
    // Bar height m = ((100 + 10) x 5) / 100 = 5; the default font is 10 high.
    FakeCore core;
    PopupBox box;
    box.init(core);
    box.layoutText(String("Searching"), String(), 240, 320);
    // The width is three quarters of 240, and the box is centred: (240 - 180) / 2 = 30 across and
    // 293 / 2 = 146 down.
    EXPECT_EQ(box.boxWidth(), 180);
    EXPECT_EQ(box.barWidth(), 34);
    EXPECT_EQ(box.boxHeight(), 5 + 12 + 10);
    EXPECT_EQ(box.boxX(), 30);
    EXPECT_EQ(box.boxY(), (320 - 27) / 2);
    EXPECT_EQ(box.textLine(), 14);
    EXPECT_FALSE(box.text().isNull());

    box.layoutText(String(), String(), 240, 320);
    EXPECT_TRUE(box.text().isNull());

    // This layout takes its place from the caller but not its text or the height 999: the text
    // line is -1 and the box stays 11 high, the bar's 5 plus 6.
    box.layoutInArea(String("ignored"), 10, 20, 100, 999);
    EXPECT_EQ(box.textLine(), -1);
    EXPECT_EQ(box.boxX(), 10);
    EXPECT_EQ(box.boxY(), 20);
    EXPECT_EQ(box.boxWidth(), 100);
    EXPECT_EQ(box.boxHeight(), 11);
    EXPECT_EQ(box.barWidth(), 18);
}

TEST(PopupBoxTest, BarTurnsFourPixelsFromEachEdge) {
    FakeCore core;
    PopupBox box;
    box.init(core);
    box.layoutText(String("x"), String(), 240, 320);
    box.start();
    RecordingGraphics g(240, 320);
    // Both start values lie far outside the box, so the first reading replaces them.
    int32_t lowest = 1000;
    int32_t highest = -1000;
    // From 4 to 142 is 138 pixels, about 35 steps of 4, so a hundred rounds reach both edges.
    for (int32_t i = 0; i < 100; ++i) {
        (void)box.paint(g, 1);
        // The position is read after paint because a timer step alone can run past the edge:
        // OneStepPerPaint sees -4 and -8 without any painting.
        lowest = std::min(lowest, box.barPosition());
        highest = std::max(highest, box.barPosition());
        (void)box.onTimer(0);
    }
    EXPECT_EQ(lowest, 4);
    EXPECT_EQ(highest, 180 - 34 - 4);
    box.stop();
}

TEST(PopupBoxTest, ClipInsideTheBarRowPaintsOnlyTheBar) {
    FakeCore core;
    PopupBox box;
    box.init(core);
    box.layoutText(String("Searching"), String(), 240, 320);
    box.start();
    const int32_t x = box.boxX();
    const int32_t y = box.boxY();
    // The answer true means the clip lies inside the box and the popup has painted all of it. The
    // first clip is just the bar's row: 172 is the box width less 4 on each side. When the clip is
    // larger the answer is false, and the box is drawn in phase 1, over the rest, not in phase 0.
    const struct {
        const char* name;
        int32_t clip[4];
        int32_t phase;
        bool answer;
        int32_t frames;  // drawRect calls: the box frame
        int32_t fills;   // fillRect calls
    } cases[] = {
        {"bar row", {x + 4, y + 3, 172, 5}, 0, true, 0, 2},
        {"inside, taller than the bar", {x + 1, y + 3, 178, 21}, 0, true, 1, 3},
        {"whole screen, underlay", {0, 0, 240, 320}, 0, false, 0, 0},
        {"whole screen, overlay", {0, 0, 240, 320}, 1, false, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingGraphics g(240, 320);
        g.setClip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        // Setting the clip is logged too, so the log is cleared to leave just what paint does.
        g.clearLog();
        EXPECT_EQ(box.paint(g, c.phase), c.answer);
        EXPECT_EQ(count(g, "drawRect"), c.frames);
        EXPECT_EQ(count(g, "fillRect"), c.fills);
        // The text goes with the frame: it is drawn once when the frame is, and not at all for the
        // bar's row.
        EXPECT_EQ(count(g, "drawString") + count(g, "drawChars"), c.frames);
    }
    box.stop();
    RecordingGraphics g(240, 320);
    // Phase 1 would draw a running box, so an empty log here shows that stop ended the painting.
    EXPECT_FALSE(box.paint(g, 1));
    EXPECT_TRUE(g.ops().empty());
}

TEST(PopupBoxTest, OneStepPerPaint) {
    FakeCore core;
    PopupBox box;
    box.init(core);
    box.layoutText(String("x"), String(), 240, 320);
    box.start();
    // Moves the clock and then runs the scheduler once, so a timer that has become due fires
    // within the call.
    auto pass = [&](uint32_t ms) {
        core.services.advance(ms);
        (void)core.scheduler().runPass();
    };
    // One step is 2 x ((2 x (100 + 25)) / 100) = 4 pixels, to the left at first.
    pass(50);
    EXPECT_EQ(box.barPosition(), -4);
    pass(50);
    pass(50);
    // Another 100 ms pass without a step, because the timer waits for resume after each one.
    EXPECT_EQ(box.barPosition(), -4);
    box.resume();
    // A second resume must not add a second step. The next one still falls 50 ms after the first
    // call, which the passes of 49 and 1 show.
    box.resume();
    pass(49);
    EXPECT_EQ(box.barPosition(), -4);
    pass(1);
    EXPECT_EQ(box.barPosition(), -8);
    box.stop();
    // After stop, resume must not start the timer again.
    box.resume();
    pass(100);
    EXPECT_EQ(box.barPosition(), -8);
}

TEST(PopupBoxTest, DismissTellsTheListenerOfTheLayout) {
    FakeCore core;
    PopupBox box;
    box.init(core);
    Listener listener;
    // The listener is set before the layout, which takes it over for that one layout.
    box.setNextListener(&listener);
    box.layoutText(String("x"), String(), 240, 320);
    box.dismiss();
    EXPECT_EQ(listener.events, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
    // The next layout without a listener forgets it.
    box.layoutInArea(String(), 0, 0, 100, 10);
    // No listener belongs to this layout, so the value 7 reaches nobody and the count stays at 1.
    box.dismissWith(7);
    EXPECT_EQ(listener.events.size(), 1u);
}

}  // namespace
}  // namespace kelvor
