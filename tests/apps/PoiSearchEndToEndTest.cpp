// The search of places as a user reaches it through the platform layer: the real program,
// headless, its keys from an input script, against navserver as a process. From the
// destination menu the user opens the server's services page, its "Search places" row opens
// the search form, and its search button lists the places of the default category found by
// the server. What the user saw is read from the stand-in's recordings, what was asked from the
// server's log.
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

TEST(PoiSearchEndToEnd, FromTheDestinationMenuThroughTheServicesPageToThePlacesFound) {
    PlatformRun run(builtPrograms());
    std::string setup;
    ASSERT_TRUE(run.setUpPhone(kWorldSeed, setup)) << setup;

    // The first start to the menu and its first row; the destination menu's row after the
    // address row ("Points of interest") opens the services page, whose second row opens the
    // search form. Its focus starts on the name box: three rows down is the search button.
    const std::string script = std::string(PlatformRun::kFirstStart) + PlatformRun::kToMenu +
                               PlatformRun::kToDestinationMenu +
                               "0 key DOWN\n"
                               "500 key RETURN\n"
                               "0 wait-text Search places 60000\n"
                               "0 key DOWN\n"
                               "500 key RETURN\n"
                               "0 wait-text Find a place 60000\n"
                               "500 shot form\n"
                               "0 key DOWN\n"
                               "500 key RETURN\n"
                               "0 wait-text Results 60000\n"
                               "500 shot results\n"
                               "0 quit\n";
    ASSERT_TRUE(run.runProgram(script, kProgramLimitMs)) << "kelvornav did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    EXPECT_EQ(run.deviceText("log.txt").find("input script:"), std::string::npos)
        << run.deviceText("log.txt");

    // The server was asked for the default category (food and drink) and answered a page.
    const std::string search = run.lastRequest(3);
    EXPECT_NE(search.find("answers=7,"), std::string::npos) << search;
    EXPECT_NE(search.find(" category=100 "), std::string::npos) << search;
    EXPECT_NE(search.find(" results=20"), std::string::npos) << search;

    // The user passed the services page and the form to the page of places found.
    const std::vector<PlatformRun::Drawn> drawn =
        PlatformRun::drawnTexts(run.deviceText("log/texts"));
    const size_t services = PlatformRun::findText(drawn, "Search places");
    const size_t form = PlatformRun::findText(drawn, "Find a place", services);
    const size_t results = PlatformRun::findText(drawn, "Results: 20", form);
    EXPECT_LT(services, drawn.size());
    EXPECT_LT(form, drawn.size());
    EXPECT_LT(results, drawn.size());
    if (::testing::Test::HasFailure()) run.keep();
}

}  // namespace
}  // namespace kelvor
