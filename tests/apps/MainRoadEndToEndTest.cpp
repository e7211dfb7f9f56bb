// The main road of the program in process: the real core with the program's screens, talking to
// the stand-in server over loopback, driven as a user drives it, checked by what the user saw
// and heard and what the server was asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/app/AppHarness.h"
#include "ui/SysCanvas.h"

namespace kelvor {
namespace {

// Only guards against a hang: every wait ends as soon as its screen comes.
constexpr uint32_t kScreenLimitMs = 60000;
// Screens met: the start screen, the choice dialog, the menu.
constexpr int32_t kStartScreen = -3;
constexpr int32_t kChoiceScreen = 4;
constexpr int32_t kMenu = 100;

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

    // 1. The program starts: the start screen; its timer starts the second phase, which opens
    // the session; the session's choice on screen 4, answered with the first button; the menu.
    ASSERT_TRUE(app.waitForScreen(kStartScreen, kScreenLimitMs)) << joined(app.screenIds());
    EXPECT_TRUE(requestsOf(app, kSessionRequest).empty());
    ASSERT_TRUE(app.waitForScreen(kChoiceScreen, kScreenLimitMs)) << joined(app.screenIds());
    ASSERT_EQ(requestsOf(app, kSessionRequest).size(), 1u);
    EXPECT_NE(requestsOf(app, kSessionRequest)[0].find(kSessionReply), std::string::npos)
        << requestsOf(app, kSessionRequest)[0];
    EXPECT_TRUE(app.waitForText(kChoiceScreen, "A new version is available", kScreenLimitMs));
    app.key(SysCanvas::kKeyLeftSoft);
    ASSERT_TRUE(app.waitForScreen(kMenu, kScreenLimitMs)) << joined(app.screenIds());
    EXPECT_TRUE(app.waitForText(kMenu, "Plan route", kScreenLimitMs));

    // 7. The user leaves from the menu and confirms: the program ends.
    app.key(SysCanvas::kKeyRightSoft);
    ASSERT_TRUE(app.waitForScreen(kChoiceScreen, kScreenLimitMs)) << joined(app.screenIds());
    EXPECT_TRUE(app.waitForText(kChoiceScreen, "Do you want to exit", kScreenLimitMs));
    app.key(SysCanvas::kKeyLeftSoft);
    EXPECT_TRUE(app.waitForExit(kScreenLimitMs));
    EXPECT_EQ(app.services().exitCount, 1);

    // What the user met, in order (dialogs may come between).
    EXPECT_TRUE(inOrder(app.screenIds(), {kStartScreen, kChoiceScreen, kMenu, kChoiceScreen}))
        << joined(app.screenIds());
    // The session first; the synchronisations the session starts come after it; no answer of
    // the server was an error.
    const std::vector<std::string> log = app.requestLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind(kSessionRequest, 0), 0u) << log[0];
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace kelvor
