// The stand-in's shell, input panel, COM start, local time and module loader.
#include <aygshell.h>
#include <objbase.h>
#include <shellapi.h>
#include <sipapi.h>
#include <windows.h>

#include "platform/winapi/src/BuiltinModules.h"
#include "platform/winapi/src/DeviceState.h"
#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using kelvor::DeviceState;

TEST(ShellTest, FullScreenFlagsAreKeptPerElement) {
    kelvor::TempDeviceFolder device;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"ShellTestWindow";
    RegisterClassW(&windowClass);
    const HWND window =
        CreateWindowExW(0, u"ShellTestWindow", u"", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(SHFullScreen(window, SHFS_HIDESIPBUTTON | SHFS_SHOWTASKBAR));
    EXPECT_TRUE(SHFullScreen(window, SHFS_HIDETASKBAR));
    DeviceState::Values shell = DeviceState::read("shell.txt");
    EXPECT_EQ(shell["sipbutton"], std::vector<long>{0});
    EXPECT_EQ(shell["taskbar"], std::vector<long>{0});
    EXPECT_EQ(shell.count("starticon"), 0u);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(SHFullScreen(window, SHFS_HIDETASKBAR));
    EXPECT_TRUE(SHInitExtraControls());
}

TEST(ShellTest, ThePanelRecordReadsAndWrites) {
    kelvor::TempDeviceFolder device;
    SIPINFO info{};
    EXPECT_FALSE(SipGetInfo(&info));  // no size given
    info.cbSize = sizeof info;
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_EQ(info.fdwFlags, SIPF_OFF);
    EXPECT_EQ(info.rcSipRect.top, 214);
    EXPECT_EQ(info.rcSipRect.bottom, 294);
    EXPECT_EQ(info.rcVisibleDesktop.bottom, 320);
    EXPECT_TRUE(SipShowIM(SIPF_ON));
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_EQ(info.fdwFlags, SIPF_ON);
    EXPECT_EQ(info.rcVisibleDesktop.bottom, 214);
    info.fdwFlags = SIPF_ON | SIPF_LOCKED;
    info.rcSipRect.top -= 10;
    info.rcSipRect.bottom -= 10;
    EXPECT_TRUE(SipSetInfo(&info));
    EXPECT_EQ(DeviceState::read("sip.txt")["rect"], (std::vector<long>{0, 204, 240, 284}));
    EXPECT_FALSE(SipShowIM(7));
}

TEST(ShellTest, ShellExecuteStartsNothingAndLogs) {
    kelvor::TempDeviceFolder device;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.lpVerb = u"open";
    EXPECT_FALSE(ShellExecuteEx(&info));  // no file
    info.lpFile = u"http://example.invalid/";
    EXPECT_TRUE(ShellExecuteEx(&info));
    EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), 33);
    std::ifstream log(device.path() + "/log.txt");
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "shell execute: open http://example.invalid/");
}

TEST(ShellTest, ComIsCountedPerThread) {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    std::thread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
    int reserved = 0;
    EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);

    GUID first{};
    GUID second{};
    EXPECT_EQ(CoCreateGuid(&first), S_OK);
    EXPECT_EQ(CoCreateGuid(&second), S_OK);
    EXPECT_EQ(first.Data3 >> 12, 4);
    EXPECT_NE(std::memcmp(&first, &second, sizeof first), 0);
}

TEST(ShellTest, TimeZoneAndLocalTimeFollowTz) {
    const char* before = std::getenv("TZ");
    const std::string saved = before == nullptr ? "" : before;
    struct Case {
        const char* tz;
        LONG bias;
        DWORD id;
    };
    const Case cases[] = {{"UTC0", 0, TIME_ZONE_ID_UNKNOWN},
                          {"XST-5:30", -330, TIME_ZONE_ID_UNKNOWN},
                          {"EST5EDT,M3.2.0,M11.1.0", 300, TIME_ZONE_ID_INVALID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        setenv("TZ", c.tz, 1);
        tzset();
        TIME_ZONE_INFORMATION zone{};
        const DWORD id = GetTimeZoneInformation(&zone);
        EXPECT_EQ(zone.Bias, c.bias);
        if (c.id == TIME_ZONE_ID_INVALID) {
            // With summer time: which one is in force depends on the day.
            EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
            EXPECT_EQ(zone.DaylightBias, -60);
        } else {
            EXPECT_EQ(id, c.id);
        }
        SYSTEMTIME local{};
        GetLocalTime(&local);
        const time_t now = time(nullptr);
        tm expected{};
        localtime_r(&now, &expected);
        EXPECT_EQ(local.wYear, expected.tm_year + 1900);
        EXPECT_LE(local.wHour, 23);
    }
    if (before == nullptr) {
        unsetenv("TZ");
    } else {
        setenv("TZ", saved.c_str(), 1);
    }
    tzset();
}

INT_PTR WINAPI answerSeven() { return 7; }

TEST(ShellTest, ModulesLoadUnlessMarkedMissing) {
    kelvor::TempDeviceFolder device;
    kelvor::BuiltinModules::add(u"test.dll",
                                {{"Seven", 0, &answerSeven}, {nullptr, 12, &answerSeven}});
    const HMODULE module = LoadLibraryW(u"\\Windows\\TEST.DLL");
    ASSERT_NE(module, nullptr);
    const FARPROC byName = GetProcAddress(module, "Seven");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName(), 7);
    EXPECT_EQ(GetProcAddressW(module, u"Seven"), byName);
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(12)), byName);
    EXPECT_EQ(GetProcAddress(module, "Eight"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetProcAddress(module, "Seven"), nullptr);  // no longer loaded
    EXPECT_FALSE(FreeLibrary(module));

    EXPECT_NE(LoadLibraryW(u"aygshell.dll"), nullptr);
    EXPECT_EQ(LoadLibraryW(u"absent.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    ASSERT_TRUE(device.write("modules.txt", "missing Test.dll\n"));
    EXPECT_EQ(LoadLibraryW(u"test.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
