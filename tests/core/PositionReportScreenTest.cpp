// Screen 213 on the real core: reporting, by the command or by the my-location button, goes
// back one screen and then reports; declining goes back and keeps the question from coming
// again, in the saved settings too.
#include "core/PositionReportScreen.h"

#include "core/Settings.h"
#include "core/api/AppActions.h"
#include "tests/core/RealCoreFixture.h"
#include "ui/Command.h"
#include "ui/TextElement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using realcore::RealCore;
using realcore::text;

// Records each report with the screen that was current when it came.
struct ReportingActions final : AppActions {
    explicit ReportingActions(NavigatorCore& core) : core_(core) {}
    // The current screen is read during the call itself, so the recorded id shows whether the way
    // back had already been taken when the report came.
    void reportCurrentPosition() override { reportsOver.push_back(core_.currentScreenId()); }
    void searchAddress() override {}
    void openAddressEntry() override {}
    void openAddressBook() override {}
    void openInbox() override {}
    void openScreen8() override {}
    void forwardToSlot48() override {}
    void openScreenByMode() override {}

    std::vector<int32_t> reportsOver;

private:
    NavigatorCore& core_;
};

struct ReportRig : RealCore {
    // The RealCore base is built before the members, so the core already exists when actions takes
    // its reference.
    ReportRig() : actions(*core) {
        screen = std::make_unique<PositionReportScreen>(*core, actions);
        screen->init();
        // The question starts switched on, so a test can tell an answer that clears the tag from
        // one that leaves it.
        core->settings().setValue(PositionReportScreen::kTagAsk, 1);
        core->showScreen(screen.get());
    }
    // The stack was given a raw pointer to the screen. This body runs before the members are
    // destroyed, so the stack is reset while the screen still exists.
    ~ReportRig() { core->resetScreens(false, false); }

    ReportingActions actions;
    std::unique_ptr<PositionReportScreen> screen;
};

TEST(PositionReportScreenTest, TheQuestionHasTheMyLocationButtonFocusedAndTwoAnswers) {
    ReportRig rig;
    const PositionReportScreen& screen = *rig.screen;
    const std::string app = text(rig.core->sessionConfig().applicationName());
    EXPECT_EQ(text(String(screen.question().getText(false))),
              app + " can send your current position. Do you want to report your position now?");
    // A null button ends the test here, before the next check dereferences it.
    ASSERT_NE(screen.myLocationButton(), nullptr);
    EXPECT_EQ(text(String(screen.myLocationButton()->wrappedText().getText(false))), "My position");
    ASSERT_NE(screen.button(screen.focusedButton()), nullptr);
    EXPECT_EQ(screen.button(screen.focusedButton())->id(), PositionReportScreen::kButtonId);
    EXPECT_EQ(text(screen.reportCommand()->label()), "OK");
    EXPECT_EQ(screen.reportCommand()->type(), 9);
    EXPECT_EQ(text(screen.declineCommand()->label()), "Not now");
    EXPECT_EQ(screen.declineCommand()->type(), 0);
}

TEST(PositionReportScreenTest, ReportingByCommandOrButtonGoesBackThenReports) {
    // Each pass builds a new rig, since answering leaves the screen and adds to the recorded
    // reports.
    for (const bool byButton : {false, true}) {
        ReportRig rig;
        if (byButton) {
            rig.screen->onSelect(1, 0);
        } else {
            rig.screen->dispatchCommand(rig.screen->reportCommand());
        }
        // A single entry of 100 checks both count and order: reporting before going back would
        // record 213, and reporting twice would give two entries.
        EXPECT_EQ(rig.actions.reportsOver, std::vector<int32_t>{100}) << byButton;
        EXPECT_TRUE(rig.core->settings().flag(PositionReportScreen::kTagAsk)) << byButton;
    }
}

TEST(PositionReportScreenTest, DecliningGoesBackAndTheNextSaveStoresTheQuestionOff) {
    ReportRig rig;
    (void)rig.core->settings().save();
    // The rig's constructor already changed a setting, so the save above comes first; otherwise
    // that change could account for the dirty flag checked below.
    rig.screen->dispatchCommand(rig.screen->declineCommand());
    EXPECT_EQ(rig.core->currentScreenId(), 100);
    EXPECT_TRUE(rig.actions.reportsOver.empty());
    EXPECT_TRUE(rig.core->settings().isDirty());
    ASSERT_TRUE(rig.core->settings().save());
    // A second Settings object loads the file through the same services, so the last check reads
    // the stored value and not the one the core holds in memory.
    Settings stored(rig.core->configuration(), rig.services, rig.services, &rig.device);
    ASSERT_TRUE(stored.loadSettingsFile());
    EXPECT_FALSE(stored.flag(PositionReportScreen::kTagAsk));
}

}  // namespace
}  // namespace kelvor
