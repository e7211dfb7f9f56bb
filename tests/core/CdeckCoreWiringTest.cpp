// The content controller on the real core: the program's table makes it for handlers 901, 1000
// and 1001, the core opens content through it for a place requester in the content states, a
// parse error and slot 114 end in the content error, a refused value is only noted, and a pick
// on the map opens the main page for the navigation handler.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cdeck/CdeckController.h"
#include "core/ComponentFactories.h"
#include "core/ComponentRegistry.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ResourceBundle.h"
#include "navigation/session/NavigationHandler.h"
#include "net/codec/ContentAnswers.h"
#include "tests/cdeck/CdeckStubScreen.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "ui/ScreenStack.h"

namespace kelvor {
namespace {

using cdecktest::ScreenCount;
using cdecktest::StubScreen;

// Reads a whole file of the runtime's res folder; a file that cannot be opened gives an empty
// vector, not an error.
std::vector<uint8_t> runtimePack(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a started core on fake services, with the program's own handlers and stub screens
// for the content pages. The core is declared last and so destroyed first, while the services, the
// device and the screen count it refers to still exist.
class CdeckCoreWiringTest : public ::testing::Test {
protected:
    CdeckCoreWiringTest() {
        for (const char* name : {"text_en.bin", "customization.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()), runtimePack(name));
        }
        // The title "Main" is how the tests recognise that this page, and no other, was loaded and
        // shown.
        services.files().put(String("res/cdeck/main.xml"),
                             std::string("<screen title=\"Main\"><item/></screen>"));
        ComponentFactories table = ComponentFactories::program();
        // Only the making of named screens is replaced, so the controller, the parser and the
        // screen stack remain the program's. A handler that is not the content controller gets no
        // screen.
        table.namedScreen = [this](NavigatorCore& c, int32_t id, const String& name,
                                   HandlerBase* handler) -> std::unique_ptr<UiComponent> {
            auto* controller = dynamic_cast<CdeckController*>(handler);
            if (controller == nullptr) {
                return nullptr;
            }
            return std::make_unique<StubScreen>(c, id, *controller, name, screens);
        };
        ResourceBundle::Makers bundles = ResourceBundle::Makers::program();
        // The country and category bundles are left without makers, as the fake files hold only
        // the text and customization packs.
        bundles.countries = nullptr;
        bundles.poiCategories = nullptr;
        core = std::make_unique<NavigatorCoreImpl>(device, std::move(table), std::move(bundles));
        // The order matters: the core gets its services and screen size first, then starts, and
        // only after the splash screen is closed are the screens reset, so each test begins from a
        // settled stack.
        core->init(services, 240, 320);
        core->start(0);
        core->closeSplashScreen();
        core->resetScreens(false, false);
    }

    // Asks the core anew on each call; this works because the core hands out the same controller
    // every time.
    CdeckController* controller() {
        return dynamic_cast<CdeckController*>(core->createHandler(CdeckController::kHandlerId));
    }

    // Parsing advances in scheduler passes, so a page can be checked only after this. It gives up
    // after 200 passes, so a parser that never finishes fails the next expectation instead of
    // hanging the test.
    void settle() {
        for (int32_t i = 0; i < 200 && controller()->parser().isParsing(); ++i) {
            (void)core->scheduler().runPass();
        }
    }

    // Null when the top screen is not a content page, which the tests use to tell that a dialog or
    // message covers it or that no page was made.
    StubScreen* current() const {
        return dynamic_cast<StubScreen*>(core->screenStack()->currentScreen());
    }

    ScreenCount screens;
    FakeSysServices services;
    FakeDeviceServices device;
    std::unique_ptr<NavigatorCoreImpl> core;
};

// Whichever of the ids 901, 1000 and 1001 is asked for, the same object must come back, and it
// reports 1000 as its own id; separate controllers would each hold their own content and listener.
TEST_F(CdeckCoreWiringTest, TheThreeHandlerIdsAreOneController) {
    CdeckController* one = controller();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(core->createHandler(901), one);
    EXPECT_EQ(core->createHandler(1001), one);
    EXPECT_EQ(one->handlerId(), 1000);
}

TEST_F(CdeckCoreWiringTest, LoadedContentShowsTheMainPageForTheRequester) {
    // In content state 3 the page opens without waiting for a result, unlike state 2 in the next
    // test.
    core->setContentState(3);
    PlaceRequester level;
    ASSERT_EQ(core->openCdeckContent(&level, String("main"), String("")), controller());
    settle();
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->titleText, "Main");
    EXPECT_EQ(controller()->itemListener(), &level);
    EXPECT_TRUE(core->hasNamedScreen(String("main")));
}

TEST_F(CdeckCoreWiringTest, LoadingContentWaitsForItsResult) {
    core->setContentState(2);
    PlaceRequester level;
    (void)core->openCdeckContent(&level, String("main"), String(""));
    settle();
    // Even after the passes no page may show: in state 2 screen 3, the wait dialog, stays up until
    // onContentResult arrives.
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(core->currentScreenId(), 3);
    core->onContentResult(4);
    settle();
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->titleText, "Main");
}

TEST_F(CdeckCoreWiringTest, TheContentErrorSlotDismissesTheWaitAndShowsItsText) {
    core->setContentState(2);
    PlaceRequester level;
    (void)core->openCdeckContent(&level, String("main"), String(""));
    ASSERT_EQ(core->currentScreenId(), 3);
    core->showCdeckText(String("anything"), 0, 0);
    // The message screen shows, and the wait dialog is gone from the stack.
    EXPECT_EQ(core->currentScreenId(), 2);
    // Unwinding to screen 3 fails only if it is no longer on the stack; the current id alone would
    // not show a wait dialog left underneath.
    EXPECT_FALSE(core->unwindToScreen(3));
}

TEST_F(CdeckCoreWiringTest, AParameterWithoutTypeIsOnlyNotedAndTheDocumentLoaded) {
    core->setContentState(3);
    ContentAnswers answers;
    // The answer names the page stored as res/cdeck/main.xml, so taking in the document also leads
    // to the "Main" screen.
    answers.contentName = "main";
    answers.hasDocument = true;
    // The parameter "a" carries no type, and the record after it has one location for item "p".
    // Finding both afterwards shows that the refused value did not stop the parse.
    answers.document =
        "<content><screenparameter name=\"a\">x</screenparameter>"
        "<datarecord itemid=\"p\"><location><name>N</name></location></datarecord></content>";
    ByteStream out(256);
    ASSERT_EQ(answers.write(out), ByteStream::kOk);
    // The controller is handed the stream with its unread byte count, as an answer from the server
    // would be, so the write before it must have succeeded.
    controller()->onAnswer({}, ContentAnswers::kAnswerType, out, out.available());
    settle();
    EXPECT_EQ(controller()->locationsForItem(String("p")).size(), 1U);
    EXPECT_TRUE(controller()->contentStore().parameters().contains(String("a")));
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->titleText, "Main");
}

TEST_F(CdeckCoreWiringTest, ACutDocumentShowsTheContentErrorAndKeepsNoScreen) {
    core->setContentState(3);
    // The text ends inside an open item, so the parser meets the end of input with two elements
    // unclosed.
    services.files().put(String("res/cdeck/cut.xml"), std::string("<screen title=\"C\"><item>"));
    controller()->loadContent(String("cut"), true);
    settle();
    EXPECT_EQ(core->currentScreenId(), 2);
    // The failed page must be gone everywhere: not held by the controller, not registered by name,
    // and with no stub screen still alive. Screen 2, the message, is what remains on top.
    EXPECT_EQ(controller()->heldScreen(), nullptr);
    EXPECT_FALSE(core->hasNamedScreen(String("cut")));
    EXPECT_EQ(screens.live, 0);
}

TEST_F(CdeckCoreWiringTest, AMapPickOpensTheMainPageForTheNavigationHandler) {
    core->setContentState(3);
    auto* navigation = dynamic_cast<NavigationHandler*>(core->createHandler(499));
    ASSERT_NE(navigation, nullptr);
    // The pick is accepted at once, but the page appears only after the parse. The navigation
    // handler becomes the item listener, so what is chosen on the page goes back to it.
    EXPECT_EQ(navigation->pickPoint(10, 10), 1);
    settle();
    EXPECT_EQ(controller()->itemListener(), navigation);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->titleText, "Main");
}

}  // namespace
}  // namespace kelvor
