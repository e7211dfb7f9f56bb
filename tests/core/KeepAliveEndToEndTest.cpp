// The real core and its home handler against the stand-in server on loopback: while a route is
// guided the keep-alive reaches the server with the guided state, the server's forgotten
// session is renewed on the way, and the minutes the server answers set when the next one
// goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/HomeHandler.h"
#include "core/NavigatorCoreImpl.h"
#include "guidance/NavSession.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "tests/support/ui/StubbedProgram.h"
#include "tools/navserver/NavServer.h"

namespace kelvor {
namespace {

class KeepAliveEndToEndTest : public LoopbackCoreTest {
protected:
    void start(int32_t minutes) {
        ServerOptions options;
        options.port = 0;
        options.keepAliveMinutes = minutes;
        startOnLoopback(options, StubbedProgram{.routeSession = false}.table());
        ASSERT_GT(port, 0);
    }

    // Runs until the server has heard count keep-alives or limitMs of the clock passed; the
    // clock then.
    uint32_t runUntilKeepAlives(size_t count, uint32_t limitMs) {
        return runUntil([&] { return server->keepAliveStates().size() >= count; }, limitMs);
    }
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

    EXPECT_EQ(typesLogged(), (std::vector<std::string>{"type=22", "type=8", "type=22", "type=22"}));
}

TEST_F(KeepAliveEndToEndTest, NothingGoesOutWhileNotGuided) {
    start(1);
    (void)runUntilKeepAlives(1, 100000);
    EXPECT_TRUE(server->requestLog().empty());
}

}  // namespace
}  // namespace kelvor
