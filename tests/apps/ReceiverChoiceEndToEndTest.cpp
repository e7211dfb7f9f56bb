// Switching between the test drive and a GPS receiver as a user does: the real program, headless,
// its keys from an input script, on a phone that its installer left with the test drive on. The
// receiver is a Bluetooth GPS that the vendor library finds and gives a virtual port, which the
// device folder maps to a receiver's real capture. What the user saw is read from the stand-in's
// recordings.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/apps/BuiltPrograms.h"
#include "tests/support/PlatformRun.h"

namespace kelvor {
namespace {

constexpr int kProgramLimitMs = 240000;
constexpr uint32_t kWorldSeed = 7;
// The capture's position as the position screen writes its latitude.
const char kCaptureLatitude[] = "34 01'58";

// From the menu to the developer settings: Preferences (the menu's last row), and there the
// keys that open them.
const char kToPreferences[] =
    "1000 key DOWN\n300 key DOWN\n300 key DOWN\n300 key DOWN\n300 key DOWN\n"
    "300 key RETURN\n"
    "0 wait-text Settings 10000\n";
const char kPreferencesToDeveloperSettings[] =
    "0 key 7\n100 key 2\n100 key 5\n100 key 9\n"
    "0 wait-text Developer 10000\n";
// From the developer settings their menu's last command: the position screen.
const char kToPositionScreen[] =
    "0 key F1\n"
    "1000 key UP\n"
    "300 key RETURN\n"
    "0 wait-text Latitude 10000\n";

// The sentences of the capture (its comment lines left out), sent again and again: a receiver
// that keeps sending for longer than the runs last.
std::string longCapture() {
    std::ifstream file(KELVOR_TESTDATA_DIR "/nmea/bt-q818.log", std::ios::binary);
    std::string cycles;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line[0] != '#') cycles += line + "\n";
    }
    std::string capture;
    for (int i = 0; i < 60; ++i) capture += cycles;
    return capture;
}

bool writeDeviceFile(const PlatformRun& run, const std::string& name, const std::string& text) {
    std::ofstream out(run.device() / name, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

TEST(ReceiverChoiceEndToEnd, AChosenReceiverIsReadAtOnceAndTheTestDriveComesBackWhenChosen) {
    PlatformRun run(builtPrograms());
    std::string setup;
    ASSERT_TRUE(run.setUpPhone(kWorldSeed, setup)) << setup;
    const std::string capture = longCapture();
    ASSERT_GT(capture.size(), 1000u) << "no capture " KELVOR_TESTDATA_DIR "/nmea/bt-q818.log";
    ASSERT_TRUE(writeDeviceFile(run, "bluetooth.txt",
                                "device 00:0A:3A:58:F3:10 BT-Q818\n"
                                "vendorport 00:0A:3A:58:F3:10 COM9:\n"));
    ASSERT_TRUE(writeDeviceFile(run, "ports.txt", "port COM9: receiver.nmea\n"));
    ASSERT_TRUE(writeDeviceFile(run, "receiver.nmea", capture));

    // The installer's test drive is on. The developer settings' GPS source command, the
    // Bluetooth kind, the receiver the vendor library finds (below the search-again row); then
    // the position screen shows the capture's position without a restart.
    const std::string choose = std::string(PlatformRun::kFirstStart) + PlatformRun::kToMenu +
                               kToPreferences + kPreferencesToDeveloperSettings +
                               "0 key F1\n"
                               "1000 key DOWN\n300 key DOWN\n300 key DOWN\n300 key RETURN\n"
                               "0 wait-text Bluetooth GPS 10000\n"
                               "300 key RETURN\n"
                               "0 wait-text BT-Q818 20000\n"
                               "300 key DOWN\n300 key RETURN\n"
                               "0 wait-text Developer 10000\n" +
                               kToPositionScreen + "0 wait-text " + kCaptureLatitude +
                               " 20000\n"
                               "0 wait-text GPS position found 10000\n"
                               "500 shot 1-101-receiver\n"
                               "0 quit\n";
    ASSERT_TRUE(run.runProgram(choose, kProgramLimitMs)) << "kelvornav did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    EXPECT_EQ(run.deviceText("log.txt").find("input script:"), std::string::npos)
        << run.deviceText("log.txt");
    EXPECT_NE(run.deviceText("log.txt").find("vendor: select 000A3A58F310\n"), std::string::npos);

    // Started again (the packs unpacked, the session's choice offered again), the program reads
    // the receiver at once: the choice and the test drive's end were stored. The developer settings
    // show the test drive off; switched on (its row, the last, picked, then OK), the receiver is no
    // longer read: once its last fix is older than the position screen's 15 s, the screen searches,
    // though the receiver still sends.
    std::string back = std::string(PlatformRun::kToMenu) + kToPreferences +
                       kPreferencesToDeveloperSettings + kToPositionScreen + "0 wait-text " +
                       kCaptureLatitude +
                       " 20000\n"
                       "0 wait-text GPS position found 10000\n"
                       "0 key F2\n"
                       "0 wait-text Developer 10000\n";
    for (int i = 0; i < 10; ++i) back += "300 key DOWN\n";
    back +=
        "500 shot 2-110-off\n"
        "0 key RETURN\n"
        "0 wait-text ON 10000\n"
        "500 shot 2-110-on\n"
        "0 key F1\n"
        "1000 key DOWN\n300 key DOWN\n300 key DOWN\n300 key DOWN\n300 key RETURN\n"
        "0 wait-text Settings 10000\n" +
        std::string(kPreferencesToDeveloperSettings) + kToPositionScreen +
        "0 wait-text Searching for GPS 40000\n"
        "500 shot 2-101-test-drive\n"
        "0 quit\n";
    const uint64_t logged = run.deviceText("log/texts").size();
    ASSERT_TRUE(run.runProgram(back, kProgramLimitMs)) << "kelvornav did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    EXPECT_EQ(run.deviceText("log.txt").find("input script:"), std::string::npos)
        << run.deviceText("log.txt");
    const std::vector<PlatformRun::Drawn> drawn =
        PlatformRun::drawnTexts(run.deviceText("log/texts").substr(logged));
    const size_t row = PlatformRun::findText(drawn, "Test drive mode");
    const size_t off = PlatformRun::findText(drawn, "OFF", row);
    EXPECT_LT(off, PlatformRun::findText(drawn, "ON", row)) << "the test drive was not off";
    if (::testing::Test::HasFailure()) run.keep();
}

}  // namespace
}  // namespace kelvor
