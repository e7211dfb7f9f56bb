// The guidance panel screens 400 and 401 on the real core: the second start-up phase builds
// them once over the route session, and their view commands switch between them. A route the
// route session guides is active for the core: it asks before replacing it and ends it at
// shutdown.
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
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "navigation/session/MainLoop.h"
#include "navigation/session/RouteSession.h"
#include "net/AuditData.h"
#include "platform/NavigationRequestListener.h"
#include "screens/DialogModel.h"
#include "screens/GuidancePanelScreen.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "ui/Command.h"
#include "ui/Panel.h"
#include "ui/ScreenStack.h"

namespace kelvor {
namespace {

std::vector<uint8_t> runtimePack(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class CoreGuidanceScreensTest : public testing::Test {
protected:
    CoreGuidanceScreensTest() {
        for (const char* name : {"text_en.bin", "customization.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()), runtimePack(name));
        }
        core = std::make_unique<NavigatorCoreImpl>(device, ComponentFactories::program(),
                                                   ResourceBundle::Makers{});
        core->init(services, 240, 320);
        core->closeSplashScreen();
        core->start(0);
    }

    GuidancePanelScreen* panel(int32_t id) {
        return dynamic_cast<GuidancePanelScreen*>(core->getComponent(id, 0));
    }
    // The command of the options panel's cell, chosen as the canvas hands it to the screen.
    void choose(int32_t cell) {
        auto* screen = dynamic_cast<GuidancePanelScreen*>(core->screenStack()->currentScreen());
        ASSERT_NE(screen, nullptr);
        screen->onCommand(screen->optionsPanel().content(cell));
    }

    FakeSysServices services;
    FakeDeviceServices device;
    std::unique_ptr<NavigatorCoreImpl> core;
};

TEST_F(CoreGuidanceScreensTest, StartUpBuildsBothScreensOnceOverTheRouteSession) {
    GuidancePanelScreen* map = panel(400);
    GuidancePanelScreen* turn = panel(401);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(turn, nullptr);
    EXPECT_NE(map, turn);
    EXPECT_EQ(map->layoutMode(), 5);
    EXPECT_EQ(turn->layoutMode(), 6);
    EXPECT_EQ(core->getComponent(400, 0), map);
    EXPECT_EQ(core->getComponent(401, 0), turn);
    HandlerBase* session = core->registry()->findHandler(400);
    EXPECT_NE(dynamic_cast<RouteSession*>(session), nullptr);
    EXPECT_EQ(core->registry()->findHandler(401), session);
    // Initialised: the panel holds its commands.
    EXPECT_EQ(map->optionsPanel().content(GuidancePanelScreen::kCellView)->priority(),
              GuidancePanelScreen::kImageTurnView);
    EXPECT_EQ(turn->optionsPanel().content(GuidancePanelScreen::kCellView)->priority(),
              GuidancePanelScreen::kImageMapView);
}

TEST_F(CoreGuidanceScreensTest, TheViewCommandsSwitchBetweenTheTwoScreens) {
    core->showScreen(panel(400));
    ASSERT_EQ(core->currentScreenId(), 400);
    const int32_t depth = core->screenStack()->count();
    choose(GuidancePanelScreen::kCellView);
    EXPECT_EQ(core->currentScreenId(), 401);
    EXPECT_EQ(core->screenStack()->count(), depth);
    choose(GuidancePanelScreen::kCellView);
    EXPECT_EQ(core->currentScreenId(), 400);
    EXPECT_EQ(core->screenStack()->count(), depth);
}

// The route session marks its route active when guidance starts: a navigation request asks
// the route question (text 65) first, and the program's end saves the route's audit.
TEST_F(CoreGuidanceScreensTest, AGuidedRouteIsAskedAboutAndAuditedAtTheEnd) {
    auto* route = dynamic_cast<RouteSession*>(core->registry()->findHandler(400));
    ASSERT_NE(route, nullptr);
    NavSession& session = *core->navSession();
    session.state = 2;
    session.mainLoopState = MainLoop::kGuiding;
    route->guidanceStarts(session);
    core->showScreen(panel(400));
    ASSERT_EQ(core->currentScreenId(), 400);

    core->onNavigationRequest(NavigationRequestListener::Fields{});
    EXPECT_EQ(core->currentScreenId(), 4);
    const auto* model = dynamic_cast<const DialogModel*>(core->registry()->commonScreenHandler());
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->messageText().equals(core->textTable().getText(65)));

    EXPECT_FALSE(services.files().contains(String(AuditData::kRouteFile)));
    core.reset();
    EXPECT_TRUE(services.files().contains(String(AuditData::kRouteFile)));
}

}  // namespace
}  // namespace kelvor
