// The map screens on the real core: the program's table builds screen 499 for the navigation
// handler and screen 500 for the route planning handler of id 500 only; and against the
// stand-in server on loopback a route planned in map mode opens on its first step and the
// next-step command walks on.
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
#include "foundation/AppLocation.h"
#include "navigation/messages/RouteAlternative.h"
#include "navigation/session/NavigationHandler.h"
#include "navigation/session/RoutePlanHandler.h"
#include "screens/Screen499.h"
#include "screens/Screen500.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "tests/support/ui/StubbedProgram.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"
#include "ui/Command.h"
#include "ui/ScreenStack.h"
#include "ui/UiElement.h"

namespace kelvor {
namespace {

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// vector, not an error.
std::vector<uint8_t> runtimePack(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A null conversion result becomes the empty string, because std::string must not be built from a
// null pointer.
std::string narrow(const String& s) {
    const std::unique_ptr<char[]> bytes = s.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string();
}

class MapScreensCoreTest : public testing::Test {
protected:
    MapScreensCoreTest() {
        // The packs go into the fake file store before init receives the services, so they are in
        // place when the core starts.
        for (const char* name : {"text_en.bin", "customization.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()), runtimePack(name));
        }
        core = std::make_unique<NavigatorCoreImpl>(device, ComponentFactories::program(),
                                                   ResourceBundle::Makers{});
        core->init(services, 240, 320);
        core->closeSplashScreen();
        core->registry()->createMainScreens();
    }

    // The core is given references to both services and is declared last, so it is destroyed
    // before them.
    FakeSysServices services;
    FakeDeviceServices device;
    std::unique_ptr<NavigatorCoreImpl> core;
};

TEST_F(MapScreensCoreTest, EachMapScreenIsBuiltForItsHandler) {
    auto* navigation = dynamic_cast<NavigationHandler*>(core->createHandler(499));
    ASSERT_NE(navigation, nullptr);
    UiComponent* browse = core->createComponent(499, navigation);
    ASSERT_NE(dynamic_cast<Screen499*>(browse), nullptr);
    EXPECT_EQ(dynamic_cast<Screen500*>(browse), nullptr);
    // Asking again with the same handler returns the screen already built, not a second one.
    EXPECT_EQ(core->createComponent(499, navigation), browse);

    // Another planning handler made first does not take the step map.
    ASSERT_NE(core->createHandler(505), nullptr);
    auto* plan = dynamic_cast<RoutePlanHandler*>(core->createHandler(500));
    ASSERT_NE(plan, nullptr);
    auto* steps = dynamic_cast<Screen500*>(core->createComponent(500, plan));
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(&steps->plan(), plan);
    // Once the screen exists it is found by its id alone, so even a null handler gets the same
    // object.
    EXPECT_EQ(core->createComponent(500, nullptr), steps);
    EXPECT_NE(steps->slot(Screen500::kSlotNext), nullptr);
}

class MapScreensEndToEnd : public LoopbackCoreTest {
protected:
    // Stand-in screens, but the real map screens.
    static ComponentFactories table() {
        ComponentFactories stubbed = StubbedProgram{}.table();
        for (const int32_t id : {Screen499::kScreenId, Screen500::kScreenId}) {
            stubbed.screenRow(id)->make = ComponentFactories::program().screenRow(id)->make;
        }
        return stubbed;
    }

    // Turns a street and house number into a location in degrees. Failures are reported with
    // EXPECT because ASSERT needs a function returning void, so after a failed lookup the location
    // is still returned.
    SharedRef<Location> house(const std::string& street, int32_t number) {
        CityWorld::Place found;
        EXPECT_EQ(world.findAddress(street, number, found), CityWorld::kOk);
        auto place = std::make_unique<AppLocation>(core->richLocationContext(), 1);
        EXPECT_TRUE(CityWorld::toDegrees(found.point, place->latitude, place->longitude));
        place->text3 = String(street.c_str());
        place->text4 = String(std::to_string(number).c_str());
        return SharedRef<Location>(std::move(place));
    }
    // Null while another kind of screen is on top, which lets the test use it as its waiting
    // condition.
    Screen500* shownStepMap() const {
        return dynamic_cast<Screen500*>(core->screenStack()->currentScreen());
    }

    // The test's own copy of the city, made from the seed in the server's options, so the streets
    // it picks are ones the server knows too.
    CityWorld world{serverOptions().worldSeed};
};

TEST_F(MapScreensEndToEnd, APlanInMapModeOpensOnItsFirstStepAndTheNextCommandWalksOn) {
    ServerOptions options = serverOptions();
    options.plannedRoutes = 1;
    startOnLoopback(options, table());
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    auto* plan = dynamic_cast<RoutePlanHandler*>(core->createHandler(500));
    ASSERT_NE(plan, nullptr);

    // The mode is set before the route is asked for, since it is what makes the result open on the
    // map.
    core->setRoutePlanningMode(RoutePlanHandler::kModeMap);
    core->planRoute(house(world.streets()[6].name, 5), house(world.streets()[11].name, 61));
    runUntil([&] { return shownStepMap() != nullptr; });
    Screen500* map = shownStepMap();
    // Checked again after the wait, so that the test stops here rather than using a null screen if
    // the map never came.
    ASSERT_NE(map, nullptr);
    const RouteAlternative* route = plan->selected();
    ASSERT_NE(route, nullptr);
    // The rest of the test reads the mark and the name of step 1, so a route with a single step
    // would not do.
    ASSERT_GE(route->stepCount(), 2);
    EXPECT_EQ(route->currentStep, 0);
    EXPECT_EQ(narrow(String(map->stepNameText().getText(false))), narrow(route->steps[0]->name));
    EXPECT_TRUE(map->previousButton()->isDisabled());

    // Once the second step's view is there, the next-step command shows it.
    runUntil([&] { return route->marks[1] == RouteAlternative::kLoaded; });
    ASSERT_EQ(route->marks[1], RouteAlternative::kLoaded);
    // The mark changed after the screen opened, so the commands are rebuilt before the next-step
    // slot is expected to be shown.
    map->rebuildCommands();
    ASSERT_TRUE(map->slot(Screen500::kSlotNext)->isShown());
    map->onCommand(map->slot(Screen500::kSlotNext));
    EXPECT_EQ(route->currentStep, 1);
    EXPECT_EQ(narrow(String(map->stepNameText().getText(false))), narrow(route->steps[1]->name));
    EXPECT_FALSE(map->previousButton()->isDisabled());
    // Walking on changes the step within the same screen; no second map is put on the stack.
    EXPECT_EQ(shownStepMap(), map);
}

}  // namespace
}  // namespace kelvor
