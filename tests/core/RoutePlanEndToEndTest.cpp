// The real core, its route planning handler and the stand-in server on loopback: a route
// planned between two addresses of the world comes back as the server's alternatives, the
// chosen route's steps are fetched as views in batches and each is centred on its junction,
// the itinerary names the streets the server turns into, and a previewed alternative is shown
// on the alternative screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/NavigatorCoreImpl.h"
#include "core/SessionConfig.h"
#include "foundation/AppLocation.h"
#include "navigation/messages/RouteAlternative.h"
#include "navigation/session/MapViewProjection.h"
#include "navigation/session/RoutePlanHandler.h"
#include "screens/Screen506.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "tests/support/ui/StubbedProgram.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"
#include "tools/navserver/ServerWords.h"
#include "ui/ScreenStack.h"

namespace kelvor {
namespace {

std::string narrow(const String& s) {
    const std::unique_ptr<char[]> bytes = s.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string();
}

// The step ranges of the server's step view requests ("0..0", "1..5", ...), in order.
std::vector<std::string> stepBatches(const std::vector<std::string>& log) {
    std::vector<std::string> batches;
    for (const std::string& line : log) {
        const size_t at = line.find(" steps=");
        if (line.rfind("type=6 ", 0) != 0 || at == std::string::npos) continue;
        const std::string rest = line.substr(at + 7);
        batches.push_back(rest.substr(0, rest.find(' ')));
    }
    return batches;
}

class RoutePlanEndToEnd : public LoopbackCoreTest {
protected:
    // The program's table with stand-in screens, but the real alternative screen.
    static ComponentFactories table() {
        ComponentFactories stubbed = StubbedProgram{}.table();
        stubbed.screenRow(Screen506::kScreenId)->make =
            ComponentFactories::program().screenRow(Screen506::kScreenId)->make;
        return stubbed;
    }

    void start(int32_t routes) {
        ServerOptions options = serverOptions();
        options.plannedRoutes = routes;
        startOnLoopback(options, table());
        ASSERT_GT(port, 0);
        ASSERT_TRUE(openSession());
        plan = dynamic_cast<RoutePlanHandler*>(core->createHandler(500));
        ASSERT_NE(plan, nullptr);
        plan->setViewSize(kWidth, kHeight);
    }

    // A house of the world as the address search hands it on.
    SharedRef<Location> house(const std::string& street, int32_t number) {
        CityWorld::Place found;
        EXPECT_EQ(world.findAddress(street, number, found), CityWorld::kOk);
        auto place = std::make_unique<AppLocation>(core->richLocationContext(), 1);
        EXPECT_TRUE(CityWorld::toDegrees(found.point, place->latitude, place->longitude));
        place->text3 = String(street.c_str());
        place->text4 = String(std::to_string(number).c_str());
        return SharedRef<Location>(std::move(place));
    }

    // Plans from house 5 of one street to house 61 of another in mode and waits for the
    // server's answer.
    void planIn(int32_t mode, size_t alternatives, size_t from = 0, size_t to = 15) {
        core->setRoutePlanningMode(mode);
        core->planRoute(house(world.streets()[from].name, 5), house(world.streets()[to].name, 61));
        runUntil([&] {
            return plan->selected() != nullptr || plan->alternatives().size() == alternatives;
        });
    }

    bool allStepsLoaded() const {
        const RouteAlternative* chosen = plan->selected();
        if (chosen == nullptr) return false;
        for (const uint8_t mark : chosen->marks) {
            if (mark != RouteAlternative::kLoaded) return false;
        }
        return true;
    }

    CityWorld world{serverOptions().worldSeed};
    RoutePlanHandler* plan = nullptr;
};

// The third route between these two houses has ten steps: step 0, then 1-5 and 6-9.
TEST_F(RoutePlanEndToEnd, InMapModeEveryStepArrivesCentredOnItsJunction) {
    start(3);
    planIn(RoutePlanHandler::kModeMap, 3, 6, 11);
    ASSERT_EQ(plan->alternatives().size(), 3u);
    plan->onAlternativeChosen(2);
    ASSERT_NE(plan->selected(), nullptr);
    runUntil([&] { return allStepsLoaded(); });
    ASSERT_TRUE(allStepsLoaded());
    const RouteAlternative& chosen = *plan->selected();
    const int32_t count = chosen.stepCount();
    ASSERT_EQ(count, 10);

    const std::vector<std::string> types = typesLogged();
    const auto planned = std::find(types.begin(), types.end(), "type=21");
    ASSERT_NE(planned, types.end());
    EXPECT_EQ(std::find(types.begin(), planned, "type=6"), planned);
    // Step 0 on its own, then the others five at a time.
    std::vector<std::string> batches = {"0..0"};
    for (int32_t k = 1; k < count; k += RoutePlanHandler::kBatchSize) {
        batches.push_back(std::to_string(k) + ".." +
                          std::to_string(std::min(k + RoutePlanHandler::kBatchSize, count) - 1));
    }
    EXPECT_EQ(stepBatches(server->requestLog()), batches);
    EXPECT_NE(server->requestLog().back().find(" route=" + std::to_string(chosen.id) + " "),
              std::string::npos);

    for (int32_t k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        const RouteStep& step = *chosen.steps[static_cast<size_t>(k)];
        ASSERT_EQ(plan->goToStep(k, false), 0);
        EXPECT_EQ(narrow(plan->stepName()), narrow(step.name));
        MapViewProjection projection = plan->projection();
        ASSERT_TRUE(projection.mapToScreen(step.latitude, step.longitude, 0));
        EXPECT_NEAR(projection.lastPoint()[0], kWidth / 2, 1);
        EXPECT_NEAR(projection.lastPoint()[1], kHeight / 2, 1);
    }
}

TEST_F(RoutePlanEndToEnd, InItineraryModeTheRowsNameTheStreetsTheServerTurnsInto) {
    start(1);
    planIn(RoutePlanHandler::kModeItinerary, 1);
    ASSERT_NE(plan->selected(), nullptr);
    const std::vector<std::vector<NavServer::Turn>> turns = server->routeTurns();
    ASSERT_EQ(turns.size(), 1u);
    ASSERT_FALSE(turns[0].empty());
    std::vector<std::string> streets;
    for (const NavServer::Turn& turn : turns[0]) streets.push_back(turn.street);
    std::vector<std::string> rows;
    for (const auto& row : plan->itineraryRows()) rows.push_back(narrow(row->names));
    EXPECT_EQ(rows, streets);
}

TEST_F(RoutePlanEndToEnd, ThePreviewOfTheThirdAlternativeShowsItsDescription) {
    start(3);
    planIn(RoutePlanHandler::kModeMap, 3);
    ASSERT_EQ(plan->alternatives().size(), 3u);
    plan->previewAlternative(2);
    auto* shown = dynamic_cast<Screen506*>(core->screenStack()->currentScreen());
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->description(), nullptr);
    const std::string description = narrow(plan->alternatives()[2]->secondText);
    // Named in the phone's language, as the server words its answers.
    const std::string third =
        ServerWords::plannedRoute(narrow(core->sessionConfig().uiLanguage()), ServerWords::kThird);
    EXPECT_EQ(description.rfind(third + ": ", 0), 0u) << description;
    EXPECT_EQ(narrow(String(shown->description()->getText(false))), description);
    EXPECT_EQ(shown->flags(), plan->alternatives()[2]->secondByte);
}

}  // namespace
}  // namespace kelvor
