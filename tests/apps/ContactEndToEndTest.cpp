// Navigation to a contact's address through the platform layer with the real program: the
// installer's tool registers the Pocket Outlook application and lays a contacts store whose one
// contact has only a work address, a house of navserver's world; the chooser's script picks it.
// From the main menu the user plans a route and picks the destination menu's contact row: the
// address goes straight to the address search on navserver and the found place is shown; the
// program logs on to the application once and off once, and ends when the script ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/apps/BuiltPrograms.h"
#include "tests/support/PlatformRun.h"

namespace kelvor {
namespace {

// A guard time only: a sanitized program on a loaded machine ends well within it.
constexpr int kRunLimitMs = 240000;
constexpr uint32_t kWorldSeed = 11;

size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

class ContactEndToEnd : public ::testing::Test {
protected:
    void TearDown() override {
        if (::testing::Test::HasFailure()) run.keep();
    }

    PlatformRun run{builtPrograms()};
};

TEST_F(ContactEndToEnd, AContactsOnlyAddressIsSearchedOnTheServer) {
    ASSERT_TRUE(run.ready());
    const std::vector<PlatformRun::Address> houses = run.addresses(1, kWorldSeed);
    ASSERT_EQ(houses.size(), 1u);
    const PlatformRun::Address& house = houses[0];

    std::ofstream(run.folder() / "contacts.in")
        << "contact 17\nfirst Anna\nlast Berg\nwork street " << house.street << "\nwork city "
        << house.city << "\nwork postal " << house.postcode << "\n";
    std::string setup;
    ASSERT_TRUE(run.setUpPhone(kWorldSeed, setup,
                               {"--outlook", KELVOR_POCKET_OUTLOOK, "--contacts",
                                (run.folder() / "contacts.in").string()}))
        << setup;
    std::ofstream(run.device() / "chooser.txt") << "pick 17\n";

    // The session's choice answered with its first button; the menu's first row (plan a
    // route) opens the destination menu, whose focus is on its address row: the contact row is
    // the last, where further steps down stay. Keys are taken in order, so the select comes
    // after the steps.
    const std::string script =
        "0 wait-text navigating 120000\n0 key F1\n"
        "0 wait-text Plan route 60000\n0 key RETURN\n"
        "0 wait-text Enter an address 60000\n"
        "0 key DOWN\n0 key DOWN\n0 key DOWN\n0 key DOWN\n0 key DOWN\n0 key DOWN\n"
        "0 wait-text Contact 10000\n0 key RETURN\n"
        "0 wait-text Results 60000\n0 wait-text " +
        house.street + " 10000\n500 shot found\n0 quit\n";
    ASSERT_TRUE(run.runProgram(script, kRunLimitMs)) << run.folderText("kelvornav.log");
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");

    const std::string query = "city=\"" + house.city + "\" street=\"" + house.street +
                              "\" number=\"\" second=\"\" postcode=\"" + house.postcode + "\"";
    const std::vector<std::string> requests = PlatformRun::linesOf(run.folderText("navserver.log"));
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const std::string& line) {
        return line.rfind("type=2 ", 0) == 0 && line.find(query) != std::string::npos;
    })) << run.folderText("navserver.log");

    const std::vector<PlatformRun::Drawn> drawn =
        PlatformRun::drawnTexts(run.deviceText("log/texts"));
    const size_t results = PlatformRun::findText(drawn, "Results");
    ASSERT_LT(results, drawn.size());
    // The found place is the results row: its street and, wrapped below, its city.
    EXPECT_LT(PlatformRun::findText(drawn, house.street + ",", results), drawn.size());

    const std::vector<std::string> log = PlatformRun::linesOf(run.deviceText("log.txt"));
    EXPECT_EQ(countOf(log, "pocket outlook: logon"), 1u) << run.deviceText("log.txt");
    EXPECT_EQ(countOf(log, "pocket outlook: logoff"), 1u) << run.deviceText("log.txt");
    EXPECT_EQ(countOf(log, "chooser: pick 17"), 1u) << run.deviceText("log.txt");
}

}  // namespace
}  // namespace kelvor
