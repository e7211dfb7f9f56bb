// Screen 204 on the real core: the GPS question under the product icon with the device's
// set-up offered, or a single command that declines; the answer goes back to the screen below
// and opens the set-up only when accepted.
#include "core/GpsPromptScreen.h"

#include "core/ServerRequestHandler.h"
#include "foundation/TextTable.h"
#include "tests/core/RealCoreFixture.h"
#include "ui/Command.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvor {
namespace {

using realcore::RealCore;
using realcore::text;

// The setup text and the icon image are put in place before show() makes the screen. The text
// decides which commands the prompt has: two when the device offers a set-up, one otherwise. Each
// rig is a core of its own, so the count of opened set-ups starts fresh with it.
struct PromptRig : RealCore {
    explicit PromptRig(const char* setupText) {
        device.gpsChoiceText = String(setupText);
        services.drawing().splashImages = {GpsPromptScreen::kIconImage};
    }
    // Shown over the menu for the session handler, as the session's last step shows it.
    GpsPromptScreen* show() {
        // The prompt needs a handler behind it, so the session handler is made first and passed
        // along.
        HandlerBase* session = core->createHandler(ServerRequestHandler::kHandlerId);
        core->showComponent(GpsPromptScreen::kScreenId, session);
        return current<GpsPromptScreen>();
    }
    // The screen that lies under the prompt and must be current again after any answer.
    int32_t menuId() const { return 100; }
};

std::string questionText(const GpsPromptScreen& screen) {
    return text(String(screen.question().getText(false)));
}

TEST(GpsPromptScreenTest, TheDevicesSetupIsOfferedBesideNotNow) {
    PromptRig rig("Choose GPS");
    GpsPromptScreen* screen = rig.show();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->setupCommand(), nullptr);
    ASSERT_NE(screen->declineCommand(), nullptr);
    // The pair and the single command exclude each other; the next test checks the reverse.
    EXPECT_EQ(screen->singleCommand(), nullptr);
    EXPECT_EQ(text(screen->setupCommand()->label()), "Choose GPS");
    EXPECT_EQ(text(screen->declineCommand()->label()), "Not now");
    EXPECT_EQ(screen->setupCommand()->type(), 2);
    EXPECT_NE(screen->icon().get(), nullptr);
    // Title and question are both checked against the configured name, so a change of the name
    // does not break the test.
    const std::string app = text(rig.core->sessionConfig().applicationName());
    EXPECT_EQ(text(screen->title()), app);
    EXPECT_EQ(questionText(*screen),
              app + " uses GPS to show your position. Do you want to set up GPS now?");
}

TEST(GpsPromptScreenTest, WithoutASetupOneCommandDeclines) {
    PromptRig rig("");
    GpsPromptScreen* screen = rig.show();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->setupCommand(), nullptr);
    EXPECT_EQ(screen->declineCommand(), nullptr);
    ASSERT_NE(screen->singleCommand(), nullptr);
    EXPECT_EQ(screen->commandCount(), 1);
    EXPECT_EQ(screen->singleCommand()->type(), 9);
    // Compared with the text table's own entry, which keeps the test free of the wording.
    EXPECT_EQ(text(screen->singleCommand()->label()), text(rig.core->textTable().getText(408)));
    screen->dispatchCommand(screen->singleCommand());
    EXPECT_EQ(rig.core->currentScreenId(), rig.menuId());
    EXPECT_EQ(rig.device.gpsSetupsOpened, 0);
}

TEST(GpsPromptScreenTest, TheAnswerGoesBackAndOnlyTheSetupOpensIt) {
    for (const bool accept : {true, false}) {
        // A rig per answer: the first answer leaves the prompt, and its set-up count would carry
        // over into the second round.
        PromptRig rig("Choose GPS");
        GpsPromptScreen* screen = rig.show();
        ASSERT_NE(screen, nullptr);
        screen->dispatchCommand(accept ? screen->setupCommand() : screen->declineCommand());
        EXPECT_EQ(rig.core->currentScreenId(), rig.menuId()) << accept;
        EXPECT_EQ(rig.device.gpsSetupsOpened, accept ? 1 : 0) << accept;
    }
}

}  // namespace
}  // namespace kelvor
