// The device services of the phone layer on a running window application: names from the
// maker's information and the registry, memory and language from the device's system file,
// the input-panel button, the display's dots per inch, the configured GPS reader, the
// identity from the phone file, calls placed and the backlight keep-alive.
#include "platform/wince/WinDeviceServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "core/Settings.h"
#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/DeviceState.h"
#include "position/GpsReader.h"
#include "tests/platform_wince/AppFixture.h"

namespace kelvor {
namespace {

class WinDeviceServicesTest : public AppFixture {
protected:
    // The services are looked up again on each call and dereferenced without a check, so a test
    // may use this only while app_ holds a running application.
    DeviceServices& device() { return *app_->deviceServices(); }
    // A failed ASSERT in a helper returns only from the helper: the failure is recorded, but the
    // calling test goes on with the old file.
    void put(const std::string& name, const std::string& text) {
        ASSERT_TRUE(device_.write(name, text));
    }
    // How many lines of the device file start with prefix.
    static int countLines(const std::string& name, const std::string& prefix) {
        // The file is read in one go, so lines that another thread adds meanwhile are not part of
        // this count.
        std::istringstream lines(DeviceFolder::readFile(name));
        int count = 0;
        for (std::string line; std::getline(lines, line);) {
            // rfind with position 0 can match only at the start of the line, so a prefix that
            // turns up in the middle of a line does not count.
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    }
    // Waits (boundedly) for something another thread does.
    static bool eventually(const std::function<bool()>& done) {
        // The steady clock is not moved by changes to the wall clock, so the limit stays ten
        // seconds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            // The condition is asked before the deadline is looked at, so a condition that already
            // holds returns at once without sleeping. It may be asked many times and has to allow
            // for that.
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

// Writes the entries in their order as "kind=text " with a space after the last one too, so
// expected texts must end in a space. One entry of kind 5 with the text 0123 gives "5=0123 ".
std::string entriesText(const std::vector<DeviceEntry>& entries) {
    std::string text;
    for (const DeviceEntry& entry : entries) {
        // The converted text is owned here and must live until it has been appended on the next
        // line. A null result is written as "(null)".
        const std::unique_ptr<char[]> value = entry.text.toMultiByte();
        text += std::to_string(entry.kind) + "=" + (value ? value.get() : "(null)") + " ";
    }
    return text;
}

// Null text becomes "(null)", which keeps it apart from an empty one. The settings tests rely on
// this to see that nothing was stored.
std::string textOf(const String& text) {
    const std::unique_ptr<char[]> value = text.toMultiByte();
    return value ? value.get() : "(null)";
}

TEST_F(WinDeviceServicesTest, IdentityComesFromThePhoneAndGoesToTheSettings) {
    struct Case {
        std::string phone;
        std::string entries;
        std::string imei;  // in the settings afterwards
        std::string imsi;
    };
    // These texts feed the phone file, and the ones below are the entries expected from it. The
    // own number is told twice, as kinds 5 and 12, the IMEI as 7 and the IMSI as 9 or 10.
    const std::string ids = "imei 490154203237518\nimsi 234150123456789\n";
    const std::string all = "number +447700900123\n" + ids;
    const std::string own = "5=+447700900123 12=+447700900123 ";
    const std::string both = "7=490154203237518 9=234150123456789 ";
    // With registration 1, 0x40 or 0x80 the IMSI moves from kind 9 to kind 10, and those cases
    // also expect no IMSI in the settings. With 0, 0x20, an unreadable state or no state at all it
    // stays kind 9 and is stored.
    const std::string unregistered = "7=490154203237518 10=234150123456789 ";
    const Case cases[] = {
        {"", "", "(null)", "(null)"},
        {all, (own + both), "490154203237518", "234150123456789"},
        {ids, both, "490154203237518", "234150123456789"},
        // The own number is the cellular line's, whichever device that is.
        {("line Modem\nline Cellular Line\n" + all), (own + both), "490154203237518",
         "234150123456789"},
        {("line Modem\n" + all), "", "(null)", "(null)"},
        // The registration state decides whether the IMSI is a registered subscriber's.
        {(all + "registration 0\n"), (own + both), "490154203237518", "234150123456789"},
        {(all + "registration 1\n"), (own + unregistered), "490154203237518", "(null)"},
        {(all + "registration 0x40\n"), (own + unregistered), "490154203237518", "(null)"},
        {(all + "registration 0x80\n"), (own + unregistered), "490154203237518", "(null)"},
        {(all + "registration 0x20\n"), (own + both), "490154203237518", "234150123456789"},
        {(all + "registration unreadable\n"), (own + both), "490154203237518", "234150123456789"},
        // A text said to lie past the record's end is not read.
        {(all + "corrupt serial\n"), (own + "9=234150123456789 "), "(null)", "234150123456789"},
        {(all + "corrupt subscriber\n"), (own + "7=490154203237518 "), "490154203237518", "(null)"},
    };
    for (const Case& c : cases) {
        put("phone.txt", c.phone);
        // The log is emptied so that the counts below belong to this case alone.
        put("log.txt", "");
        // The settings live on from case to case. Without this reset an IMEI or IMSI stored by an
        // earlier case would still be there where "(null)" is expected.
        core_->settings().setImei(String());
        core_->settings().setImsi(String());
        // This query is what stores the identity, so it has to come before the settings are read.
        EXPECT_EQ(entriesText(device().GetIdentityEntries()), c.entries) << c.phone;
        EXPECT_EQ(textOf(core_->settings().imei()), c.imei) << c.phone;
        EXPECT_EQ(textOf(core_->settings().imsi()), c.imsi) << c.phone;
        // Every session and line opened was closed again.
        EXPECT_EQ(countLines("log.txt", "tapi: initialize"),
                  countLines("log.txt", "tapi: shutdown"));
        EXPECT_EQ(countLines("log.txt", "tapi: open"), countLines("log.txt", "tapi: close"));
        // Rules out that the counts above agree only because the log is empty, as 0 equals 0.
        EXPECT_GT(countLines("log.txt", "tapi: initialize"), 0);
    }
}

// The core's settings ask the phone for its identity while they are being made (the language
// of the network): the identity is told, but there are no settings yet to keep it in.
class WinDeviceServicesSetUpTest : public AppFixture {
protected:
    // The phone file and the hook must be in place before AppFixture::SetUp, because the core is
    // initialised in there and calls the hook.
    void SetUp() override {
        ASSERT_TRUE(device_.write("phone.txt", "imei 490154203237518\n"));
        TestCore::onInit = [this](TestCore& core) {
            // The hook only takes down what it sees, as plain text. The test body compares it once
            // set-up is over.
            entriesDuringInit_ =
                entriesText(WinApplication::current()->deviceServices()->GetIdentityEntries());
            imeiDuringInit_ = textOf(core.settings().imei());
        };
        AppFixture::SetUp();
        // The hook is static and captures this fixture, so leaving it set would let a later test's
        // core call into a destroyed object.
        TestCore::onInit = nullptr;
    }
    std::string entriesDuringInit_;
    std::string imeiDuringInit_;
};

// The entries are the same both times, but only the query made after set-up stores the IMEI. An
// early query is therefore not made up for by itself: somebody has to ask again.
TEST_F(WinDeviceServicesSetUpTest, AnIdentityTakenWhileTheCoreIsSetUpGoesToItsSettingsOnlyAfter) {
    EXPECT_EQ(entriesDuringInit_, "7=490154203237518 ");
    EXPECT_EQ(imeiDuringInit_, "(null)");
    EXPECT_EQ(entriesText(app_->deviceServices()->GetIdentityEntries()), "7=490154203237518 ");
    EXPECT_EQ(textOf(core_->settings().imei()), "490154203237518");
}

TEST_F(WinDeviceServicesTest, WithoutTheExtendedTelephonyOnlyTheOwnNumberIsKnown) {
    // The file holds IMEI, IMSI and a registration state, so their absence from the entries below
    // comes from the missing module and not from missing data.
    put("phone.txt", "number 0123\nimei 1\nimsi 2\nregistration 1\n");
    put("modules.txt", "missing cellcore.dll\n");
    EXPECT_EQ(entriesText(device().GetIdentityEntries()), "5=0123 12=0123 ");
    // Lines opened for the own number must be closed on this path as well.
    EXPECT_EQ(countLines("log.txt", "tapi: open"), countLines("log.txt", "tapi: close"));
    // Nor is a call placed.
    EXPECT_FALSE(device().QueryCellularName(String("0123")));
    EXPECT_EQ(DeviceFolder::readFile("log/calls"), "");
}

TEST_F(WinDeviceServicesTest, CallsArePlacedThroughThePhone) {
    // Despite its name the method places a call: the number lands in the call log.
    EXPECT_TRUE(device().QueryCellularName(String("+447700900123")));
    EXPECT_FALSE(device().QueryCellularName(String("")));
    // Read after both calls, so the single line also shows that the refused empty number left no
    // trace.
    EXPECT_EQ(DeviceFolder::readFile("log/calls"), "+447700900123\n");
}

TEST_F(WinDeviceServicesTest, BacklightKeepsOneThreadAliveUntilTurnedOff) {
    device().setBacklightOn(false);  // off when off: nothing
    EXPECT_EQ(DeviceFolder::readFile("log/power"), "");
    // Keyboard input goes to the window with the focus, so the window needs it before the
    // keep-alive key is sent.
    SetFocus(window_);
    device().setBacklightOn(true);
    // Turning the light on a second time must not take a second power requirement, which the count
    // of 1 below checks.
    device().setBacklightOn(true);
    EXPECT_EQ(countLines("log/power", "require BKL1: D0"), 1);
    // The timer is reset from the keep-alive thread, at a moment this test does not control, hence
    // the wait.
    EXPECT_TRUE(eventually([] { return countLines("log/power", "idle timer reset") > 0; }));
    // The key that keeps the device awake reaches the window.
    bool keySeen = false;
    EXPECT_TRUE(eventually([&keySeen] {
        MSG message;
        // The filter takes only key-down messages and leaves others in the queue. The loop empties
        // the queue of them on each poll, and keySeen keeps a hit from an earlier poll.
        while (PeekMessageW(&message, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
            keySeen = keySeen || message.wParam == BacklightKeepAlive::kKeepAliveKey;
        }
        return keySeen;
    }));
    device().setBacklightOn(false);
    // The release must be the last line of the log. A timer reset after it would mean that the
    // thread was still at work when the backlight had been turned off.
    const std::string after = DeviceFolder::readFile("log/power");
    EXPECT_EQ(countLines("log/power", "release BKL1:"), 1);
    EXPECT_EQ(after.substr(after.size() - std::string("release BKL1:\n").size()),
              "release BKL1:\n");
    // Turning off what is already off must add nothing, neither a second release nor anything
    // else.
    device().setBacklightOn(false);
    EXPECT_EQ(DeviceFolder::readFile("log/power"), after);
}

TEST_F(WinDeviceServicesTest, PlatformNameAddsTheMakersInformation) {
    EXPECT_TRUE(device().GetSystemParameter().equals(""));
    EXPECT_TRUE(device().GetPlatformName().equals("PocketPC"));
    // The maker's text is joined to the fixed name with an underscore. While it is empty, as
    // above, the underscore is left out too.
    put("system.txt", "oem Maker Phone 2\n");
    EXPECT_TRUE(device().GetSystemParameter().equals("Maker Phone 2"));
    EXPECT_TRUE(device().GetPlatformName().equals("PocketPC_Maker Phone 2"));
    // A text longer than the 128 characters the query is given is not taken.
    put("system.txt", "oem " + std::string(200, 'x') + "\n");
    // The 200 characters do not fit, and the name falls back to the bare one instead of carrying a
    // cut text.
    EXPECT_TRUE(device().GetPlatformName().equals("PocketPC"));
}

TEST_F(WinDeviceServicesTest, DeviceNameComesFromTheRegistry) {
    struct Case {
        const char* registry;
        const char* name;
    };
    // The fallback name stands for a missing key, a missing value, an empty value and a value that
    // is a number instead of a string.
    const Case cases[] = {
        {"", "PocketPC"},
        {"[HKEY_LOCAL_MACHINE\\Ident]\n", "PocketPC"},
        {"[HKEY_LOCAL_MACHINE\\Ident]\n\"Name\"=\"\"\n", "PocketPC"},
        {"[HKEY_LOCAL_MACHINE\\Ident]\n\"Name\"=dword:00000001\n", "PocketPC"},
        {"[HKEY_LOCAL_MACHINE\\Ident]\n\"Name\"=\"Anna's phone\"\n", "Anna's phone"},
    };
    for (const Case& c : cases) {
        // The application keeps running between the cases, so the registry file must be read
        // afresh for each query.
        put("registry.txt", c.registry);
        EXPECT_TRUE(device().ReadDeviceName().equals(c.name)) << c.registry;
    }
}

TEST_F(WinDeviceServicesTest, MemoryAndLanguageComeFromTheSystemFile) {
    EXPECT_EQ(device().GetTotalMemory(), 64u * 1024 * 1024);
    EXPECT_EQ(device().GetFreeMemory(), 32u * 1024 * 1024);
    EXPECT_EQ(device().GetDeviceLanguageIndex(), 2);  // English without the file
    // Total comes first, then free, both in bytes. Without the file the values above are 67108864
    // and 33554432.
    put("system.txt", "memory 100000 2500\nlanguage 0x0407\n");
    EXPECT_EQ(device().GetTotalMemory(), 100000u);
    EXPECT_EQ(device().GetFreeMemory(), 2500u);
    // Only the low ten bits name the language: 0x0407 & 0x3ff is 7, which maps to index 5.
    EXPECT_EQ(device().GetDeviceLanguageIndex(), 5);  // German, whatever its region
    put("system.txt", "language 0x0411\n");
    // 0x0411 & 0x3ff is 17, a language without an index, so the result is -1 and not the English
    // default.
    EXPECT_EQ(device().GetDeviceLanguageIndex(), -1);
}

TEST(WinDeviceServicesLanguageTest, PrimaryLanguagesMapToTheTable) {
    // The keys are Windows primary language identifiers in decimal, so 16 is 0x10, Italian. 0 and
    // 8 have no index and give -1.
    const std::pair<uint16_t, int32_t> cases[] = {{7, 5},  {9, 2},  {10, 7}, {11, 8}, {12, 4},
                                                  {13, 3}, {16, 9}, {19, 6}, {0, -1}, {8, -1}};
    for (const auto& [language, index] : cases) {
        EXPECT_EQ(WinDeviceServices::languageIndexOf(language), index) << language;
    }
}

TEST_F(WinDeviceServicesTest, SipButtonHidesWithTheTaskBarOnFullScreens) {
    // The screens that hide the bar are single ids and not a range: 100, 400 and 401 hide it,
    // while 101 between them and 402 after them show it.
    const std::pair<int32_t, long> cases[] = {{-3, 0}, {100, 0}, {400, 0}, {401, 0},
                                              {0, 1},  {-1, 1},  {101, 1}, {402, 1}};
    for (const auto& [screenId, shown] : cases) {
        device().ShowSipButton(screenId);
        const DeviceState::Values shell = DeviceState::read("shell.txt");
        // at() throws for a missing key, so the presence of both entries is asserted first.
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
    // The loop indexes expected by the size of format, so the sizes have to agree before it runs.
    // The order of the entries is checked as well, and it does not follow the kinds.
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
    // The cast is unchecked: it holds only as long as the reader made without a stored setting is
    // a GpsReader.
    static_cast<GpsReader&>(*reader).detectPort(port, baud);
    EXPECT_TRUE(port.equals("COM2:"));
}

TEST_F(WinDeviceServicesTest, OpenUrlAndExitHandsTheAddressToTheShellThenEnds) {
    device().OpenUrlAndExit(String("http://example.org/a"));
    EXPECT_NE(DeviceFolder::readFile("log.txt").find("http://example.org/a"), std::string::npos);
    // The test's core writes the exit down instead of ending the process, which is why the test
    // can still read it here.
    EXPECT_NE(core_->callText().find("exitApplication(0)"), std::string::npos) << core_->callText();
}

}  // namespace
}  // namespace kelvor
