/*
 * Drives the message dialog from the model's text to the drawn lines and the popup's right soft
 * key. A test puts a message and a listener into the model and shows the screen, which opens a
 * popup below the text. The right key then either reports a cancel to the listener or quits the
 * application. Results are read from the layout getters, the texts logged by a recording graphics,
 * the listener's values and the core's recorded calls. The message has to be in the model before
 * the screen is shown, and a later one is taken over by refresh or onUpdate.
 */
#include "screens/MessageDialogScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/ProgressCancelListener.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/RecordingGraphics.h"
#include "ui/PopupBox.h"
#include "ui/SoftKeyBarBase.h"

namespace kelvor::screentest {
namespace {

// Keeps each value in order, so a test sees a missing or a doubled cancel as well as a wrong
// value.
class CancelListener final : public ProgressCancelListener {
public:
    void onCancel(int32_t value) override { values.push_back(value); }
    std::vector<int32_t> values;
};

struct DialogFixture : ScreenFixture {
    explicit DialogFixture(int32_t width = 240, int32_t height = 320)
        : ScreenFixture(width, height), screen(core, model) {
        screen.init();
    }

    // The model is filled first because showing the screen lays out its text and opens the popup.
    void show(const char* message, bool exitCommand) {
        model.setMessage(&listener, String(message), exitCommand);
        screen.show();
        core.calls.clear();
    }
    // Needs a bar in use, as the pointer is dereferenced directly. A bar of another type throws
    // std::bad_cast.
    SoftKeyBarBase& bar() { return dynamic_cast<SoftKeyBarBase&>(*canvas.barInUse()); }
    PopupBox& popup() { return dynamic_cast<PopupBox&>(*canvas.popupBox()); }
    void pressRightSoftKey() {
        (void)canvas.keyPressed(SysCanvas::kKeyRightSoft);
        (void)canvas.keyReleased(SysCanvas::kKeyRightSoft);
        // What the key itself records (the user's activity) is not the screen's.
        core.calls.clear();
        // Runs after the clearing, so the calls a test reads are those made while the canvas
        // settles, the command's own among them.
        settle();
    }

    CancelListener listener;
    MessageDialogScreen screen;
};

TEST(MessageDialogScreenTest, LayoutFollowsTheScreenSize) {
    // The text takes the width between two margins, 240 - 2 * 22 = 196 and 320 - 2 * 27 = 266, and
    // the area is 37 less than the height in both cases.
    const struct {
        int32_t width;
        int32_t height;
        int32_t margin;
        int32_t textWidth;
        int32_t area;
    } cases[] = {{240, 320, 22, 196, 283}, {320, 240, 27, 266, 203}};
    for (const auto& c : cases) {
        DialogFixture f(c.width, c.height);
        EXPECT_EQ(f.screen.sideMargin(), c.margin) << c.width;
        EXPECT_EQ(f.screen.textWidth(), c.textWidth) << c.width;
        EXPECT_EQ(f.screen.areaHeight(), c.area) << c.width;
    }
}

TEST(MessageDialogScreenTest, AShortMessageIsCentredAboveThePopup) {
    DialogFixture f;
    f.show("one\ntwo\n\nfour", false);
    RecordingGraphics g(240, 320);
    f.screen.paintBody(g);
    // Four lines of 12: (283 - 8 - 48 - 16) / 2 + 16 = 121; the empty line draws nothing and
    // advances 6.
    EXPECT_EQ(drawnTexts(g),
              (std::vector<std::string>{"one@120,121", "two@120,133", "four@120,151"}));
    // The popup shares the text's margin and width and begins where the text area ends, at 283.
    EXPECT_EQ(f.popup().boxX(), 22);
    EXPECT_EQ(f.popup().boxY(), 283);
    EXPECT_EQ(f.popup().boxWidth(), 196);
}

TEST(MessageDialogScreenTest, AMessageLongerThanTheAreaShowsTheLinesThatFitHalfALineLower) {
    DialogFixture f;
    std::string message;
    for (int i = 1; i <= 25; ++i) {
        message += "L" + std::to_string(i) + "\n";
    }
    f.show(message.c_str(), false);
    RecordingGraphics g(240, 320);
    f.screen.paintBody(g);
    // (283 - 25) / (12 + 2) = 18 lines fit: (283 - 8 - 216 - 16) / 2 + 16 + 6 = 43.
    const std::vector<std::string> texts = drawnTexts(g);
    // Ends the test on a wrong count, since front and back need a filled vector.
    ASSERT_EQ(texts.size(), 18u);
    EXPECT_EQ(texts.front(), "L1@120,43");
    // The last line that fits holds the rest of the text.
    EXPECT_EQ(texts.back().substr(0, 4), "L18\n");
    // Seventeen steps of 12 below the first line: 43 + 17 * 12 = 247.
    EXPECT_EQ(texts.back().substr(texts.back().find('@')), "@120,247");
}

TEST(MessageDialogScreenTest, ThePopupsCancelReachesTheMessageListener) {
    DialogFixture f;
    f.show("wait", false);
    EXPECT_EQ(f.bar().rightCommand(), f.canvas.command(SysCanvas::kCancel));
    f.pressRightSoftKey();
    EXPECT_EQ(f.listener.values, std::vector<int32_t>{1});
    // The screen makes no core call of its own on a cancel; what follows is up to the listener.
    EXPECT_EQ(f.core.callText(), "");
}

TEST(MessageDialogScreenTest, TheExitCommandQuitsWithoutAQuestion) {
    DialogFixture f;
    f.show("wait", true);
    EXPECT_EQ(f.bar().rightCommand(), f.screen.exitCommand());
    // The exit command sits on the popup's bar without being one of the screen's commands.
    EXPECT_EQ(f.screen.commandCount(), 0);
    f.pressRightSoftKey();
    EXPECT_EQ(f.core.callText(), "exitApplication(0)\n");
    // Quitting is not reported as a cancel.
    EXPECT_TRUE(f.listener.values.empty());
}

TEST(MessageDialogScreenTest, ASizeChangeWhileThePopupRunsReopensItInTheNewLayout) {
    DialogFixture f;
    f.show("wait", false);
    f.screen.setSize(320, 240);
    EXPECT_TRUE(f.popup().isRunning());
    EXPECT_EQ(f.popup().boxX(), 27);
    EXPECT_EQ(f.popup().boxY(), 203);
    EXPECT_EQ(f.popup().boxWidth(), 266);
    // The reopened popup still tells the listener.
    f.pressRightSoftKey();
    EXPECT_EQ(f.listener.values, std::vector<int32_t>{1});
}

TEST(MessageDialogScreenTest, RefreshAndUpdateTakeTheModelsNewText) {
    DialogFixture f;
    f.show("old text", false);
    RecordingGraphics g(240, 320);
    // Both ways of taking a new text run on one screen. Their texts differ, so the line left by
    // refresh cannot pass for that of onUpdate.
    for (void (MessageDialogScreen::*rewrap)() :
         {&MessageDialogScreen::refresh, &MessageDialogScreen::onUpdate}) {
        f.screen.paintBody(g);
        f.model.setMessage(&f.listener,
                           String(rewrap == &MessageDialogScreen::refresh ? "first" : "second"),
                           false);
        (f.screen.*rewrap)();
        // Without this the log would still hold the painting made before the change.
        g.clearLog();
        f.screen.paintBody(g);
        const std::vector<std::string> texts = drawnTexts(g);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].substr(0, texts[0].find('@')),
                  rewrap == &MessageDialogScreen::refresh ? "first" : "second");
    }
}

TEST(MessageDialogScreenTest, PictureOfAThreeLineMessage) {
    DialogFixture f;
    f.show("Connecting to the server.\nPlease wait a moment,\nthis may take a while.", false);
    RecordingGraphics& g = *f.core.services.backBuffer;
    f.screen.paint(g);
    // The 565 format keeps 5, 6 and 5 bits per channel, so the expected colour takes the same loss
    // before it is compared.
    EXPECT_EQ(g.rgbAt(6, f.screen.contentTop() + 8),
              RecordingGraphics::toRgb888(RecordingGraphics::toRgb565(0x2B3B41)));
    EXPECT_TRUE(g.writePngIfAsked("message_dialog"));
}

}  // namespace
}  // namespace kelvor::screentest
