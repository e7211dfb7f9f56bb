// The real core against the stand-in server on loopback: the second start-up phase opens the
// session, and a user's request sent through the request sender goes out after the session
// reply, under the session the reply handed out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ComponentFactories.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ServerReplyListener.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/api/LocationReplyListener.h"
#include "core/api/RequestSender.h"
#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "foundation/Scheduler.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/PointMessage.h"
#include "net/RequestListener.h"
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

struct Heard final : RequestListener {
    void onRequestFailed(const SharedRef<ServerMessage>&, int32_t c, const String&) override {
        failed = true;
        code = c;
    }
    void onAnswer(const SharedRef<ServerMessage>&, int32_t type, ByteStream&, int32_t) override {
        answers.push_back(type);
    }
    void onRequestDone(const SharedRef<ServerMessage>&) override { done = true; }
    bool ended() const { return done || failed; }

    std::vector<int32_t> answers;
    bool done = false;
    bool failed = false;
    int32_t code = 0;
};

std::string narrow(const String& s) {
    std::string out;
    for (int32_t i = 0; i < s.length(); ++i) {
        out.push_back(static_cast<char>(s.charAt(i)));
    }
    return out;
}

struct Caller final : LocationReplyListener {
    void onLocation(const SharedRef<Location>& location) override {
        ++calls;
        place = location;
    }
    void onLocationError(const String&) override {
        ++calls;
        failed = true;
    }
    int32_t calls = 0;
    SharedRef<Location> place;
    bool failed = false;
};

ServerOptions serverOptions(bool forgetOnce = false, bool forceForgotten = false) {
    ServerOptions options;
    options.forgetSessionOnce = forgetOnce;
    options.forceUnknownSession = forceForgotten;
    options.port = 0;
    options.resFolder = std::string(KELVOR_RUNTIME_ROOT) + "/res";
    return options;
}

class SessionEndToEndTest : public ::testing::Test {
protected:
    SessionEndToEndTest() : SessionEndToEndTest(serverOptions()) {}
    explicit SessionEndToEndTest(const ServerOptions& options) : server(options) {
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
    ~SessionEndToEndTest() override {
        core.reset();
        services.httpFactory = nullptr;
        transfers.reset();
        server.stop();
    }

    // Runs the scheduler, the clock moving on 10 ms whenever nothing is due, until done holds
    // or 30 s of the clock have passed.
    template <typename Done>
    void runUntil(Done done) {
        const uint32_t start = services.GetUptimeMillis();
        while (!done() && services.GetUptimeMillis() - start < 30000) {
            if (core->scheduler().runPass() != 0) {
                services.advance(10);
            }
        }
    }

    std::vector<std::string> typesLogged() const {
        std::vector<std::string> types;
        for (const std::string& line : server.requestLog()) {
            types.push_back(line.substr(0, line.find(' ')));
        }
        return types;
    }

    NavServer server;
    int32_t port = -1;
    FakeSysServices services;
    FakeDeviceServices device;
    ComponentFactories table;
    std::unique_ptr<NavigatorCoreImpl> core;
    std::unique_ptr<CurlTransfers> transfers;
};

TEST_F(SessionEndToEndTest, TheSecondPhaseOpensTheSession) {
    ASSERT_GT(port, 0);
    core->start(0);
    runUntil([&] { return core->settings().hasRegistration(); });
    // The session request first; only the background resource synchronisations that follow
    // the session may come after it.
    const std::vector<std::string> types = typesLogged();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types[0], "type=8");
    for (size_t i = 1; i < types.size(); ++i) {
        EXPECT_EQ(types[i], "type=11") << i;
    }
    ASSERT_TRUE(core->settings().hasRegistration());
    EXPECT_TRUE(services.files().contains(String("data/rmsid")));
    EXPECT_FALSE(core->networManager()->sessionId().equals(NavServer::kNoSession));
    EXPECT_TRUE(core->sessionConfig().getServerParam(30).equals("navserver"));
    EXPECT_TRUE(core->sessionConfig().getServerParam(31).equals("1"));
}

TEST_F(SessionEndToEndTest, TheDeviceIdentityBringsBackAPosition) {
    ASSERT_GT(port, 0);
    core->start(0);
    runUntil([&] { return core->settings().hasRegistration(); });
    Caller caller;
    core->sendIdentityRequest(&caller, ServerMessage::kUserPriority, false);
    runUntil([&] { return caller.calls > 0; });
    ASSERT_EQ(caller.calls, 1);
    ASSERT_NE(caller.place.get(), nullptr);
    EXPECT_EQ(caller.place->kind, ServerReplyListener::kKindDevicePosition);
    EXPECT_EQ(typesLogged(), (std::vector<std::string>{"type=8", "type=19"}));
}

// The server forgets the session before the first request after it (once, or always).
class ForgetfulServerTest : public SessionEndToEndTest {
protected:
    ForgetfulServerTest() : SessionEndToEndTest(serverOptions(true, false)) {}
};

class AlwaysForgettingServerTest : public SessionEndToEndTest {
protected:
    AlwaysForgettingServerTest() : SessionEndToEndTest(serverOptions(false, true)) {}
};

TEST_F(ForgetfulServerTest, TheRequestIsRenewedOnceAndSucceeds) {
    ASSERT_GT(port, 0);
    const CityWorld world(ServerOptions().worldSeed);
    CityWorld::Place house;
    ASSERT_EQ(world.findAddress(world.streets()[0].name, 7, house), CityWorld::kOk);
    int32_t latitude = 0;
    int32_t longitude = 0;
    ASSERT_TRUE(CityWorld::toDegrees(house.point, latitude, longitude));
    core->start(0);
    runUntil([&] { return core->settings().hasRegistration(); });
    Caller caller;
    core->sendPointRequest(&caller, latitude, longitude);
    runUntil([&] { return caller.calls > 0; });
    ASSERT_EQ(caller.calls, 1);
    EXPECT_FALSE(caller.failed);
    ASSERT_NE(caller.place.get(), nullptr);
    EXPECT_EQ(caller.place->latitude, latitude);
    EXPECT_EQ(typesLogged(), (std::vector<std::string>{"type=8", "type=10", "type=8", "type=10"}));
}

TEST_F(AlwaysForgettingServerTest, ASecondForgottenSessionReachesTheCaller) {
    ASSERT_GT(port, 0);
    core->start(0);
    runUntil([&] { return core->settings().hasRegistration(); });
    Caller caller;
    core->sendPointRequest(&caller, 47000100, 8000100);
    runUntil([&] { return caller.calls > 0; });
    ASSERT_EQ(caller.calls, 1);
    EXPECT_TRUE(caller.failed);
    EXPECT_EQ(typesLogged(), (std::vector<std::string>{"type=8", "type=10", "type=8", "type=10"}));
}

TEST_F(SessionEndToEndTest, AUsersRequestGoesOutAfterTheSessionReply) {
    ASSERT_GT(port, 0);
    ASSERT_NE(core->requestSender(), nullptr);
    Heard heard;
    core->requestSender()->send(SharedRef<ServerMessage>(std::make_unique<PointMessage>(100, 200)),
                                &heard);
    runUntil([&] { return heard.ended(); });
    ASSERT_TRUE(heard.ended());
    EXPECT_NE(heard.code, NavServer::kErrUnknownSession);
    const std::vector<std::string> log = server.requestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("type=8 ", 0), 0u) << log[0];
    const std::string session = narrow(core->networManager()->sessionId());
    EXPECT_EQ(log[1].rfind("type=10 sid=" + session + " ", 0), 0u) << log[1];
}

}  // namespace
}  // namespace kelvor
