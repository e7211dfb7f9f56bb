// The platform services of the phone layer on a running window application: image names by
// screen size, the input panel and its docking, paths, the shell and the texts it answers.
#include "platform/wince/WinSysServices.h"

#include <sipapi.h>

#include "foundation/String.h"
#include "platform/Image.h"
#include "platform/winapi/png/PngFile.h"
#include "platform/winapi/src/DeviceState.h"
#include "tests/platform_wince/AppFixture.h"
#include "tests/support/RecordingLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kelvor {
namespace {

class WinSysServicesTest : public AppFixture {
protected:
    WinSysServices& services() { return *app_->services(); }

    // A PNG of side x side pixels at the program root's name.
    void putImage(const std::string& name, int32_t side) {
        const std::string path = root_.path() + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const std::vector<uint16_t> pixels(static_cast<size_t>(side * side), 0x1234);
        ASSERT_TRUE(writePng(path, pixels, side, side, side));
    }

    // The side of the splash (kind 5) or background (kind 1) that loads; 0 when none does.
    int32_t loadedSide(int32_t kind) {
        const std::unique_ptr<Image> image = services().LoadSplashImage(kind);
        return image == nullptr ? 0 : image->getWidth();
    }

    DeviceState::Values panel() const { return DeviceState::read("sip.txt"); }
};

TEST_F(WinSysServicesTest, SplashAndBackgroundTryTheScreenSizeFirst) {
    EXPECT_EQ(loadedSide(5), 0);
    putImage("res/i/splash_screen.png", 3);
    EXPECT_EQ(loadedSide(5), 3);
    putImage("res/i/splash_screen_w.png", 4);  // only for a screen wider than high
    EXPECT_EQ(loadedSide(5), 3);
    putImage("res/i/splash_screen_240x320.png", 2);
    EXPECT_EQ(loadedSide(5), 2);

    putImage("res/i/background.png", 5);
    EXPECT_EQ(loadedSide(1), 5);
    putImage("res/i/background_240x320.png", 6);
    EXPECT_EQ(loadedSide(1), 6);
}

TEST_F(WinSysServicesTest, AWideScreenFallsBackToTheWideSplash) {
    TearDown();
    ASSERT_TRUE(device_.write("display.txt", "width 320\nheight 240\n"));
    SetUp();
    putImage("res/i/splash_screen.png", 3);
    putImage("res/i/splash_screen_w.png", 4);
    EXPECT_EQ(loadedSide(5), 4);
    putImage("res/i/splash_screen_320x240.png", 2);
    EXPECT_EQ(loadedSide(5), 2);
}

TEST_F(WinSysServicesTest, ARefusedImageSaysWhyInTheLog) {
    RecordingLog log;
    services().SetLogger(&log);
    const std::vector<uint8_t> cut = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0};
    EXPECT_EQ(services().CreateImageFromBytes(cut), nullptr);
    services().SetLogger(nullptr);
    EXPECT_EQ(log.text(), "WARN image refused: PNG data cut short\n");
}

TEST_F(WinSysServicesTest, ToggledTwiceThePanelIsAsBefore) {
    const long before = panel()["flags"].empty() ? 0 : panel()["flags"][0];
    services().ShowInputPanel(-1);
    EXPECT_EQ(panel()["flags"], std::vector<long>{SIPF_ON | SIPF_LOCKED});
    services().ShowInputPanel(-1);
    EXPECT_EQ(panel()["flags"], std::vector<long>{before});

    services().ShowInputPanel(2);
    services().ShowInputPanel(2);  // already on: stays on
    EXPECT_EQ(panel()["flags"], std::vector<long>{SIPF_ON | SIPF_LOCKED});
    services().ShowInputPanel(0);
    EXPECT_EQ(panel()["flags"], std::vector<long>{SIPF_OFF});
}

TEST_F(WinSysServicesTest, DockingLiftsThePanelAboveTheBarAndUndockingPutsItBack) {
    // The panel sits from row 214 to 294 of the 320-row screen; a 40-row bar reaches up to 280.
    core_->widgets.bar->barHeight = 40;
    services().SetInputPanelDocked(true);
    EXPECT_EQ(panel()["rect"], (std::vector<long>{0, 200, 240, 280}));
    services().SetInputPanelDocked(true);  // docked already: no further shift
    EXPECT_EQ(panel()["rect"], (std::vector<long>{0, 200, 240, 280}));
    services().SetInputPanelDocked(false);
    EXPECT_EQ(panel()["rect"], (std::vector<long>{0, 214, 240, 294}));
}

// Only a panel that is up answers where it begins; one put away, or never shown, covers no
// row of the screen.
TEST_F(WinSysServicesTest, OnlyAPanelThatIsUpTakesRoom) {
    EXPECT_EQ(services().GetInputPanelHeight(), -1);
    services().ShowInputPanel(2);
    ASSERT_EQ(panel()["flags"], std::vector<long>{SIPF_ON | SIPF_LOCKED});
    const std::vector<long> rect = panel()["rect"];
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_EQ(services().GetInputPanelHeight(), rect[1] - GetSystemMetrics(SM_CYCAPTION));
    services().ShowInputPanel(0);
    EXPECT_EQ(services().GetInputPanelHeight(), -1);
}

TEST_F(WinSysServicesTest, PathsAreBelowTheProgramFolder) {
    EXPECT_EQ(WinSysServices::resolvePath(u"data\\recent"),
              u"\\Program Files\\Kelvor Navigator\\data\\recent");
    std::filesystem::create_directories(root_.path() + "/data/deep");
    std::ofstream(root_.path() + "/data/deep/f") << "x";
    EXPECT_TRUE(services().DeleteFile(String("data/deep\\f")));
    EXPECT_FALSE(std::filesystem::exists(root_.path() + "/data/deep/f"));
}

TEST_F(WinSysServicesTest, AnswersOfTheShellAndTheClock) {
    String date("x");
    String time("y");
    services().GetDateTimeText(date, time);
    EXPECT_TRUE(date.equals("Not implemented"));
    EXPECT_TRUE(time.equals("Not implemented"));
    EXPECT_FALSE(services().HasConsole());
    EXPECT_TRUE(services().GetImageResourcePath().equals("res/i/"));
    EXPECT_TRUE(services().GetEmptyText().equals(""));

    EXPECT_TRUE(services().OpenUrl(String("http://example.invalid/a")));
    std::ifstream log(device_.path() + "/log.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("shell execute: open http://example.invalid/a\n"), std::string::npos);

    const int32_t seconds = services().GetLocalSecondsOfDay();
    EXPECT_GE(seconds, 0);
    EXPECT_LT(seconds, 86400);
}

TEST_F(WinSysServicesTest, TheBackBufferIsRemadeAtTheWindowsSize) {
    ASSERT_NE(services().GetBackBuffer(), nullptr);
    services().RecreateBackBuffer(10, 10);  // the arguments do not count
    ASSERT_NE(services().GetBackBuffer(), nullptr);
    EXPECT_EQ(services().GetBackBuffer()->getClipWidth(), 240);
    EXPECT_EQ(services().GetBackBuffer()->getClipHeight(), 320);
}

TEST_F(WinSysServicesTest, TheConnectionChoiceGoesToTheCore) {
    core_->calls.clear();
    services().RequestConnectionChoice();
    EXPECT_EQ(core_->callText(), "chooseConnection()\n");
}

}  // namespace
}  // namespace kelvor
