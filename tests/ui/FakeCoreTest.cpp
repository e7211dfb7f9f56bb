#include "tests/support/ui/FakeCore.h"

#include "core/api/TextHistoryListener.h"
#include "platform/Font.h"
#include "platform/TextBox.h"
#include "tests/support/FakeImage.h"
#include "ui/UiComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelvor {
namespace {

std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? bytes.get() : "(null)";
}

// The callback does nothing because just the listener's presence is of interest: the log prints it
// as "listener" or "null".
class Picker : public TextHistoryListener {
public:
    void onHistoryChosen(int32_t, const String&) override {}
};

TEST(FakeCoreTest, RecordsCallsInOrderAsText) {
    FakeCore core;
    Picker picker;
    core.openScreen(101, 0);
    core.showTextHistory(2, 7, String("Main St"), &picker);
    core.showTextHistory(0, 1, String(), nullptr);
    core.storeTextHistory(2, String("Main St"));
    core.exitApplication(true);
    core.forwardToStack(1);
    core.clearStatusText();
    core.stampMainLoopTime();
    // Flags are logged as 0 or 1 and texts in quotes, so a null String, printed as a bare null,
    // differs from an empty one.
    EXPECT_EQ(core.callText(),
              "openScreen(101,0)\n"
              "showTextHistory(2,7,\"Main St\",listener)\n"
              "showTextHistory(0,1,null,null)\n"
              "storeTextHistory(2,\"Main St\")\n"
              "exitApplication(1)\n"
              "forwardToStack(1)\n"
              "clearStatusText()\n"
              "stampMainLoopTime()\n");
    // The second showTextHistory passed no listener and thereby replaced the picker.
    EXPECT_EQ(core.historyListener, nullptr);
}

TEST(FakeCoreTest, AnswersFromWhatTheTestSets) {
    FakeCore core;
    SharedRef<Image> icon(std::make_unique<FakeImage>(3, 3));
    core.images[26] = icon;
    core.cdeckImages["logo"] = icon;
    SharedRef<Image> out;
    core.getImageDefault(out, 26);
    EXPECT_EQ(out, icon);
    // The reference still holds the icon from the call before, so this also proves that a failed
    // lookup empties it.
    core.getImage(out, 27, 1);
    EXPECT_TRUE(out.isEmpty());
    // The lookup ignores case, while the log keeps the name as it was asked for.
    core.getCdeckImage(out, String("LOGO"));
    EXPECT_EQ(out, icon);
    EXPECT_EQ(core.getComponent(900, 0), nullptr);
    core.goBackAnswer = false;
    EXPECT_FALSE(core.goBack(1));
    EXPECT_EQ(core.callText(),
              "getImageDefault(26)\ngetImage(27,1)\ngetCdeckImage(\"LOGO\")\n"
              "getComponent(900,0)\ngoBack(1)\n");
}

TEST(FakeCoreTest, TheShownScreensAgreeWithGoBackAndTheScreenIds) {
    FakeCore core;
    UiComponent menu(core, 100);
    UiComponent list(core, 650);
    UiComponent dialog(core, 3);
    // openScreen gets just an id, so the component has to be registered under it before it can
    // become the current screen.
    core.components[650] = &list;
    EXPECT_EQ(core.currentScreenId(), NavigatorCore::kNoScreen);
    EXPECT_EQ(core.previousScreenId(), NavigatorCore::kNoScreen);
    EXPECT_FALSE(core.goBack(1));
    core.showScreen(&menu);
    core.openScreen(650, 0);
    core.showScreen(&dialog);
    EXPECT_EQ(core.currentScreenId(), 3);
    EXPECT_EQ(core.previousScreenId(), 650);
    EXPECT_TRUE(core.isCurrentScreen(&dialog));
    EXPECT_FALSE(core.dismissProgress(true));
    // The stack is 100, 650, 3 at this point; going back one step removes the dialog and uncovers
    // 650.
    EXPECT_TRUE(core.goBack(1));
    EXPECT_EQ(core.currentScreenId(), 650);
    EXPECT_FALSE(core.goBack(3));  // more than are shown: nothing popped
    EXPECT_EQ(core.currentScreenId(), 650);
    core.showScreen(&dialog);
    // Takes off everything above screen 100, both 3 and 650, which is why no previous screen is
    // left and the later unwind to 650 fails.
    EXPECT_TRUE(core.returnToScreen(100));
    EXPECT_EQ(core.currentScreenId(), 100);
    EXPECT_EQ(core.previousScreenId(), NavigatorCore::kNoScreen);
    EXPECT_FALSE(core.unwindToScreen(650));
    // Even the last screen can be popped, which leaves the stack empty.
    EXPECT_TRUE(core.goBack(1));
    EXPECT_EQ(core.currentScreenId(), NavigatorCore::kNoScreen);
    // Refused requests are logged like successful ones; queries such as currentScreenId leave no
    // entry.
    EXPECT_EQ(core.callText(),
              "goBack(1)\nshowScreen(100)\nopenScreen(650,0)\nshowScreen(3)\n"
              "dismissProgress(1)\ngoBack(1)\ngoBack(3)\nshowScreen(3)\nreturnToScreen(100)\n"
              "unwindToScreen(650)\ngoBack(1)\n");
}

TEST(FakeCoreTest, HoldsTextsFormatterLogSchedulerAndServices) {
    FakeCore core;
    EXPECT_EQ(utf8(core.textTable().getText(1)), "Back");
    // A line holds the id, a tab and the text.
    ASSERT_TRUE(core.setTexts("5\tDrive\n"));
    EXPECT_EQ(utf8(core.textTable().getText(5)), "Drive");
    // Without a tab the input is refused with an error, and the text loaded before stays in place.
    EXPECT_FALSE(core.setTexts("5 no tab\n"));
    EXPECT_FALSE(core.error().empty());
    EXPECT_EQ(utf8(core.textTable().getText(5)), "Drive");
    EXPECT_EQ(utf8(String(core.textFormatter().textById(5))), "Drive");
    core.log().fatal("queue full");
    EXPECT_EQ(core.records.text(), "FATAL queue full\n");

    core.services.setUptime(1234);
    EXPECT_EQ(core.sysServices().GetUptimeMillis(), 1234u);
    // Comparing addresses shows that the accessors return the public members themselves, so a
    // value set on a member is what the code under test reads.
    EXPECT_EQ(&core.sysServices(), &core.services);
    EXPECT_EQ(&core.uiConfig(), &core.config);
    EXPECT_EQ(&core.configuration(), &core.customization);
    EXPECT_EQ(&core.settings(), &core.userSettings);
    EXPECT_EQ(&core.sessionConfig(), &core.session);
    EXPECT_EQ(&core.getDeviceServices(), &core.device);
    EXPECT_EQ(core.scheduler().timeToNextWork(1234), Scheduler::kNothingPending);
}

TEST(FakeCoreTest, TheRecordingTextBoxKeepsWhatItWasTold) {
    FakeCore core;
    core.sysServices().SetKeyInputMode(1);
    core.sysServices().ShowInputPanel(-1);
    core.services.inputPanelHeight = 80;
    EXPECT_EQ(core.sysServices().GetInputPanelHeight(), 80);
    std::unique_ptr<TextBox> box = core.sysServices().CreateTextBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(core.services.textBoxes.size(), 1u);
    // Copying the shared handle keeps the record alive after the box is destroyed further down.
    const auto state = core.services.textBoxes[0];
    box->setStyle(core.config.font(0), 0x000000, 0xFEFEDA);
    box->setInputMode(TextBox::kDigitsOnly, 20);
    box->setBounds(4, 50, 232, 18);
    box->setText(String("12"));
    box->selectAll();
    box->setVisible(true);
    box->setFocused(true);
    box->repaint();
    EXPECT_EQ(state->callText(),
              "setStyle(font,0x000000,0xfefeda)\n"
              "setInputMode(1,20)\n"
              "setBounds(4,50,232,18)\n"
              "setText(\"12\")\n"
              "selectAll\n"
              "setVisible(1)\n"
              "setFocused(1)\n"
              "repaint\n");
    EXPECT_EQ(state->inputMode, TextBox::kDigitsOnly);
    EXPECT_EQ(state->maxLength, 20);
    EXPECT_TRUE(state->visible && state->focused);
    // Writing to the record plays the part of the user: the box returns the new text although
    // setText was not called.
    state->text = String("123");  // the user typed
    EXPECT_EQ(utf8(box->getText()), "123");
    // A null String is read back as empty text.
    box->setText(String());
    EXPECT_EQ(utf8(box->getText()), "");
    box.reset();
    EXPECT_EQ(state->width, 232);  // the record outlives the box
    EXPECT_EQ(core.services.keyInputModes, std::vector<int32_t>{1});
    EXPECT_EQ(core.services.inputPanelModes, std::vector<int32_t>{-1});
}

}  // namespace
}  // namespace kelvor
