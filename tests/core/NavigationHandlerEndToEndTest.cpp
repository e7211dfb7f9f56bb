// The real core against the stand-in server on loopback: a place shown with the core's
// navigateTo comes back as a map view around it with its places, a move of the view asks
// again around the moved centre, and the NavHelper's background map of a route reaches the
// navigation handler.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ComponentFactories.h"
#include "core/NavigatorCoreImpl.h"
#include "core/Settings.h"
#include "foundation/AppLocation.h"
#include "foundation/GeoProjection.h"
#include "foundation/Scheduler.h"
#include "guidance/NavSession.h"
#include "navigation/NavHelper.h"
#include "navigation/NavigationHandler.h"
#include "navigation/RouteSession.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/curl/CurlHttpRequest.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"
#include "ui/HandlerBase.h"
#include "ui/UiComponent.h"

namespace kelvor {
namespace {

class StubHandler : public HandlerBase {
public:
    StubHandler(NavigatorCore& core, int32_t id) : HandlerBase(core, id) {}
};

class StubScreen : public UiComponent {
public:
    StubScreen(NavigatorCore& core, int32_t id) : UiComponent(core, id) {}
};

ServerOptions serverOptions() {
    ServerOptions options;
    options.port = 0;
    options.resFolder = std::string(KELVOR_RUNTIME_ROOT) + "/res";
    return options;
}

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

class NavigationHandlerEndToEnd : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 240;
    static constexpr int32_t kHeight = 320;

    NavigationHandlerEndToEnd() : server(serverOptions()), world(serverOptions().worldSeed) {
        port = server.start();
        table = ComponentFactories::program();
        for (ComponentFactories::HandlerRow& row : table.handlers) {
            if (!row.make) {
                row.make = [](NavigatorCore& c, int32_t id) -> std::unique_ptr<HandlerBase> {
                    return std::make_unique<StubHandler>(c, id);
                };
            }
        }
        auto screen = [](NavigatorCore& c, int32_t id, HandlerBase*) {
            return std::make_unique<StubScreen>(c, id);
        };
        for (ComponentFactories::ScreenRow& row : table.screens) {
            row.make = screen;
        }
        table.confirmDialog = screen;
        table.progressScreen = screen;
        table.navigationMenu = screen;
        core = std::make_unique<NavigatorCoreImpl>(device, table);
        core->init(services, kWidth, kHeight);
        transfers = std::make_unique<CurlTransfers>(core->scheduler());
        services.httpFactory = [this](HttpListener& listener, const String& url,
                                      ByteStream& response) {
            return transfers->create(listener, url, response);
        };
        core->settings().setText(Settings::kTagServerUrl,
                                 String(("http://127.0.0.1:" + std::to_string(port)).c_str()));
        core->createNetworkManager();
    }
    ~NavigationHandlerEndToEnd() override {
        core.reset();
        services.httpFactory = nullptr;
        transfers.reset();
        server.stop();
    }

    template <typename Done>
    void runUntil(Done done) {
        const uint32_t start = services.GetUptimeMillis();
        while (!done() && services.GetUptimeMillis() - start < 30000) {
            if (core->scheduler().runPass() != 0) {
                services.advance(10);
            }
        }
    }

    // Opens the server session, then gives the handler the map screen's size.
    NavigationHandler* openSession() {
        core->start(0);
        runUntil([&] { return core->settings().hasRegistration(); });
        EXPECT_FALSE(core->networManager()->sessionId().equals(NavServer::kNoSession));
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

    NavServer server;
    CityWorld world;
    int32_t port = -1;
    FakeSysServices services;
    FakeDeviceServices device;
    ComponentFactories table;
    std::unique_ptr<NavigatorCoreImpl> core;
    std::unique_ptr<CurlTransfers> transfers;
};

TEST_F(NavigationHandlerEndToEnd, APlaceIsShownAsAMapViewAroundItAndAMoveAsksAgain) {
    ASSERT_GT(port, 0);
    NavigationHandler* handler = openSession();
    ASSERT_NE(handler, nullptr);
    const std::string street = world.streets()[3].name;
    const SharedRef<Location> place = house(street, 45);
    core->navigateTo(place);
    runUntil([&] { return handler->requestState() == 0 && handler->hasObjects(); });

    ASSERT_EQ(mapCentres(server.requestLog()),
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
        return mapCentres(server.requestLog()).size() == 2 && handler->requestState() == 0;
    });
    const auto centres = mapCentres(server.requestLog());
    ASSERT_EQ(centres.size(), 2u);
    ASSERT_TRUE(ground.toMetres(centres[1].first, centres[1].second));
    EXPECT_NEAR(ground.first(), -metresWest, 2);
    EXPECT_NEAR(ground.second(), 0, 2);
}

TEST_F(NavigationHandlerEndToEnd, TheNavHelpersBackgroundMapComesThroughTheHandler) {
    ASSERT_GT(port, 0);
    NavigationHandler* handler = openSession();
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
    EXPECT_EQ(mapCentres(server.requestLog()).size(), 1u);

    // The driver looks at it: the handler shows it and asks for the view again.
    helper->showRouteResult();
    EXPECT_EQ(handler->shownRecord(), 3);
    runUntil([&] { return handler->requestState() == 0 && handler->hasObjects(); });
    EXPECT_TRUE(server.requestLog().back().find(" kind=2 ") != std::string::npos)
        << server.requestLog().back();
    EXPECT_EQ(handler->record(handler->shownRecord()).locations().at(0)->latitude,
              destination->latitude);
}

}  // namespace
}  // namespace kelvor
