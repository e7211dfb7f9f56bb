// The main menu, the choice dialog and the text history screen on the real core: the core
// builds them, asks its questions on screen 4 and lists a field's history on screen 900.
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
#include "core/api/TextHistoryListener.h"
#include "navigation/screens/NavigationMenuScreen.h"
#include "places/TextHistory.h"
#include "screens/DialogModel.h"
#include "screens/Screen4.h"
#include "screens/TextHistoryScreen.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ScreenStack.h"

namespace kelvor {
namespace {

// The stream is not checked: a pack that cannot be opened gives an empty vector, so a wrong
// runtime root shows up only later, in the tests' expectations.
std::vector<uint8_t> runtimePack(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Converts to a standard string so that a failed expectation prints readable text. A null result
// from toMultiByte becomes "", so a comparison made through this helper cannot tell null from
// empty.
std::string text(const String& s) {
    const std::unique_ptr<char[]> bytes = s.toMultiByte();
    return bytes ? bytes.get() : std::string();
}

// Joins the value and the chosen text into one entry per call, so comparing the whole vector
// checks both arguments and also that the listener was called exactly once.
class PickListener final : public TextHistoryListener {
public:
    void onHistoryChosen(int32_t value, const String& chosen) override {
        picks.push_back(std::to_string(value) + " " + text(chosen));
    }
    std::vector<std::string> picks;
};

class CoreMenuScreensTest : public testing::Test {
protected:
    // The packs go into the fake files before the core is created and initialised. The main
    // screens are then built straight from the registry without core->start, so each test calls
    // resetScreens itself to bring the menu to the top of the stack.
    CoreMenuScreensTest() {
        for (const char* name : {"text_en.bin", "customization.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()), runtimePack(name));
        }
        core = std::make_unique<NavigatorCoreImpl>(device, ComponentFactories::program(),
                                                   ResourceBundle::Makers{});
        core->init(services, 240, 320);
        core->closeSplashScreen();
        core->registry()->createMainScreens();
    }

    ScreenStack& stack() { return *core->screenStack(); }
    // Looks at the top of the stack on each call and gives null when another kind of screen is
    // there, hence the null assertions before its buttons are used.
    Screen4* choiceScreen() { return dynamic_cast<Screen4*>(stack().currentScreen()); }

    // The core is handed references to both fakes. It is declared after them so that it is
    // destroyed first, while they still exist.
    FakeSysServices services;
    FakeDeviceServices device;
    std::unique_ptr<NavigatorCoreImpl> core;
};

TEST_F(CoreMenuScreensTest, TheMenuIsInPlaceAndGoingBackFromItAsksToExit) {
    core->resetScreens(false, false);
    auto* menu = dynamic_cast<NavigationMenuScreen*>(stack().currentScreen());
    ASSERT_NE(menu, nullptr);
    // Asking for the menu's id again must give the instance already on the stack, not a second
    // menu.
    EXPECT_EQ(core->createComponent(NavigationMenuScreen::kScreenId, nullptr), menu);
    menu->goBack();
    Screen4* choice = choiceScreen();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(text(String(choice->message().getText(false))),
              "Do you want to exit " + text(core->sessionConfig().applicationName()) + "?");
    EXPECT_EQ(text(choice->firstButton()->label()), "Yes");
}

TEST_F(CoreMenuScreensTest, TheExitQuestionsFirstButtonQuitsItsSecondGoesBackAndKeepsRunning) {
    core->resetScreens(false, false);
    core->exitApplication(true);
    ASSERT_NE(choiceScreen(), nullptr);
    // Passing the button to onCommand answers the question without key events. After the second
    // button the menu is current again, and neither the exit counter nor the exiting flag has
    // changed.
    choiceScreen()->onCommand(choiceScreen()->secondButton());
    EXPECT_EQ(core->currentScreenId(), NavigationMenuScreen::kScreenId);
    EXPECT_EQ(services.exitCount, 0);
    EXPECT_FALSE(core->isExiting());

    // The question can be asked again after it was declined, and the count of 1 below comes from
    // this second round alone.
    core->exitApplication(true);
    ASSERT_NE(choiceScreen(), nullptr);
    choiceScreen()->onCommand(choiceScreen()->firstButton());
    EXPECT_EQ(services.exitCount, 1);
    EXPECT_TRUE(core->isExiting());
}

TEST_F(CoreMenuScreensTest, AFieldsHistoryIsListedOnScreen900AndThePickGoesBack) {
    core->resetScreens(false, false);
    // Both texts go to list 1. The one stored last is expected at the head, so the newest entry
    // comes first.
    core->storeTextHistory(1, String("Main Street"));
    core->storeTextHistory(1, String("Hill Road"));
    PickListener listener;
    // The 1 selects the list filled above. The 3 is handed back to the listener with the pick,
    // which gives "3 Hill Road" below.
    core->showTextHistory(1, 3, String(""), &listener);
    auto* screen = dynamic_cast<TextHistoryScreen*>(stack().currentScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->itemCount(), 2);
    EXPECT_EQ(text(String(screen->headItem()->getLabel())), "Hill Road");

    // No selection is moved first, so the command picks the head entry.
    screen->onCommand(screen->entryCommand());
    EXPECT_EQ(listener.picks, std::vector<std::string>{"3 Hill Road"});
    EXPECT_EQ(core->currentScreenId(), NavigationMenuScreen::kScreenId);
    // A pick must also clean up: the screen's items are gone and the history handler no longer
    // holds a current list.
    EXPECT_EQ(screen->itemCount(), 0);
    auto* history = dynamic_cast<TextHistory*>(core->createHandler(TextHistory::kHandlerId));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->currentList(), nullptr);
}

}  // namespace
}  // namespace kelvor
