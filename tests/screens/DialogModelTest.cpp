/*
 * Checks the model that holds the texts, listeners and flags behind the message, choice and
 * progress dialogs. Setters store values that the getters give back, while other methods act
 * through the core, whose fake writes each call to a log. The tests read that log with takeCalls,
 * which also empties it, so each expectation covers only the calls made since the last reading.
 */
#include "screens/DialogModel.h"

#include <gtest/gtest.h>

#include <string>

#include "core/api/ProgressCancelListener.h"
#include "tests/screens/ScreenFixture.h"
#include "ui/text/UiConfig.h"

namespace kelvor::screentest {
namespace {

std::string text(const String& s) { return FakeCore::quoted(s); }

// Does nothing when called; it only gives the model a non-null listener for reset to clear.
class NoteListener final : public ProgressCancelListener {
public:
    void onCancel(int32_t) override {}
};

TEST(DialogModelTest, ResetClearsListenersTextsAndFlags) {
    ScreenFixture f;
    NoteListener listener;
    // These calls fill the model with values unlike those expected after reset, so a field that
    // reset missed would show.
    f.model.setMessage(&listener, String("wait"), true);
    f.model.setChoice(&f.model, String("sure?"), true, 372, 373, true, nullptr);
    StringList lines;
    lines.append(String("a"));
    f.model.setProgress(String("busy"), lines, 1, 700);
    f.model.setFlag(1);

    f.model.reset();

    EXPECT_EQ(f.model.messageListener(), nullptr);
    EXPECT_EQ(f.model.choiceListener(), nullptr);
    EXPECT_EQ(f.model.progressPeriodMs(), -1);
    EXPECT_EQ(text(f.model.messageText()), "\"\"");
    EXPECT_FALSE(f.model.cancelQuits());
    EXPECT_EQ(f.model.lineIndex(), -1);
    EXPECT_FALSE(f.model.exitCommand());
    String line;
    f.model.nextProgressLine(line);
    EXPECT_EQ(text(line), "\"\"");
}

TEST(DialogModelTest, ProgressLinesAreCopiedAndHandedOutUntilTheyRunOut) {
    ScreenFixture f;
    StringList lines;
    lines.append(String("first"));
    lines.append(String("second"));
    f.model.setProgress(String("busy"), lines, 4, 1500);
    // Changing the caller's list after the call must not reach the model, which still hands out
    // "first".
    lines[0] = String("changed");

    EXPECT_EQ(text(f.model.progressText()), "\"busy\"");
    EXPECT_EQ(f.model.progressMode(), 4);
    EXPECT_EQ(f.model.progressPeriodMs(), 1500);
    String line;
    // Two lines were given, so the third and fourth requests get an empty text: the lines neither
    // start again nor repeat the last.
    for (const char* expected : {"\"first\"", "\"second\"", "\"\"", "\"\""}) {
        f.model.nextProgressLine(line);
        EXPECT_EQ(text(line), expected);
    }
}

TEST(DialogModelTest, CancellingDismissesTheProgressOrQuitsByTheFlag) {
    ScreenFixture f;
    f.model.cancelProgress(1);
    EXPECT_EQ(f.takeCalls(), "dismissProgress(1)\n");
    // With the flag set, the same cancel quits the program instead of dismissing the progress.
    f.model.setFlag(1);
    f.model.cancelProgress(1);
    EXPECT_EQ(f.takeCalls(), "quit(0,0)\n");
}

TEST(DialogModelTest, TheExitQuestionIsAChoiceAnsweredByTheModelItself) {
    ScreenFixture f;
    f.model.askExit(String("Exit?"));
    EXPECT_EQ(f.takeCalls(), "showChoice(\"Exit?\",listener,1,372,373,1,font)\n");
    // Stops the test here on a mismatch, as the answers below are sent through this pointer.
    ASSERT_EQ(f.core.choiceListener, &f.model);

    // Neither argument is 372 or 373, the numbers given to the choice, and the program still
    // exits.
    f.core.choiceListener->onAnswer(5, 6);
    f.core.choiceListener->onClose();
    // Yes ends the program the way that saves the session's audit; No only closes the question.
    EXPECT_EQ(f.takeCalls(), "exitApplication(0)\ngoBack(1)\n");
}

TEST(DialogModelTest, AChoiceWithoutAFontTakesTheStandardDialogFont) {
    ScreenFixture f;
    // The last argument is the font; null makes the model fall back to font 1 of the UI
    // configuration.
    f.model.setChoice(&f.model, String("q"), false, 1, 2, false, nullptr);
    EXPECT_EQ(f.model.choiceFont(), f.core.uiConfig().font(1));
}

TEST(DialogModelTest, TextsReachTheScreensThatShowThem) {
    ScreenFixture f;
    f.model.setText(String("new"));
    f.model.setStatusText(String("0123"));
    EXPECT_EQ(f.takeCalls(), "showTopScreen()\nshowComponent(112,handler-1)\n");
    EXPECT_EQ(text(f.model.messageText()), "\"new\"");
    String status;
    f.model.statusText(status);
    EXPECT_EQ(text(status), "\"0123\"");
}

TEST(DialogModelTest, CallsDialTheDigitsAndTellWhatWentWrong) {
    const struct {
        const char* number;
        bool placed;
        // The number expected at the device, or null when no call may be tried. Digits, a leading
        // plus and the star are kept while spaces, brackets and hyphens go, so "+44 (0)20-7*1"
        // becomes "+440207*1"; "abc" leaves nothing to dial.
        const char* dialled;
        const char* calls;
    } cases[] = {
        {"+44 (0)20-7*1", true, "+440207*1", "goBack(1)\nauditCount103()\n"},
        {"abc", true, nullptr, "showMessageWithTitle(\"\",\"No phone number.\",3,5000)\n"},
        {"555 12", false, "55512",
         "showMessageWithTitle(\"\",\"KelvorNav could not place the call.\",3,5000)\n"},
    };
    for (const auto& c : cases) {
        ScreenFixture f;
        // A refused call still reaches the device with its number, but ends in a message instead
        // of going back and being counted.
        f.core.device.callPlaced = c.placed;
        f.model.callNumber(String(c.number));
        EXPECT_EQ(f.takeCalls(), c.calls) << c.number;
        if (c.dialled == nullptr) {
            EXPECT_TRUE(f.core.device.numbersCalled.empty()) << c.number;
        } else {
            ASSERT_EQ(f.core.device.numbersCalled.size(), 1u) << c.number;
            EXPECT_EQ(text(f.core.device.numbersCalled[0]), std::string("\"") + c.dialled + "\"");
        }
    }
}

}  // namespace
}  // namespace kelvor::screentest
