// A test drive on a route from the stand-in server, announced turn by turn: the session and the
// route come over loopback HTTP, the main loop runs the real tracker, guidance engine and test
// drive with the English sound pack, and the prompts it plays are checked against the turns the
// server says its route takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/AppLocation.h"
#include "navigation/messages/GuidanceRouteRequest.h"
#include "navigation/session/MainLoop.h"
#include "platform/posix/PosixSysServices.h"
#include "tests/guidance/GuidanceTestSupport.h"
#include "tests/guidance/RecordingPromptPlayer.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "tests/support/curl/LoopbackClient.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"

namespace kelvor {
namespace {

constexpr uint32_t kSeed = 7;
// The simulated drive may take this long before the test gives up.
constexpr uint32_t kDriveLimitMs = 3 * 3600 * 1000;

ServerOptions serverOptions() {
    ServerOptions options;
    options.port = 0;
    options.worldSeed = kSeed;
    options.resFolder = std::string(KELVOR_RUNTIME_ROOT) + "/res";
    return options;
}

// What a user hears and sees during the drive.
struct Drive {
    std::vector<int32_t> states;  // each state the navigation went through, once
    // Each prompt with the remaining distance when it started.
    std::vector<std::pair<std::vector<int32_t>, int32_t>> prompts;
    std::vector<int32_t> shownRemaining;  // the record copy's remaining distance, as it changed
};

class DriveEndToEnd : public ::testing::Test {
protected:
    DriveEndToEnd() : server(serverOptions()) {
        core.services.setUptime(1000);
        port = server.start();
        sounds = test::englishPack();
        if (sounds) {
            PosixSysServices files(KELVOR_RUNTIME_ROOT);
            (void)sounds->loadClipSizes(&files);
        }
    }
    ~DriveEndToEnd() override { server.stop(); }

    SharedRef<Location> address(const std::string& street, int32_t number) {
        CityWorld::Place place;
        EXPECT_EQ(world.findAddress(street, number, place), CityWorld::kOk) << street;
        auto location = std::make_unique<AppLocation>(places, Location::kKindCoordinates);
        EXPECT_TRUE(CityWorld::toDegrees(place.point, location->latitude, location->longitude));
        return SharedRef<Location>(std::move(location));
    }

    // Requests the route between the two places and hands it to the session's route data.
    bool fetchRoute(LoopbackClient& client, const SharedRef<Location>& from,
                    const SharedRef<Location>& to) {
        auto request = std::make_unique<GuidanceRouteRequest>(client.config, 0);
        request->setOrigin(from);
        request->setDestination(to);
        const LoopbackClient::Heard heard =
            client.exchange(SharedRef<ServerMessage>(std::move(request)));
        EXPECT_TRUE(heard.done) << "failed with " << heard.code;
        return heard.done && takeRouteAnswers(*session.route, heard) == RouteData::kTaken &&
               session.route->isLoaded();
    }

    Drive drive(MainLoop& loop, test::RecordingPromptPlayer& player) {
        Drive seen;
        session.mainLoopState = MainLoop::kRouteReceived;
        loop.start();
        const uint32_t start = core.services.GetUptimeMillis();
        size_t heard = 0;
        int32_t shown = -1;
        while (core.services.GetUptimeMillis() - start < kDriveLimitMs) {
            (void)core.scheduler().runPass();
            if (seen.states.empty() || seen.states.back() != session.mainLoopState) {
                seen.states.push_back(session.mainLoopState);
            }
            for (; heard < player.prompts.size(); ++heard) {
                seen.prompts.emplace_back(player.prompts[heard],
                                          session.trackerStatus.remainingDistance);
            }
            const int32_t remaining = session.displayState.peekRemainingDistance();
            if (remaining != shown && remaining >= 0) {
                seen.shownRemaining.push_back(remaining);
                shown = remaining;
            }
            if (session.mainLoopState == MainLoop::kArrived) {
                break;
            }
            core.services.advance(50);
        }
        return seen;
    }

    // Whether a clip of the pack's named with word is among clips.
    bool hasClip(const std::vector<int32_t>& clips, const std::string& word) const {
        for (int32_t id : clips) {
            const std::string name = test::narrow(sounds->clipPath(id));
            if (name.find(word) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    NavServer server;
    int32_t port = -1;
    CityWorld world{kSeed};
    FakeCore core;
    test::PlainPlaces places;
    test::NoStoredPosition stored;
    NavSession session{core.services, places, stored};
    test::FakeNavigationSettings settings;
    std::unique_ptr<SoundTable> sounds;
};

struct ServerDrive {
    const char* from;
    int32_t fromNumber;
    const char* to;
    int32_t toNumber;
    size_t turns;
};

void PrintTo(const ServerDrive& d, std::ostream* os) {
    *os << d.from << " " << d.fromNumber << " to " << d.to << " " << d.toNumber;
}

class ServerDriveTest : public DriveEndToEnd, public ::testing::WithParamInterface<ServerDrive> {};

TEST_P(ServerDriveTest, ATestDriveOnAServerRouteIsAnnouncedTurnByTurn) {
    const ServerDrive& c = GetParam();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(sounds) << "the build laid no English sound pack";
    LoopbackClient client(core.services, core.scheduler(), port);
    ASSERT_TRUE(client.openSession());
    ASSERT_TRUE(fetchRoute(client, address(c.from, c.fromNumber), address(c.to, c.toNumber)));
    const std::vector<std::vector<NavServer::Turn>> routes = server.routeTurns();
    ASSERT_EQ(routes.size(), 1u);
    const std::vector<NavServer::Turn>& turns = routes[0];
    ASSERT_EQ(turns.size(), c.turns);

    settings.testDrive = true;
    test::RecordingPromptPlayer player(core.services, core.services.fileServices(), *sounds);
    core.promptPlayer = &player;
    MainLoop loop{MainLoop::Parts{core, session, settings, *sounds, &player, String("enus"), {}}};
    const Drive seen = drive(loop, player);

    EXPECT_EQ(seen.states, (std::vector<int32_t>{2, 3, 4, 5, 6}));
    // Each turn is announced before the junction, in the server's order, with its side.
    size_t next = 0;
    for (const NavServer::Turn& turn : turns) {
        SCOPED_TRACE(turn.street);
        const char* side = turn.side < 0 ? "left" : "right";
        bool announced = false;
        for (; next < seen.prompts.size() && !announced; ++next) {
            const auto& [clips, remaining] = seen.prompts[next];
            announced = hasClip(clips, side) && remaining > turn.remainingM;
        }
        EXPECT_TRUE(announced) << "no prompt for the " << side << " turn at " << turn.remainingM
                               << " m";
    }
    // No prompt plays twice.
    for (size_t i = 0; i + 1 < seen.prompts.size(); ++i) {
        EXPECT_NE(seen.prompts[i].first, seen.prompts[i + 1].first) << "prompt " << i;
    }
    // The distance left, as the screens read it, only falls.
    EXPECT_TRUE(std::is_sorted(seen.shownRemaining.rbegin(), seen.shownRemaining.rend()));
    EXPECT_GT(seen.shownRemaining.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(
    CityRoutes, ServerDriveTest,
    ::testing::Values(
        // Three turns across town, each more than a block after the one before.
        ServerDrive{"Laurel Street", 5, "Market Avenue", 61, 3},
        // Left onto an avenue, and right again a block later.
        ServerDrive{"Maple Street", 5, "Ash Avenue", 61, 2},
        // The destination a block after the last turn.
        ServerDrive{"Hill Avenue", 5, "Castle Road", 61, 2}),
    [](const ::testing::TestParamInfo<ServerDrive>& info) {
        std::string name = std::string(info.param.from) + "To" + info.param.to;
        std::erase(name, ' ');
        return name;
    });

}  // namespace
}  // namespace kelvor
