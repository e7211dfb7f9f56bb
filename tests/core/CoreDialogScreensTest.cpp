// The program's dialog model, message dialog, progress screen and start screen on the real
// core: the core builds them at start-up and its dialog operations show them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/ComponentFactories.h"
#include "core/ComponentRegistry.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ResourceBundle.h"
#include "core/SessionConfig.h"
#include "core/api/DialogListener.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "screens/DialogModel.h"
#include "screens/MessageDialogScreen.h"
#include "screens/ProgressScreen.h"
#include "screens/SplashScreen.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/RecordingGraphics.h"
#include "ui/ScreenStack.h"
#include "ui/SysCanvas.h"

namespace kelvor {
namespace {

std::vector<uint8_t> runtimePack(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string text(const String& s) {
    const std::unique_ptr<char[]> bytes = s.toMultiByte();
    return bytes ? bytes.get() : std::string();
}

class CancelListener final : public ProgressCancelListener {
public:
    void onCancel(int32_t value) override { values.push_back(value); }
    std::vector<int32_t> values;
};

class AnswerListener final : public DialogListener {
public:
    void onAnswer(int32_t, int32_t) override { answers.push_back("yes"); }
    void onClose() override { answers.push_back("no"); }
    std::vector<std::string> answers;
};

class CoreDialogScreensTest : public testing::Test {
protected:
    CoreDialogScreensTest() {
        for (const char* name : {"text_en.bin", "customization.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()), runtimePack(name));
        }
        services.setBackBuffer(240, 320);
        core = std::make_unique<NavigatorCoreImpl>(device, ComponentFactories::program(),
                                                   ResourceBundle::Makers{});
        core->init(services, 240, 320);
    }

    ScreenStack& stack() { return *core->screenStack(); }
    DialogModel& model() {
        return dynamic_cast<DialogModel&>(*core->createHandler(DialogModel::kHandlerId));
    }
    bool stackHolds(const void* screen) {
        for (int32_t i = 0; i < stack().count(); ++i) {
            if (stack().screenAt(i) == screen) {
                return true;
            }
        }
        return false;
    }
    // The user presses and releases key, and the program takes it in and paints.
    void press(int32_t key) {
        services.backBuffer->clearLog();
        SysCanvas& canvas = *core->getCanvas();
        (void)canvas.keyPressed(key);
        (void)canvas.keyReleased(key);
        runFor(50);
    }
    // The texts painted on the phone's screen since the last key, joined by spaces.
    std::string paintedWords() const { return services.backBuffer->drawnWords(); }
    // Runs the scheduler for ms of the services' clock, in steps of 10 ms.
    void runFor(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            services.advance(10);
            (void)core->scheduler().runPass();
        }
    }

    FakeSysServices services;
    FakeDeviceServices device;
    std::unique_ptr<NavigatorCoreImpl> core;
};

TEST_F(CoreDialogScreensTest, StartUpBuildsTheModelAndTheDialogScreensOverIt) {
    EXPECT_NE(dynamic_cast<DialogModel*>(core->registry()->commonScreenHandler()), nullptr);
    for (const int32_t id : {-1, 1, 7}) {
        EXPECT_EQ(core->registry()->findHandler(id), &model()) << id;
    }
    EXPECT_NE(dynamic_cast<MessageDialogScreen*>(core->createComponent(3, nullptr)), nullptr);
    EXPECT_NE(dynamic_cast<ProgressScreen*>(core->createComponent(2, nullptr)), nullptr);
}

TEST_F(CoreDialogScreensTest, TheStartScreenShowsAndItsCloseTakesItOffTheStack) {
    core->showSplashScreen();
    const UiComponent* splash = core->startScreen();
    ASSERT_NE(dynamic_cast<const SplashScreen*>(splash), nullptr);
    EXPECT_EQ(stack().currentScreen(), splash);
    runFor(600);
    EXPECT_EQ(dynamic_cast<const SplashScreen*>(splash)->index(), 2);

    core->closeSplashScreen();
    EXPECT_EQ(core->startScreen(), nullptr);
    EXPECT_FALSE(stackHolds(splash));
    EXPECT_NE(stack().currentScreen(), splash);
    // Its animation went with it (a timer left behind would fire on a freed screen).
    runFor(600);
}

TEST_F(CoreDialogScreensTest, AStartScreenShownAgainReplacesTheOneOnTheStack) {
    core->showSplashScreen();
    // Under it may wait the first start's pack check (its wait dialog).
    const int32_t count = stack().count();
    core->showSplashScreen();
    // The new start screen may take the old one's memory, so the stack is searched for the
    // one now shown: it stands there once, on top.
    int32_t starts = 0;
    for (int32_t i = 0; i < stack().count(); ++i) {
        starts += stack().screenAt(i) == core->startScreen() ? 1 : 0;
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stack().currentScreen(), core->startScreen());
    EXPECT_EQ(stack().count(), count);
}

TEST_F(CoreDialogScreensTest, ProgressLocksTheStackAndItsCancelUnlocksAndPopsIt) {
    core->closeSplashScreen();
    StringList lines;
    lines.append(String("Searching..."));
    core->showProgress(String("Title"), lines, 1, 2000);
    ASSERT_EQ(core->currentScreenId(), 2);
    EXPECT_TRUE(stack().isLocked());

    stack().currentScreen()->onSelect(1, SysCanvas::kKeySelect);
    EXPECT_FALSE(stack().isLocked());
    EXPECT_NE(core->currentScreenId(), 2);
    EXPECT_FALSE(stackHolds(core->createComponent(2, nullptr)));
}

TEST_F(CoreDialogScreensTest, ATimedMessageLeavesByItselfOnceItsTimeIsUp) {
    core->closeSplashScreen();
    core->showMessage(String("Saved"), 3, 5000);
    ASSERT_EQ(core->currentScreenId(), 2);
    runFor(4990);
    EXPECT_EQ(core->currentScreenId(), 2);
    runFor(20);
    EXPECT_NE(core->currentScreenId(), 2);
    EXPECT_FALSE(stack().isLocked());
    // The line timer went with the screen: nothing more happens.
    runFor(10000);
    EXPECT_FALSE(stackHolds(core->createComponent(2, nullptr)));
}

TEST_F(CoreDialogScreensTest, TheWaitDialogsCancelReachesItsListener) {
    core->closeSplashScreen();
    CancelListener listener;
    core->showConfirmDefault(&listener, String("Please wait"));
    ASSERT_EQ(core->currentScreenId(), 3);
    SysCanvas& canvas = *core->getCanvas();
    (void)canvas.keyPressed(SysCanvas::kKeyRightSoft);
    (void)canvas.keyReleased(SysCanvas::kKeyRightSoft);
    runFor(50);
    EXPECT_EQ(listener.values, std::vector<int32_t>{1});
}

TEST_F(CoreDialogScreensTest, AskingToExitPutsTheQuestionToTheModel) {
    core->exitApplication(true);
    EXPECT_EQ(services.exitCount, 0);
    EXPECT_EQ(text(model().messageText()),
              "Do you want to exit " + text(core->sessionConfig().applicationName()) + "?");
    EXPECT_EQ(model().choiceListener(), &model());
    EXPECT_EQ(model().firstTextId(), 372);
    EXPECT_EQ(model().secondTextId(), 373);
    // Yes quits.
    model().onAnswer(0, 0);
    EXPECT_EQ(services.exitCount, 1);
}

TEST_F(CoreDialogScreensTest, AChoiceAskedUnderANoteShowsItsOwnQuestionOnceTheNoteCloses) {
    core->closeSplashScreen();
    // An earlier question, answered and gone.
    AnswerListener earlier;
    core->showChoice(String("Press OK to start"), &earlier, 1, 374, 410, 1, nullptr);
    ASSERT_EQ(core->currentScreenId(), 4);
    ASSERT_TRUE(core->goBack(1));

    // A note, and a question with answers of its own asked while the note shows.
    AnswerListener listener;
    core->showMessage(String("The book is full"), 3, 5000);
    core->showChoice(String("Plan a route to Cafe?"), &listener, 1, 372, 373, 1, nullptr);
    runFor(50);
    ASSERT_EQ(core->currentScreenId(), 2);
    EXPECT_NE(paintedWords().find("The book is full"), std::string::npos) << paintedWords();
    EXPECT_EQ(paintedWords().find("Cafe"), std::string::npos) << paintedWords();

    // OK on the note uncovers the question: the phone shows its text and its answers, and the
    // first answer reaches its listener.
    press(SysCanvas::kKeyLeftSoft);
    ASSERT_EQ(core->currentScreenId(), 4);
    EXPECT_TRUE(services.backBuffer->writePngIfAsked("ChoiceUnderANote"));
    const std::string yes = text(core->textTable().getText(372));
    const std::string no = text(core->textTable().getText(373));
    EXPECT_EQ(paintedWords(), "Plan a route to Cafe? " + yes + " " + no);
    press(SysCanvas::kKeyLeftSoft);
    EXPECT_EQ(listener.answers, std::vector<std::string>{"yes"});
    EXPECT_TRUE(earlier.answers.empty());
}

}  // namespace
}  // namespace kelvor
