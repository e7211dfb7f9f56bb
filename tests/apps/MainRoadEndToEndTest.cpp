// The main road of the program in process: the real core with the program's screens, talking to
// the stand-in server over loopback, driven as a user drives it, checked by what the user saw
// and heard and what the server was asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/NavigatorCoreImpl.h"
#include "guidance/NavSession.h"
#include "guidance/SoundTable.h"
#include "navigation/render/MapRenderer.h"
#include "navigation/render/Renderer.h"
#include "navigation/session/MainLoop.h"
#include "tests/support/app/AppHarness.h"
#include "tools/navserver/CityWorld.h"
#include "ui/SysCanvas.h"

namespace kelvor {
namespace {

// Only guards against a hang: every wait ends as soon as its screen or text comes.
constexpr uint32_t kScreenLimitMs = 60000;
constexpr uint32_t kDriveLimitMs = 240000;
// Screens met.
constexpr int32_t kStartScreen = -3;
constexpr int32_t kChoiceScreen = 4;
constexpr int32_t kMenu = 100;
constexpr int32_t kDestinationMenu = 600;
constexpr int32_t kAddressEntry = 601;
constexpr int32_t kResults = 602;
constexpr int32_t kRoutePlan = 300;
constexpr int32_t kGuidance = 400;
// The test drive's fastest factor is five doublings of its normal speed away.
constexpr int32_t kKeyFaster = '*';
constexpr int kFasterPresses = 5;
// How near the route's ends lie to the typed houses.
constexpr double kEndToleranceM = 30.0;
// The map is drawn again at least this often along the route (m).
constexpr int32_t kMapStepM = 100;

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

// The two numbers after "name=" in a request line ("origin=47037838,8039439").
bool pointOf(const std::string& line, const std::string& name, int32_t& latitude,
             int32_t& longitude) {
    const size_t at = line.find(" " + name + "=");
    return at != std::string::npos &&
           std::sscanf(line.c_str() + at + name.size() + 2, "%d,%d", &latitude, &longitude) == 2;
}

// Metres between two points in millionths of a degree (a city's distances: flat is enough).
double metresBetween(int32_t lat1, int32_t lon1, int32_t lat2, int32_t lon2) {
    constexpr double kMetresPerMicroDegree = 0.111195;
    const double midLatitude = (lat1 + lat2) / 2.0 / 1e6 * M_PI / 180.0;
    const double north = (lat2 - lat1) * kMetresPerMicroDegree;
    const double east = (lon2 - lon1) * kMetresPerMicroDegree * std::cos(midLatitude);
    return std::hypot(north, east);
}

std::string clipName(const SoundTable& sounds, int32_t id) {
    const std::unique_ptr<char[]> bytes = sounds.clipPath(id).toMultiByte();
    std::string path = bytes ? bytes.get() : "";
    path = path.substr(path.find_last_of("\\/") + 1);
    return path.substr(0, path.find('.'));
}

// The side of the turn a prompt announces first (1 right, -1 left, 0 straight), or none.
bool firstTurnSide(const std::vector<std::string>& clips, int32_t& side) {
    for (const std::string& clip : clips) {
        if (clip.ends_with("_right")) {
            side = 1;
            return true;
        }
        if (clip.ends_with("_left")) {
            side = -1;
            return true;
        }
        if (clip.ends_with("_straight")) {
            side = 0;
            return true;
        }
    }
    return false;
}

// The guidance map of the main loop's renderer, or none while it shows something else.
const MapRenderer* guidanceMap(MainLoop& loop) {
    const auto* renderer = dynamic_cast<const Renderer*>(loop.renderer());
    return renderer != nullptr ? dynamic_cast<const MapRenderer*>(renderer->view()) : nullptr;
}

TEST(MainRoadEndToEnd, TheUsersRoad) {
    AppHarness app;
    ASSERT_TRUE(app.ready()) << app.setupError();
    const CityWorld world(AppHarness::kWorldSeed);
    const std::vector<CityWorld::Address> two = world.sampleAddresses(2);
    ASSERT_EQ(two.size(), 2u);
    const std::string street1 = world.streets().at(static_cast<size_t>(two[0].street)).name;
    const std::string street2 = world.streets().at(static_cast<size_t>(two[1].street)).name;
    ASSERT_TRUE(app.start());

    // 1. The program starts: the start screen; its timer starts the second phase, which opens
    // the session; the session's choice on screen 4, answered with the first button; the menu.
    ASSERT_TRUE(app.waitForScreen(kStartScreen, kScreenLimitMs)) << joined(app.screenIds());
    ASSERT_TRUE(app.waitForText(kChoiceScreen, "Press OK to start navigating", kScreenLimitMs))
        << joined(app.screenIds());
    ASSERT_EQ(requestsOf(app, "type=8").size(), 1u);
    app.key(SysCanvas::kKeyLeftSoft);
    ASSERT_TRUE(app.waitForText(kMenu, "Plan route", kScreenLimitMs)) << joined(app.screenIds());

    // 2-3. Plan a route: the destination menu, address entry, the search, the place picked.
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitForText(kDestinationMenu, "Enter an address", kScreenLimitMs))
        << joined(app.screenIds());
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitForText(kAddressEntry, "House number", kScreenLimitMs));
    ASSERT_TRUE(app.enterAddress(world.cityName(), street1, two[0].number));
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitForText(kResults, street1, kScreenLimitMs)) << joined(app.screenIds());
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitForText(kRoutePlan, street1, kScreenLimitMs)) << joined(app.screenIds());

    // 4. Start elsewhere: without a position the start point is asked for on the destination
    // menu; the second address is typed and picked, and guidance starts from it. The command
    // menu's entry is two rows up from its first.
    ASSERT_TRUE(app.openMenu(kScreenLimitMs));
    app.key(SysCanvas::kKeyUp);
    app.key(SysCanvas::kKeyUp);
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitForText(kDestinationMenu, "Choose where the drive starts", kScreenLimitMs))
        << joined(app.screenIds());
    app.key(SysCanvas::kKeyDown);
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitForScreen(kAddressEntry, kScreenLimitMs)) << joined(app.screenIds());
    ASSERT_TRUE(app.enterAddress(world.cityName(), street2, two[1].number));
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitForText(kResults, street2, kScreenLimitMs)) << joined(app.screenIds());
    app.key(SysCanvas::kKeySelect);

    // 5-6. The route comes and the test drive runs it at its fastest to the destination. On
    // the way the map follows the car: drawn again every 100 m, never the overview. The
    // arrival shows before the test drive starts the route over.
    ASSERT_TRUE(app.waitForScreen(kGuidance, kScreenLimitMs)) << joined(app.screenIds());
    for (int i = 0; i < kFasterPresses; ++i) app.key(kKeyFaster);
    MainLoop& loop = *app.core().mainLoop();
    const NavSession& session = *app.core().navSession();
    struct MapSample {
        int32_t left;
        int32_t frames;
    };
    std::vector<MapSample> mapSamples;
    bool overview = false;
    bool restarted = false;
    int32_t lastState = session.mainLoopState;
    ASSERT_TRUE(app.waitUntil(
        [&] {
            const MapRenderer* map = guidanceMap(loop);
            const int32_t left = session.trackerStatus.remainingDistance;
            if (map != nullptr && session.mainLoopState == MainLoop::kGuiding && left >= 0) {
                if (mapSamples.empty() || mapSamples.back().left - left >= kMapStepM) {
                    mapSamples.push_back({left, map->frames()});
                }
                overview = overview || map->overview();
            }
            restarted = restarted || (lastState == MainLoop::kArrived &&
                                      session.mainLoopState != MainLoop::kArrived);
            lastState = session.mainLoopState;
            return restarted || app.drawnOn(kGuidance, "You have arrived");
        },
        kDriveLimitMs));
    EXPECT_FALSE(restarted) << "the route started over before its arrival was shown";
    EXPECT_FALSE(overview);
    ASSERT_GT(mapSamples.size(), 3u);
    for (size_t i = 1; i < mapSamples.size(); ++i) {
        EXPECT_GT(mapSamples[i].frames, mapSamples[i - 1].frames)
            << "the map stood still from " << mapSamples[i - 1].left << " m to "
            << mapSamples[i].left << " m left";
    }

    // 7. The menu command of the guidance screen (the last of its command menu) goes back to
    // the menu once the user has agreed to end the route, which the test drive keeps going;
    // leaving the menu ends the program once confirmed.
    ASSERT_TRUE(app.openMenu(kScreenLimitMs));
    app.key(SysCanvas::kKeyUp);
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitForText(kChoiceScreen, "A route is active", kScreenLimitMs))
        << joined(app.screenIds());
    app.key(SysCanvas::kKeyLeftSoft);
    ASSERT_TRUE(app.waitForScreen(kMenu, kScreenLimitMs)) << joined(app.screenIds());
    EXPECT_EQ(session.guidanceActive, 0);
    app.key(SysCanvas::kKeyRightSoft);
    ASSERT_TRUE(app.waitForText(kChoiceScreen, "Do you want to exit", kScreenLimitMs));
    app.key(SysCanvas::kKeyLeftSoft);
    EXPECT_TRUE(app.waitForExit(kScreenLimitMs));
    EXPECT_EQ(app.services().exitCount, 1);

    // What the user met, in order (dialogs may come between). The second planning goes to
    // guidance beneath its wait dialog, so screen 300 is not shown again.
    EXPECT_TRUE(inOrder(app.screenIds(), {kStartScreen, kMenu, kDestinationMenu, kAddressEntry,
                                          kResults, kRoutePlan, kDestinationMenu, kAddressEntry,
                                          kResults, kGuidance, kMenu, kChoiceScreen}))
        << joined(app.screenIds());

    // What the user read: the destination on screen 300, the streets of the turns on 400.
    const std::vector<std::vector<NavServer::Turn>> routes = app.routeTurns();
    ASSERT_EQ(routes.size(), 1u);
    const std::vector<NavServer::Turn>& turns = routes[0];
    ASSERT_FALSE(turns.empty());
    const auto drawn = [&](int32_t screen, const std::string& part) {
        const std::vector<std::string> texts = app.textsOn(screen);
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
            return text.find(part) != std::string::npos;
        });
    };
    EXPECT_TRUE(drawn(kRoutePlan, street1));
    for (const NavServer::Turn& turn : turns) {
        EXPECT_TRUE(drawn(kGuidance, turn.street)) << turn.street;
    }

    // What the user heard up to the arrival (the test drive goes round again after it): each
    // turn announced in the route's order, once, and then the arrival. Each turn's prompt
    // starts after the junction before it and before its own, by the route distance left as
    // the server's turn log gives it for each junction.
    const SoundTable& sounds = *app.core().soundTable();
    const std::vector<std::vector<int32_t>> prompts = app.prompts();
    const std::vector<int32_t> promptLeft = app.promptDistances();
    ASSERT_EQ(prompts.size(), promptLeft.size());
    std::vector<int32_t> sides;
    bool arrived = false;
    for (size_t i = 0; i < prompts.size(); ++i) {
        std::vector<std::string> clips;
        std::string said;
        for (const int32_t id : prompts[i]) {
            clips.push_back(clipName(sounds, id));
            said += clips.back() + " ";
        }
        if (clips == std::vector<std::string>{"dest_reached"}) {
            arrived = true;
            break;
        }
        int32_t side = 0;
        if (!firstTurnSide(clips, side)) continue;
        const size_t next = sides.size();
        sides.push_back(side);
        if (next >= turns.size()) {
            ADD_FAILURE() << "\"" << said << "\" after the last turn";
            continue;
        }
        EXPECT_GT(promptLeft[i], turns[next].remainingM)
            << "\"" << said << "\" for " << turns[next].street;
        if (next > 0) {
            EXPECT_LT(promptLeft[i], turns[next - 1].remainingM)
                << "\"" << said << "\" for " << turns[next].street << " before "
                << turns[next - 1].street;
        }
    }
    std::vector<int32_t> wanted;
    for (const NavServer::Turn& turn : turns) wanted.push_back(turn.side);
    EXPECT_EQ(sides, wanted);
    EXPECT_TRUE(arrived);

    // What the server was asked: the session first, two address searches, one route from the
    // second address to the first, the background map; no error answer.
    const std::vector<std::string> log = app.requestLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind("type=8 ", 0), 0u) << log[0];
    EXPECT_EQ(requestsOf(app, "type=2").size(), 2u);
    EXPECT_EQ(requestsOf(app, "type=6").size(), 1u);
    const std::vector<std::string> route = requestsOf(app, "type=4");
    ASSERT_EQ(route.size(), 1u);
    EXPECT_NE(route[0].find("answers=18,5,6"), std::string::npos) << route[0];
    const struct {
        const char* end;
        const CityWorld::Address& address;
    } ends[] = {{"origin", two[1]}, {"end", two[0]}};
    for (const auto& [end, address] : ends) {
        int32_t latitude = 0;
        int32_t longitude = 0;
        int32_t houseLatitude = 0;
        int32_t houseLongitude = 0;
        ASSERT_TRUE(pointOf(route[0], end, latitude, longitude)) << route[0];
        ASSERT_TRUE(CityWorld::toDegrees(address.place.house, houseLatitude, houseLongitude));
        EXPECT_LE(metresBetween(latitude, longitude, houseLatitude, houseLongitude), kEndToleranceM)
            << end;
    }
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace kelvor
