// The main road of the program in process: the real core with the program's screens, talking to
// the stand-in server over loopback, driven as a user drives it, checked by what the user saw
// and heard and what the server was asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/app/AppHarness.h"

namespace kelvor {
namespace {

// Only guards against a hang: every wait ends as soon as its screen comes.
constexpr uint32_t kScreenLimitMs = 60000;
constexpr int32_t kStartScreen = -3;
// The session request and its reply.
constexpr const char* kSessionRequest = "type=8";
constexpr const char* kSessionReply = "answers=11,";

// Whether want stands in seen in this order, other entries allowed between them.
bool inOrder(const std::vector<int32_t>& seen, const std::vector<int32_t>& want) {
    auto at = seen.begin();
    for (const int32_t id : want) {
        at = std::find(at, seen.end(), id);
        if (at == seen.end()) return false;
        ++at;
    }
    return true;
}

std::string joined(const std::vector<int32_t>& ids) {
    std::string text;
    for (const int32_t id : ids) text += std::to_string(id) + " ";
    return text;
}

// The request lines of a type ("type=8"), in order.
std::vector<std::string> requestsOf(const AppHarness& app, const std::string& type) {
    std::vector<std::string> lines;
    for (const std::string& line : app.requestLog()) {
        if (line.rfind(type + " ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

TEST(MainRoadEndToEnd, TheUsersRoad) {
    AppHarness app;
    ASSERT_TRUE(app.ready()) << app.setupError();
    ASSERT_TRUE(app.start());

    // 1. The program starts: the start screen, then the second phase opens the session.
    ASSERT_TRUE(app.waitForScreen(kStartScreen, kScreenLimitMs)) << joined(app.screenIds());
    const std::vector<std::string> sessions = requestsOf(app, kSessionRequest);
    // The start screen's timer starts the second phase; the session follows at once.
    ASSERT_TRUE(app.waitForRequest(kSessionRequest, kScreenLimitMs));
    ASSERT_EQ(requestsOf(app, kSessionRequest).size(), 1u);
    EXPECT_NE(requestsOf(app, kSessionRequest)[0].find(kSessionReply), std::string::npos)
        << requestsOf(app, kSessionRequest)[0];
    EXPECT_TRUE(sessions.empty());

    EXPECT_TRUE(inOrder(app.screenIds(), {kStartScreen})) << joined(app.screenIds());
    // No answer of the server was an error.
    for (const std::string& line : app.requestLog()) {
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace kelvor
