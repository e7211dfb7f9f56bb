// The main road through the platform layer, as the phone build runs it: the real kelvornav
// program, headless, on a device folder that devicesetup prepared, against navserver started as
// a process with the build's packs and a log file, fed by the road's input script with the
// stand-in's recording switches on. What the user saw and heard is read from the recordings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/winapi/png/PngFile.h"
#include "tests/support/PlatformRun.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;

// Guard time only: the program ends by itself long before.
constexpr int kProgramLimitMs = 240000;
constexpr uint32_t kWorldSeed = 7;

class DemoEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(run.ready()); }
    void TearDown() override {
        if (::testing::Test::HasFailure()) run.keep();
    }

    // The road's template with the two addresses filled in, and nothing else changed.
    static std::string script(const std::vector<PlatformRun::Address>& two) {
        std::string text =
            PlatformRun::readText(fs::path(KELVOR_SOURCE_DIR) / "scripts/main-road.script.in");
        const std::pair<std::string, std::string> fills[] = {
            {"@CITY1@", two[0].city}, {"@STREET1@", two[0].street}, {"@NUMBER1@", two[0].number},
            {"@CITY2@", two[1].city}, {"@STREET2@", two[1].street}, {"@NUMBER2@", two[1].number}};
        for (const auto& [mark, value] : fills) {
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
                text.replace(at, mark.size(), value);
                at += value.size();
            }
        }
        return text;
    }

    PlatformRun run{{KELVOR_KELVORNAV, KELVOR_NAVSERVER, KELVOR_DEVICESETUP, KELVOR_MEDIA_PLAYER,
                     KELVOR_RUNTIME_ROOT}};
};

TEST_F(DemoEndToEnd, TheRoadThroughThePlatformLayer) {
    const int port = run.startServer(kWorldSeed);
    ASSERT_GT(port, 0) << run.folderText("navserver.out");
    const std::vector<PlatformRun::Address> two = run.addresses(2, kWorldSeed);
    ASSERT_EQ(two.size(), 2u);
    std::string setup;
    ASSERT_TRUE(run.setUpDevice(port, setup)) << setup;

    ASSERT_TRUE(run.runProgram(script(two), kProgramLimitMs)) << "kelvornav did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    // The script ran every line: a failed one is reported in the device's log.
    EXPECT_EQ(run.deviceText("log.txt").find("input script:"), std::string::npos)
        << run.deviceText("log.txt");

    // The screens passed: each shot a 240 x 320 picture that is not blank.
    for (const char* shot : {"01-3", "01-4", "01-100", "07-4"}) {
        std::vector<uint16_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(readPng((run.folder() / "shots" / (std::string(shot) + ".png")).string(), pixels,
                            width, height))
            << shot;
        EXPECT_EQ(width, 240) << shot;
        EXPECT_EQ(height, 320) << shot;
        EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(),
                                [&](uint16_t p) { return p != pixels.front(); }))
            << shot << " is blank";
        if (std::string(shot) == "01-3") {
            // The start screen shows the pack's picture: a blue disc on the white screen.
            const auto blue = std::count_if(pixels.begin(), pixels.end(), [](uint16_t p) {
                return (p >> 11) < 8 && (p & 0x1F) > 20;
            });
            EXPECT_GT(blue, 5000) << "the start screen shows no picture";
        }
    }
    // The texts the user read: the choice after the session, the menu, the exit question.
    const std::string drawn = run.deviceText("log/texts");
    for (const char* text : {"A new version is", "Plan route", "Do you want to"}) {
        EXPECT_NE(drawn.find(text), std::string::npos) << text;
    }

    // The server was asked, in order: the fresh phone's language-pack check, the session, then
    // the session's synchronisations; no answer was an error.
    std::vector<std::string> types;
    for (const std::string& line : PlatformRun::linesOf(run.folderText("navserver.log"))) {
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
        types.push_back(line.substr(0, line.find(' ')));
    }
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], "type=11");
    EXPECT_EQ(types[1], "type=8");
    for (size_t i = 2; i < types.size(); ++i) {
        EXPECT_EQ(types[i], "type=11") << i;
    }
}

}  // namespace
}  // namespace kelvor
