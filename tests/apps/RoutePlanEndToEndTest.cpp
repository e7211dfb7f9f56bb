// Leaving the route plan on the real program against navserver as a process: the server
// refuses the route to the place chosen, and the user, back on the plan, leaves it with the
// phone's back key for the menu.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/apps/BuiltPrograms.h"
#include "tests/support/PlatformRun.h"

namespace kelvor {
namespace {

constexpr int kProgramLimitMs = 240000;
constexpr uint32_t kWorldSeed = 7;

// The address entry's fields filled with a place and searched; the place picked.
std::string pickAddress(const PlatformRun::Address& a) {
    return "0 key RETURN\n"
           "0 wait-text Cross street 60000\n"
           "0 type " + a.city + "\n"
           "0 wait-text " + a.city + " 10000\n"
           "0 key DOWN\n"
           "0 wait-text Postal code 10000\n"
           "0 type " + a.street + "\n"
           "0 wait-text " + a.street + " 10000\n"
           "0 key DOWN\n"
           "0 wait-text House num 10000\n"
           "0 key DOWN\n"
           "0 wait-text Search 10000\n"
           "0 key DOWN\n"
           "0 wait-text Search 10000\n"
           "0 type " + a.number + "\n"
           "0 wait-text " + a.number + " 10000\n"
           "0 key DOWN\n"
           "0 key RETURN\n"
           "0 wait-text Results 60000\n"
           "0 key RETURN\n";
}

// The user, back on the plan after the server refused the route, leaves it for the menu by
// the phone's back key or by the Back of its right soft key.
TEST(RoutePlanEndToEnd, AfterARefusedRouteThePlanLeadsBackToTheMenu) {
    for (const char* key : {"ESCAPE", "F2"}) {
        SCOPED_TRACE(key);
        PlatformRun run(builtPrograms());
        // Every route planning request is refused.
        std::string setup;
        ASSERT_TRUE(run.setUpPhone(kWorldSeed, setup, {},
                                   {"--fault-type", "4", "--error-chunk", "-53:No route found"}))
            << setup;
        const std::vector<PlatformRun::Address> two = run.addresses(2, kWorldSeed);
        ASSERT_EQ(two.size(), 2u);
        // The plan's drive from a start point: the command menu's row two up from its first.
        const std::string script =
            std::string(PlatformRun::kFirstStart) + PlatformRun::kToMenu +
            PlatformRun::kToDestinationMenu + pickAddress(two[0]) +
            "0 wait-text No preferences 60000\n"
            "0 key F1\n"
            "0 wait-text Itinerary 10000\n"
            "0 key UP\n"
            "0 key UP\n"
            "0 key RETURN\n"
            "0 wait-text Choose where 60000\n"
            "0 key DOWN\n" +
            pickAddress(two[1]) +
            "0 wait-text Calculating 60000\n"
            "0 wait-text OK 60000\n"
            "0 key F1\n"
            "0 wait-text No preferences 60000\n"
            "500 shot refused\n"
            "0 key " + key + "\n"
            "0 wait-text Plan route 30000\n"
            "500 shot menu\n"
            "0 quit\n";
        ASSERT_TRUE(run.runProgram(script, kProgramLimitMs)) << "kelvornav did not end";
        EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
        // Every line ran: the plan gave way to the menu.
        EXPECT_EQ(run.deviceText("log.txt").find("input script:"), std::string::npos)
            << run.deviceText("log.txt");
        EXPECT_NE(run.lastRequest(4).find("answers=error"), std::string::npos)
            << run.lastRequest(4);
        if (::testing::Test::HasFailure()) run.keep();
    }
}

}  // namespace
}  // namespace kelvor
