// The real core against the stand-in server on loopback: the second start-up phase opens the
// session, and a user's request sent through the request sender goes out after the session
// reply, under the session the reply handed out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/NavigatorCoreImpl.h"
#include "core/ServerReplyListener.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/api/LocationReplyListener.h"
#include "core/api/RequestSender.h"
#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "net/NetworManager.h"
#include "net/PointMessage.h"
#include "net/RequestListener.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "tests/support/ui/StubbedProgram.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"

namespace kelvor {
namespace {

// Runs the real core against a loopback server and judges each exchange by two records: what the
// core's state or the listener object holds afterwards, and the requests that the server logged.
// The fixture does the loopback set-up in its constructor; a test then opens the session first, or
// sends a request straight away and lets the session go ahead of it. Each test waits with runUntil
// on a condition and then asserts that it was met. The forgetful fixtures change only the server
// options, so a renewed session shows as a second type=8 in the log.
struct Heard final : RequestListener {
    void onRequestFailed(const SharedRef<ServerMessage>&, int32_t c, const String&) override {
        failed = true;
        code = c;
    }
    void onAnswer(const SharedRef<ServerMessage>&, int32_t type, ByteStream&, int32_t) override {
        answers.push_back(type);
    }
    void onRequestDone(const SharedRef<ServerMessage>&) override { done = true; }
    // Either outcome ends the wait, so a failed request still lets the test go on and look at its
    // code.
    bool ended() const { return done || failed; }

    std::vector<int32_t> answers;
    bool done = false;
    bool failed = false;
    // Stays 0 unless onRequestFailed ran, so a request that was done is compared with the
    // unknown-session error as 0.
    int32_t code = 0;
};

// Keeps the low byte of each character, which is exact for ASCII text only.
std::string narrow(const String& s) {
    std::string out;
    for (int32_t i = 0; i < s.length(); ++i) {
        out.push_back(static_cast<char>(s.charAt(i)));
    }
    return out;
}

// Both callbacks count in calls, so waiting for calls > 0 ends on success and on error alike, and
// place stays null after an error.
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

// Starts from the fixture's usual options, so these servers differ from the ordinary one in
// nothing but how they forget.
ServerOptions forgettingServer(bool once, bool always) {
    ServerOptions options = LoopbackCoreTest::serverOptions();
    options.forgetSessionOnce = once;
    options.forceUnknownSession = always;
    return options;
}

class SessionEndToEndTest : public LoopbackCoreTest {
protected:
    // Delegates, so that startOnLoopback runs once with the final options, also for the derived
    // fixtures. serverOptions() is static and can therefore be called before the base is
    // constructed.
    SessionEndToEndTest() : SessionEndToEndTest(serverOptions()) {}
    // The stored-data exchange after the session has a suite of its own: here the server sees
    // the session and the requests of the test alone.
    explicit SessionEndToEndTest(const ServerOptions& options) {
        startOnLoopback(options,
                        StubbedProgram{.routeSession = false, .storedData = false}.table());
    }
};

TEST_F(SessionEndToEndTest, TheSecondPhaseOpensTheSession) {
    ASSERT_GT(port, 0);
    core->start(0);
    // The end of the wait is no proof that the registration arrived, so it is asserted again
    // below.
    runUntil([&] { return core->settings().hasRegistration(); });
    // The session request first; only the background resource synchronisations that follow
    // the session may come after it.
    const std::vector<std::string> types = typesLogged();
    // Guards types[0], which must not be read from an empty log.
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
    ASSERT_TRUE(openSession());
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
    ForgetfulServerTest() : SessionEndToEndTest(forgettingServer(true, false)) {}
};

class AlwaysForgettingServerTest : public SessionEndToEndTest {
protected:
    // Forgets always, so the renewed request is refused as well.
    AlwaysForgettingServerTest() : SessionEndToEndTest(forgettingServer(false, true)) {}
};

// The log traces the renewal: type=8 opens the session, type=10 meets the forgotten one, type=8
// opens another, and type=10 goes again and succeeds. The caller hears only the end of it, hence
// one call and no error.
TEST_F(ForgetfulServerTest, TheRequestIsRenewedOnceAndSucceeds) {
    ASSERT_GT(port, 0);
    const CityWorld world(ServerOptions().worldSeed);
    CityWorld::Place house;
    ASSERT_EQ(world.findAddress(world.streets()[0].name, 7, house), CityWorld::kOk);
    int32_t latitude = 0;
    int32_t longitude = 0;
    ASSERT_TRUE(CityWorld::toDegrees(house.point, latitude, longitude));
    ASSERT_TRUE(openSession());
    Caller caller;
    core->sendPointRequest(&caller, latitude, longitude);
    runUntil([&] { return caller.calls > 0; });
    ASSERT_EQ(caller.calls, 1);
    EXPECT_FALSE(caller.failed);
    ASSERT_NE(caller.place.get(), nullptr);
    EXPECT_EQ(caller.place->latitude, latitude);
    EXPECT_EQ(typesLogged(), (std::vector<std::string>{"type=8", "type=10", "type=8", "type=10"}));
}

// The same four requests as with a single loss, but the last one fails too. The core renews once
// and then passes the error on; without that limit this server would keep it renewing for ever.
TEST_F(AlwaysForgettingServerTest, ASecondForgottenSessionReachesTheCaller) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    Caller caller;
    core->sendPointRequest(&caller, 47000100, 8000100);
    runUntil([&] { return caller.calls > 0; });
    ASSERT_EQ(caller.calls, 1);
    EXPECT_TRUE(caller.failed);
    EXPECT_EQ(typesLogged(), (std::vector<std::string>{"type=8", "type=10", "type=8", "type=10"}));
}

// No openSession() here: the point request is handed over first, and the log must still show the
// session request ahead of it.
TEST_F(SessionEndToEndTest, AUsersRequestGoesOutAfterTheSessionReply) {
    ASSERT_GT(port, 0);
    ASSERT_NE(core->requestSender(), nullptr);
    Heard heard;
    core->requestSender()->send(SharedRef<ServerMessage>(std::make_unique<PointMessage>(100, 200)),
                                &heard);
    runUntil([&] { return heard.ended(); });
    ASSERT_TRUE(heard.ended());
    EXPECT_NE(heard.code, NavServer::kErrUnknownSession);
    const std::vector<std::string> log = server->requestLog();
    ASSERT_EQ(log.size(), 2u);
    // rfind at position 0 tests the beginning of the line only, and the space after the 8 keeps a
    // type such as 80 from matching.
    EXPECT_EQ(log[0].rfind("type=8 ", 0), 0u) << log[0];
    const std::string session = narrow(core->networManager()->sessionId());
    EXPECT_EQ(log[1].rfind("type=10 sid=" + session + " ", 0), 0u) << log[1];
}

}  // namespace
}  // namespace kelvor
