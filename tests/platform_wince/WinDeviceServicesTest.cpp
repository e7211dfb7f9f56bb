// The device services of the phone layer on a running window application: names from the
// maker's information and the registry, memory and language from the device's system file,
// the input-panel button, the display's dots per inch and the configured GPS reader.
#include "platform/wince/WinDeviceServices.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/DeviceState.h"
#include "position/GpsReader.h"
#include "tests/platform_wince/AppFixture.h"

namespace kelvor {
namespace {

class WinDeviceServicesTest : public AppFixture {
protected:
    DeviceServices& device() { return *app_->deviceServices(); }
    void put(const std::string& name, const std::string& text) {
        ASSERT_TRUE(device_.write(name, text));
    }
};

TEST_F(WinDeviceServicesTest, PlatformNameAddsTheMakersInformation) {
    EXPECT_TRUE(device().GetSystemParameter().equals(""));
    EXPECT_TRUE(device().GetPlatformName().equals("PocketPC"));
    put("system.txt", "oem Maker Phone 2\n");
    EXPECT_TRUE(device().GetSystemParameter().equals("Maker Phone 2"));
    EXPECT_TRUE(device().GetPlatformName().equals("PocketPC_Maker Phone 2"));
    // A text longer than the 128 characters the query is given is not taken.
    put("system.txt", "oem " + std::string(200, 'x') + "\n");
    EXPECT_TRUE(device().GetPlatformName().equals("PocketPC"));
}

TEST_F(WinDeviceServicesTest, DeviceNameComesFromTheRegistry) {
    struct Case {
        const char* registry;
        const char* name;
    };
    const Case cases[] = {
        {"", "PocketPC"},
        {"[HKEY_LOCAL_MACHINE\\Ident]\n", "PocketPC"},
        {"[HKEY_LOCAL_MACHINE\\Ident]\n\"Name\"=\"\"\n", "PocketPC"},
        {"[HKEY_LOCAL_MACHINE\\Ident]\n\"Name\"=dword:00000001\n", "PocketPC"},
        {"[HKEY_LOCAL_MACHINE\\Ident]\n\"Name\"=\"Anna's phone\"\n", "Anna's phone"},
    };
    for (const Case& c : cases) {
        put("registry.txt", c.registry);
        EXPECT_TRUE(device().ReadDeviceName().equals(c.name)) << c.registry;
    }
}

TEST_F(WinDeviceServicesTest, MemoryAndLanguageComeFromTheSystemFile) {
    EXPECT_EQ(device().GetTotalMemory(), 64u * 1024 * 1024);
    EXPECT_EQ(device().GetFreeMemory(), 32u * 1024 * 1024);
    EXPECT_EQ(device().GetDeviceLanguageIndex(), 2);  // English without the file
    put("system.txt", "memory 100000 2500\nlanguage 0x0407\n");
    EXPECT_EQ(device().GetTotalMemory(), 100000u);
    EXPECT_EQ(device().GetFreeMemory(), 2500u);
    EXPECT_EQ(device().GetDeviceLanguageIndex(), 5);  // German, whatever its region
    put("system.txt", "language 0x0411\n");
    EXPECT_EQ(device().GetDeviceLanguageIndex(), -1);
}

TEST(WinDeviceServicesLanguageTest, PrimaryLanguagesMapToTheTable) {
    const std::pair<uint16_t, int32_t> cases[] = {{7, 5},  {9, 2},  {10, 7}, {11, 8}, {12, 4},
                                                  {13, 3}, {16, 9}, {19, 6}, {0, -1}, {8, -1}};
    for (const auto& [language, index] : cases) {
        EXPECT_EQ(WinDeviceServices::languageIndexOf(language), index) << language;
    }
}

TEST_F(WinDeviceServicesTest, SipButtonHidesWithTheTaskBarOnFullScreens) {
    const std::pair<int32_t, long> cases[] = {{-3, 0}, {100, 0}, {400, 0}, {401, 0},
                                              {0, 1},  {-1, 1},  {101, 1}, {402, 1}};
    for (const auto& [screenId, shown] : cases) {
        device().ShowSipButton(screenId);
        const DeviceState::Values shell = DeviceState::read("shell.txt");
        ASSERT_EQ(shell.count("taskbar"), 1u);
        ASSERT_EQ(shell.count("sipbutton"), 1u);
        EXPECT_EQ(shell.at("taskbar"), std::vector<long>{shown}) << screenId;
        EXPECT_EQ(shell.at("sipbutton"), std::vector<long>{shown}) << screenId;
    }
}

TEST_F(WinDeviceServicesTest, DisplayDpiIsTheWindowsPixelsPerInch) {
    EXPECT_EQ(device().GetDisplayDpi(), 96);
}

TEST_F(WinDeviceServicesTest, FixedFiguresOfThePhone) {
    const std::vector<DeviceEntry> format = device().GetSoundFormat();
    const std::pair<uint8_t, const char*> expected[] = {
        {1, "MP3"}, {4, "32"}, {2, "5"}, {7, "0.9"}, {10, "22050.0"}};
    ASSERT_EQ(format.size(), std::size(expected));
    for (size_t i = 0; i < format.size(); ++i) {
        EXPECT_EQ(format[i].kind, expected[i].first);
        EXPECT_TRUE(format[i].text.equals(expected[i].second)) << i;
    }
    EXPECT_EQ(device().GetDeviceCode(), 34);
    EXPECT_TRUE(device().HasInputPanel());
    EXPECT_TRUE(device().GetSkinName().equals("touch_480x640"));
    int32_t perByte = 0;
    int32_t fixed = 0;
    EXPECT_EQ(device().GetClipTiming(perByte, fixed), 250);
    EXPECT_EQ(fixed, 28000);
}

TEST_F(WinDeviceServicesTest, GpsReaderWithoutStoredSettingIsSerialOnCom2) {
    const std::unique_ptr<PositionSource> reader = device().CreateGpsReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sourceKind(), 2);
    String port;
    uint32_t baud = 0;
    static_cast<GpsReader&>(*reader).detectPort(port, baud);
    EXPECT_TRUE(port.equals("COM2:"));
}

TEST_F(WinDeviceServicesTest, OpenUrlAndExitHandsTheAddressToTheShellThenEnds) {
    device().OpenUrlAndExit(String("http://example.org/a"));
    EXPECT_NE(DeviceFolder::readFile("log.txt").find("http://example.org/a"), std::string::npos);
    EXPECT_NE(core_->callText().find("exitApplication(0)"), std::string::npos) << core_->callText();
}

}  // namespace
}  // namespace kelvor
