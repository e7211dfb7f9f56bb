// The real core and its home handler against the stand-in server on loopback: while a route is
// guided the keep-alive reaches the server with the guided state, the server's forgotten
// session is renewed on the way, and the minutes the server answers set when the next one
// goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ComponentFactories.h"
#include "core/HomeHandler.h"
#include "core/NavigatorCoreImpl.h"
#include "core/Settings.h"
#include "foundation/Scheduler.h"
#include "guidance/NavSession.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/curl/CurlHttpRequest.h"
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

class KeepAliveEndToEndTest : public ::testing::Test {
protected:
    void start(int32_t minutes) {
        ServerOptions options;
        options.port = 0;
        options.keepAliveMinutes = minutes;
        server = std::make_unique<NavServer>(options);
        port = server->start();
        ASSERT_GT(port, 0);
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
        table.routeSession = nullptr;
        core = std::make_unique<NavigatorCoreImpl>(device, table);
        core->init(services, 240, 320);
        transfers = std::make_unique<CurlTransfers>(core->scheduler());
        services.httpFactory = [this](HttpListener& listener, const String& url,
                                      ByteStream& response) {
            return transfers->create(listener, url, response);
        };
        core->settings().setText(Settings::kTagServerUrl,
                                 String(("http://127.0.0.1:" + std::to_string(port)).c_str()));
        core->createNetworkManager();
    }
    ~KeepAliveEndToEndTest() override {
        core.reset();
        services.httpFactory = nullptr;
        transfers.reset();
        if (server) {
            server->stop();
        }
    }

    // Runs the scheduler, the clock moving on 10 ms whenever nothing is due, until the server
    // has heard count keep-alives or limitMs of the clock passed; the clock then.
    uint32_t runUntilKeepAlives(size_t count, uint32_t limitMs) {
        const uint32_t start = services.GetUptimeMillis();
        while (server->keepAliveStates().size() < count &&
               services.GetUptimeMillis() - start < limitMs) {
            if (core->scheduler().runPass() != 0) {
                services.advance(10);
            }
        }
        return services.GetUptimeMillis();
    }

    std::unique_ptr<NavServer> server;
    int32_t port = -1;
    FakeSysServices services;
    FakeDeviceServices device;
    ComponentFactories table;
    std::unique_ptr<NavigatorCoreImpl> core;
    std::unique_ptr<CurlTransfers> transfers;
};

TEST_F(KeepAliveEndToEndTest, GuidedKeepAlivesReachTheServerAtTheIntervalItAnswers) {
    start(3);
    core->navSession()->mainLoopState = HomeHandler::kGuiding;
    const uint32_t begin = services.GetUptimeMillis();
    // The client has no session yet: the first keep-alive meets -61, the session is renewed
    // and the keep-alive goes again.
    const uint32_t first = runUntilKeepAlives(1, 100000);
    ASSERT_EQ(server->keepAliveStates(), std::vector<int32_t>{1});
    EXPECT_GE(first - begin, 30000u);
    EXPECT_LT(first - begin, 60000u);
    const uint32_t second = runUntilKeepAlives(2, 400000);
    ASSERT_EQ(server->keepAliveStates(), (std::vector<int32_t>{1, 1}));
    // Three minutes, give or take the round trips the clock ran through.
    EXPECT_GE(second - first, 180000u);
    EXPECT_LT(second - first, 200000u);

    std::vector<std::string> types;
    for (const std::string& line : server->requestLog()) {
        types.push_back(line.substr(0, line.find(' ')));
    }
    EXPECT_EQ(types, (std::vector<std::string>{"type=22", "type=8", "type=22", "type=22"}));
}

TEST_F(KeepAliveEndToEndTest, NothingGoesOutWhileNotGuided) {
    start(1);
    (void)runUntilKeepAlives(1, 100000);
    EXPECT_TRUE(server->requestLog().empty());
}

}  // namespace
}  // namespace kelvor
