// The real core against the stand-in server on loopback: a place shown with the core's
// navigateTo comes back as a map view around it with its places, a move of the view asks
// again around the moved centre, and the NavHelper's background map of a route reaches the
// navigation handler.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/NavigatorCoreImpl.h"
#include "foundation/AppLocation.h"
#include "foundation/GeoProjection.h"
#include "guidance/NavSession.h"
#include "navigation/session/NavHelper.h"
#include "navigation/session/NavigationHandler.h"
#include "navigation/session/RouteSession.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "tests/support/ui/StubbedProgram.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"

namespace kelvor {
namespace {

std::string narrow(const String& s) {
    std::string out;
    for (int32_t i = 0; i < s.length(); ++i) {
        out.push_back(static_cast<char>(s.charAt(i)));
    }
    return out;
}

// The map requests of the server's log: their centres, in order.
std::vector<std::pair<int32_t, int32_t>> mapCentres(const std::vector<std::string>& log) {
    std::vector<std::pair<int32_t, int32_t>> centres;
    for (const std::string& line : log) {
        const size_t at = line.find(" kind=1 centre=");
        if (line.rfind("type=6 ", 0) != 0 || at == std::string::npos) continue;
        const std::string rest = line.substr(at + 15);
        centres.emplace_back(std::stoi(rest), std::stoi(rest.substr(rest.find(',') + 1)));
    }
    return centres;
}

class NavigationHandlerEndToEnd : public LoopbackCoreTest {
protected:
    NavigationHandlerEndToEnd() : world(serverOptions().worldSeed) {
        startOnLoopback(serverOptions(), StubbedProgram{}.table());
    }

    // Opens the server session, then gives the handler the map screen's size.
    NavigationHandler* openHandler() {
        EXPECT_TRUE(openSession());
        auto* handler =
            dynamic_cast<NavigationHandler*>(core->createHandler(NavigationHandler::kHandlerId));
        if (handler != nullptr) handler->setViewSize(kWidth, kHeight);
        return handler;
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

    CityWorld world;
};

TEST_F(NavigationHandlerEndToEnd, APlaceIsShownAsAMapViewAroundItAndAMoveAsksAgain) {
    ASSERT_GT(port, 0);
    NavigationHandler* handler = openHandler();
    ASSERT_NE(handler, nullptr);
    const std::string street = world.streets()[3].name;
    const SharedRef<Location> place = house(street, 45);
    core->navigateTo(place);
    runUntil([&] { return handler->requestState() == 0 && handler->hasObjects(); });

    ASSERT_EQ(mapCentres(server->requestLog()),
              (std::vector<std::pair<int32_t, int32_t>>{{place->latitude, place->longitude}}));
    ASSERT_TRUE(handler->hasObjects());
    const RouteResult& shown = handler->record(handler->shownRecord());
    GeoProjection ground;
    ground.setOrigin(place->latitude, place->longitude, place->longitude);
    ASSERT_TRUE(ground.toMetres(shown.package()->headerValue(0), shown.package()->headerValue(1)));
    EXPECT_LE(std::abs(ground.first()), 1);
    EXPECT_LE(std::abs(ground.second()), 1);
    MapViewProjection projection = handler->projection();
    ASSERT_TRUE(projection.mapToScreen(place->latitude, place->longitude, 0));
    EXPECT_NEAR(projection.lastPoint()[0], kWidth / 2, 2);
    EXPECT_NEAR(projection.lastPoint()[1], kHeight / 2, 2);
    // The objects are the places of answer 7: the house asked around comes first.
    const StoredLocation& first = *shown.locations().at(0);
    EXPECT_EQ(first.latitude, place->latitude);
    EXPECT_EQ(first.longitude, place->longitude);
    EXPECT_EQ(narrow(first.text3), street);
    EXPECT_EQ(narrow(first.text4), "45");
    EXPECT_FALSE(handler->picture().isEmpty());

    // 20 pixels east on the screen: the new centre lies that many pixels' metres west.
    const int32_t metresWest = shown.package()->headerValue(3) / 10 * 20 / kWidth;
    EXPECT_EQ(handler->moveMap(8, 20, 0), NavigationHandler::kStateSent);
    runUntil([&] {
        return mapCentres(server->requestLog()).size() == 2 && handler->requestState() == 0;
    });
    const auto centres = mapCentres(server->requestLog());
    ASSERT_EQ(centres.size(), 2u);
    ASSERT_TRUE(ground.toMetres(centres[1].first, centres[1].second));
    EXPECT_NEAR(ground.first(), -metresWest, 2);
    EXPECT_NEAR(ground.second(), 0, 2);
}

TEST_F(NavigationHandlerEndToEnd, TheNavHelpersBackgroundMapComesThroughTheHandler) {
    ASSERT_GT(port, 0);
    NavigationHandler* handler = openHandler();
    ASSERT_NE(handler, nullptr);
    auto* routes = dynamic_cast<RouteSession*>(core->createHandler(400));
    ASSERT_NE(routes, nullptr);
    routes->ensureHelper();
    NavHelper* helper = routes->helper();
    ASSERT_NE(helper, nullptr);
    const SharedRef<Location> destination = house(world.streets()[15].name, 130);
    core->navSession()->destination = destination;
    helper->requestItinerary();
    runUntil([&] {
        return helper->routeResult() != nullptr && !helper->routeResult()->locations().empty();
    });
    ASSERT_NE(helper->routeResult(), nullptr);
    EXPECT_EQ(helper->routeResult()->status(), RouteResult::kStatusRead);
    EXPECT_EQ(helper->routeResult()->locations().at(0)->latitude, destination->latitude);
    EXPECT_EQ(mapCentres(server->requestLog()).size(), 1u);

    // The driver looks at it: the handler shows it and asks for the view again.
    helper->showRouteResult();
    EXPECT_EQ(handler->shownRecord(), 3);
    runUntil([&] { return handler->requestState() == 0 && handler->hasObjects(); });
    EXPECT_TRUE(server->requestLog().back().find(" kind=2 ") != std::string::npos)
        << server->requestLog().back();
    EXPECT_EQ(handler->record(handler->shownRecord()).locations().at(0)->latitude,
              destination->latitude);
}

}  // namespace
}  // namespace kelvor
