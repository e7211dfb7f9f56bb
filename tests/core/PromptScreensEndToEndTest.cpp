// The questions after the first session, on the real core with the program's screens against
// the stand-in server: the GPS question (screen 204) comes on a first start of a device that
// offers a GPS set-up, the position report question (screen 213) over it while settings tag 19
// asks for it, carried out through the menu's actions.
#include <gtest/gtest.h>

#include <vector>

#include "core/GpsPromptScreen.h"
#include "core/HomeHandler.h"
#include "core/PositionReportScreen.h"
#include "core/Settings.h"
#include "core/api/AppActions.h"
#include "tests/core/ItemWriter.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "ui/ScreenStack.h"

namespace kelvor {
namespace {

class PromptScreensEndToEndTest : public LoopbackCoreTest {
protected:
    static constexpr int32_t kMenuId = 100;
    static constexpr int32_t kItemChoiceAfterSession = 13;

    PromptScreensEndToEndTest() {
        // Without the choice after the session (configuration item 13) its last step follows
        // at once.
        services.files().put(String("res/customization.bin"),
                             ItemWriter().int32(kItemChoiceAfterSession).byte(0).bytes());
        startOnLoopback(serverOptions(), ComponentFactories::program());
    }

    // Opens the session with the first-start flag (tag 23), the report question (tag 19) and
    // the device's GPS set-up text as given; the ids on the stack once the session is through.
    std::vector<int32_t> afterSession(bool firstStart, bool report, const char* setupText) {
        core->settings().setValue(23, firstStart ? 1 : 0);
        core->settings().setValue(PositionReportScreen::kTagAsk, report ? 1 : 0);
        device.gpsChoiceText = String(setupText);
        EXPECT_TRUE(openSession());
        // The steps after the session end on the menu or on a question over it.
        runUntil([&] {
            const int32_t id = core->currentScreenId();
            return id == kMenuId || id == GpsPromptScreen::kScreenId ||
                   id == PositionReportScreen::kScreenId;
        });
        std::vector<int32_t> ids;
        const ScreenStack& stack = *core->screenStack();
        for (int32_t i = 0; i < stack.count(); ++i) {
            const int32_t id = stack.screenAt(i)->screenId();
            if (id == GpsPromptScreen::kScreenId || id == PositionReportScreen::kScreenId) {
                ids.push_back(id);
            }
        }
        return ids;
    }
};

TEST_F(PromptScreensEndToEndTest, AFirstStartWithASetupAsksAboutGpsUnderTheReportQuestion) {
    ASSERT_GT(port, 0);
    EXPECT_EQ(afterSession(true, true, "Choose GPS"),
              (std::vector<int32_t>{GpsPromptScreen::kScreenId, PositionReportScreen::kScreenId}));
    auto* report = dynamic_cast<PositionReportScreen*>(core->screenStack()->currentScreen());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(&report->actions(),
              dynamic_cast<AppActions*>(core->createHandler(HomeHandler::kHandlerId)));
    EXPECT_FALSE(core->settings().flag(23));

    report->dispatchCommand(report->declineCommand());
    EXPECT_EQ(core->currentScreenId(), GpsPromptScreen::kScreenId);
}

TEST_F(PromptScreensEndToEndTest, WithoutASetupTheGpsQuestionStaysAway) {
    ASSERT_GT(port, 0);
    EXPECT_EQ(afterSession(true, false, ""), std::vector<int32_t>{});
}

TEST_F(PromptScreensEndToEndTest, OnlyAFirstStartAsksAboutGps) {
    ASSERT_GT(port, 0);
    EXPECT_EQ(afterSession(false, true, "Choose GPS"),
              std::vector<int32_t>{PositionReportScreen::kScreenId});
}

}  // namespace
}  // namespace kelvor
