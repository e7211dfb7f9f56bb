// An address typed through the platform layer: the real program, headless, its keys from an
// input script as a keyboard gives them, into the native text boxes of the address entry
// screen, then the search against navserver as a process. What the user saw is read from the
// stand-in's recordings, what was asked from the server's log.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/winapi/png/PngFile.h"
#include "tests/apps/BuiltPrograms.h"
#include "tests/support/PlatformRun.h"

namespace kelvor {
namespace {

constexpr int kProgramLimitMs = 240000;
constexpr uint32_t kWorldSeed = 7;

TEST(TextEntryEndToEnd, AnAddressTypedIntoTheFieldsIsSearched) {
    PlatformRun run(builtPrograms());
    std::string setup;
    ASSERT_TRUE(run.setUpPhone(kWorldSeed, setup)) << setup;
    const std::vector<PlatformRun::Address> one = run.addresses(1, kWorldSeed);
    ASSERT_EQ(one.size(), 1u);
    const PlatformRun::Address& address = one[0];

    // The first start to the menu, its first row, the destination menu's address row; then
    // city, street (past the cross street and postal code) and house number, and the search.
    const std::string script =
        std::string(PlatformRun::kFirstStart) + PlatformRun::kToMenu +
        PlatformRun::kToDestinationMenu +
        "0 key RETURN\n"
        "0 wait-text Street 60000\n"
        "500 shot empty\n"
        "0 type " + address.city + "\n"
        "0 wait-text " + address.city + " 10000\n"
        // Keys go to the field that holds the focus when they are delivered: each move waits
        // for the screen to be drawn again with the next field focused.
        "0 key DOWN\n"
        "0 wait-text Postal code 10000\n"
        "0 type " + address.street + "\n"
        "0 wait-text " + address.street + " 10000\n"
        "1000 shot typed\n"
        "0 key DOWN\n"
        "0 wait-text House num 10000\n"
        "0 key DOWN\n"
        "0 wait-text Search 10000\n"
        "0 key DOWN\n"
        "0 wait-text Search 10000\n"
        "0 type " + address.number + "\n"
        "0 key DOWN\n0 key RETURN\n"
        "0 wait-text Results 60000\n"
        "0 quit\n";
    ASSERT_TRUE(run.runProgram(script, kProgramLimitMs)) << "kelvornav did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    EXPECT_EQ(run.deviceText("log.txt").find("input script:"), std::string::npos)
        << run.deviceText("log.txt");

    // The server searched what was typed and found it.
    const std::string search = run.lastRequest(2);
    EXPECT_NE(search.find("answers=4,"), std::string::npos) << search;
    EXPECT_NE(search.find("city=\"" + address.city + "\""), std::string::npos) << search;
    EXPECT_NE(search.find("street=\"" + address.street + "\""), std::string::npos) << search;

    // The field showed the street on the window while the entry screen was up; the results
    // screen names it.
    const std::vector<PlatformRun::Drawn> drawn =
        PlatformRun::drawnTexts(run.deviceText("log/texts"));
    const size_t entry = PlatformRun::findText(drawn, "Enter address");
    const size_t results = PlatformRun::findText(drawn, "Results", entry);
    ASSERT_LT(results, drawn.size());
    bool inField = false;
    for (size_t i = entry; i < results; ++i) {
        inField |= drawn[i].text == address.street && drawn[i].surface.rfind("window:", 0) == 0;
    }
    EXPECT_TRUE(inField) << "the typed street was not drawn in its field";
    EXPECT_LT(PlatformRun::findText(drawn, address.street, results), drawn.size());

    // The shot after the typing differs from the empty screen's in the fields' rows, below the
    // title and notice.
    std::vector<uint16_t> empty;
    std::vector<uint16_t> typed;
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(readPng((run.folder() / "shots" / "empty.png").string(), empty, width, height));
    ASSERT_TRUE(readPng((run.folder() / "shots" / "typed.png").string(), typed, width, height));
    ASSERT_EQ(empty.size(), typed.size());
    int changed = 0;
    for (size_t i = static_cast<size_t>(width) * 80; i < empty.size() * 85 / 100; ++i) {
        changed += empty[i] != typed[i] ? 1 : 0;
    }
    EXPECT_GT(changed, 200);
    if (::testing::Test::HasFailure()) run.keep();
}

}  // namespace
}  // namespace kelvor
