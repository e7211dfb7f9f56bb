#include "screens/Screen504.h"

#include <gtest/gtest.h>

#include "navigation/messages/MapRequestMessage.h"
#include "tests/screens/RoutePlanFixture.h"
#include "ui/CdeckIconItem.h"
#include "ui/Command.h"

namespace kelvor::screentest {
namespace {

struct StepsFixture : RoutePlanFixture {
    // The handler plans in mode and adopts its one alternative with these steps.
    StepsFixture(int32_t mode, const std::vector<RoutePlanAnswers::Step>& steps) {
        EXPECT_TRUE(
            core.setTexts("36\t<app_name> found no steps.\n169\tItinerary\n315\tSteps\n377\tBack\n"
                          "410\tExit\n431\tSummary\n437\tConfirm\n458\tSelect\n506\tNavigate\n"));
        RoutePlanAnswers::Plan plan = planOf({"Fast"});
        plan.alternatives[0].steps = steps;
        offer(mode, plan);
        handler.onAlternativeChosen(0);
        screen.setSize(240, 320);
        screen.init();
        screen.refresh();
        screen.show();
        core.calls.clear();
    }
    std::vector<std::string> commandLabels() const {
        std::vector<std::string> labels;
        for (int32_t i = 0; i < screen.commandCount(); ++i) {
            labels.push_back(FakeCore::quoted(screen.commandAt(i)->label()));
        }
        return labels;
    }
    Screen504 screen{core, handler, nullptr};
};

RoutePlanAnswers::Step step(int32_t id, const std::string& name, int32_t value) {
    RoutePlanAnswers::Step s;
    s.id = id;
    s.name = name;
    s.value = value;
    return s;
}

const std::vector<RoutePlanAnswers::Step> kSteps = {step(3, "Main Street", 0),
                                                    step(5, "Oak Road", 1), step(9, "Arrival", -1)};

// Outside mode 1 the five commands, exit placed apart; in mode 1 only Back, and the keys that
// would run navigate and summary do nothing.
TEST(Screen504Test, CommandsByMode) {
    {
        StepsFixture f(0, kSteps);
        EXPECT_EQ(f.commandLabels(),
                  (std::vector<std::string>{"\"Select\"", "\"Navigate\"", "\"Summary\"",
                                            "\"Confirm\"", "\"Exit\""}));
        EXPECT_EQ(f.screen.command(Screen504::kExit)->placement(), 1);
        EXPECT_EQ(f.screen.command(Screen504::kSelect)->placement(), 0);
        f.screen.onKey(0, '2');
        EXPECT_TRUE(f.called("createComponent(503"));
        f.core.calls.clear();
        f.screen.onKey(0, '1');
        // Navigation starts on the handler: it waits for the current view.
        EXPECT_TRUE(f.called("showConfirmDefault("));
        f.core.calls.clear();
        f.screen.onCommand(f.screen.command(Screen504::kExit));
        EXPECT_EQ(f.takeCalls(), "exitApplication(1)\n");
    }
    {
        StepsFixture f(1, kSteps);
        EXPECT_EQ(f.commandLabels(), std::vector<std::string>{});
        EXPECT_EQ(f.screen.negativeCommand(), f.canvas.command(SysCanvas::kBack));
        f.screen.onKey(0, '1');
        f.screen.onKey(0, '2');
        EXPECT_FALSE(f.called("createComponent(503"));
        EXPECT_FALSE(f.called("createHandler"));
    }
}

// Each step a row: the maneuver sign of its kind (day pictures) and its name; the header under
// the title.
TEST(Screen504Test, RowsFromTheSteps) {
    StepsFixture f(0, kSteps);
    EXPECT_EQ(FakeCore::quoted(f.screen.title()), "\"Itinerary\"");
    EXPECT_EQ(FakeCore::quoted(String(f.screen.headerText())), "\"Steps\"");
    const std::vector<CdeckItem*> rows = RoutePlanFixture::rowsOf(f.screen);
    ASSERT_EQ(rows.size(), kSteps.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        auto* row = dynamic_cast<CdeckIconItem*>(rows[i]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->itemId, static_cast<int32_t>(i));
        EXPECT_FALSE(row->isHighlighted());
        EXPECT_EQ(FakeCore::quoted(String(row->label)), "\"" + kSteps[i].name + "\"");
        // The value is the step's detail marker, not something to read: no side text.
        EXPECT_EQ(FakeCore::quoted(String(row->sideText())), "\"\"");
        ASSERT_NE(row->image.get(), nullptr);
        EXPECT_EQ(row->image->getHeight(), kSteps[i].id + 1);
    }
    EXPECT_EQ(FakeCore::quoted(f.screen.noticeText()), "\"\"");

    RecordingGraphics g(240, f.screen.headerStripHeight());
    f.screen.paintHeaderStrip(g);
    const std::vector<std::string> texts = drawnTexts(g, "drawString");
    ASSERT_EQ(texts.size(), 1u);
    // 2(f + 25) / 100 + 1 with f = 96.
    EXPECT_EQ(texts[0], "Steps@120,3");
}

TEST(Screen504Test, NoStepsShowTheNoticeWithTheApplicationName) {
    StepsFixture f(0, {});
    EXPECT_EQ(f.screen.itemCount(), 0);
    EXPECT_EQ(FakeCore::quoted(f.screen.noticeText()), "\"KelvorNav found no steps.\"");
}

TEST(Screen504Test, ShownItFocusesTheCurrentStep) {
    StepsFixture f(0, kSteps);
    ASSERT_NE(f.screen.focusedItem(), nullptr);
    EXPECT_EQ(f.screen.focusedItem()->itemId, 0);
}

// Mode 1: a step whose view is still on its way shows the handler's message and stays; mode 0:
// a step without its view is asked for, with the wait in front, and the screen stays.
TEST(Screen504Test, AChosenStepByMode) {
    {
        StepsFixture f(1, kSteps);
        f.screen.onItemActivated(f.screen.findItemById(1), 0);
        EXPECT_TRUE(f.called("showMessage("));
        EXPECT_FALSE(f.called("goBack("));
    }
    {
        StepsFixture f(0, kSteps);
        ASSERT_TRUE(f.handler.stepRequests().empty());
        f.screen.onCommand(f.screen.command(Screen504::kSelect));  // on the focused first row
        f.screen.onItemActivated(f.screen.findItemById(1), 0);
        ASSERT_EQ(f.handler.stepRequests().size(), 2u);
        for (int32_t step = 0; step < 2; ++step) {
            const auto* request =
                dynamic_cast<const MapRequestMessage*>(f.handler.stepRequests()[step].get());
            ASSERT_NE(request, nullptr);
            EXPECT_EQ(request->viewId(), step);
            EXPECT_EQ(request->last(), 1);
        }
        EXPECT_TRUE(f.called("showConfirmDefault("));
        EXPECT_FALSE(f.called("showMessage("));
        EXPECT_FALSE(f.called("goBack("));
        EXPECT_FALSE(f.called("showScreen("));
    }
}

}  // namespace
}  // namespace kelvor::screentest
