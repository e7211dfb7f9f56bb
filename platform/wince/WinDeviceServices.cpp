/*
 * Answers questions about the phone by asking Windows, the registry, telephony and the radio layer
 * anew on each call, and falls back to a default, an empty text or a failure result when a source
 * gives nothing. Code that needs the core looks it up through the current application at the time
 * of the call, since device services can be used before the core is ready. The two GPS screens are
 * kept between calls and are bound to the core they were made for, so releaseGpsScreens has to run
 * before that core is deleted.
 */
#include "platform/wince/WinDeviceServices.h"

#include <aygshell.h>
#include <windows.h>

#include <array>
#include <string>

#include "core/Settings.h"
#include "core/api/NavigatorCore.h"
#include "platform/wince/CellularLine.h"
#include "platform/wince/RilCellInfo.h"
#include "platform/wince/WinApplication.h"
#include "platform/wince/WinSysServices.h"
#include "foundation/TextTable.h"
#include "position/GpsReader.h"
#include "position/screens/GpsDeviceListScreen.h"
#include "position/screens/GpsSourceScreen.h"

namespace kelvor {
namespace {

// Serves both as the prefix of the platform name and as the device name when the registry has
// none.
constexpr const char16_t* kPlatformName = u"PocketPC";
// The label of the GPS set-up command.
constexpr int32_t kGpsChoiceText = 407;

// A text of at most capacity units that may lack its end.
String boundedText(const char16_t* units, size_t capacity) {
    // The capacity is tested before the unit is read, so a buffer filled to its last unit is never
    // overrun. With capacity 128, "AB" followed by a zero gives length 2, and 128 units without a
    // zero give 128.
    size_t length = 0;
    while (length < capacity && units[length] != u'\0') {
        ++length;
    }
    return length == 0 ? String(u"") : String(units, 0, static_cast<int32_t>(length));
}

// Registration states that leave the subscriber without a usable network.
constexpr DWORD kNoSubscriberStates = LINEREGSTATUS_UNKNOWN | LINEREGSTATUS_DENIED |
                                      LINEREGSTATUS_UNREGISTERED | LINEREGSTATUS_DIGITAL |
                                      LINEREGSTATUS_ANALOG;

// A null String becomes an empty text. The result owns its units, so its c_str() ends in a zero
// and stays valid as long as the result lives.
std::u16string unitsOf(const String& text) {
    return text.isNull() ? std::u16string()
                         : std::u16string(text.chars(), static_cast<size_t>(text.length()));
}

// Null without an application or until the core's init has returned, so callers must test the
// result. It takes no lock itself; the caller has to hold the global lock.
Settings* coreSettings() {
    WinApplication* application = WinApplication::current();
    NavigatorCore* core = application == nullptr ? nullptr : application->initialisedCore();
    return core == nullptr ? nullptr : &core->settings();
}

// Windows expects dwLength to be filled in before the call.
MEMORYSTATUS memoryStatus() {
    MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    return status;
}

}  // namespace

// An OEM text "X" gives "PocketPC_X"; without one the name stands alone, with no underscore.
String WinDeviceServices::GetPlatformName() {
    const String oem = GetSystemParameter();
    if (oem.length() == 0) {
        return String(kPlatformName);
    }
    return String(String(String(kPlatformName), "_"), oem);
}

String WinDeviceServices::ReadDeviceName() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Ident", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return String(kPlatformName);
    }
    // One unit more than the value may hold, so that a name without its end still ends.
    std::array<char16_t, kDeviceNameBytes / 2 + 1> name{};
    // Goes in as the room in bytes and comes back as the bytes stored. A longer value makes the
    // query fail, which leads to the default name.
    DWORD type = 0;
    DWORD size = kDeviceNameBytes;
    const LONG status = RegQueryValueExW(key, u"Name", nullptr, &type,
                                         reinterpret_cast<LPBYTE>(name.data()), &size);
    RegCloseKey(key);
    // The key is already closed here, so each return below leaves no handle open. Another value
    // type is refused because its bytes need not be text.
    if (status != ERROR_SUCCESS || type != REG_SZ) {
        return String(kPlatformName);
    }
    // The size counts bytes: a five-letter name stored with its end gives 12, thus a capacity of 6
    // units, and the scan stops at 5.
    const String text = boundedText(name.data(), size / sizeof(char16_t));
    return text.length() == 0 ? String(kPlatformName) : text;
}

String WinDeviceServices::GetSystemParameter() {
    std::array<char16_t, kOemInfoChars> info{};
    if (!SystemParametersInfoW(SPI_GETOEMINFO, sizeof(info), info.data(), 0)) {
        return String(u"");
    }
    return boundedText(info.data(), info.size());
}

// A fixed list of numbered texts; nothing is asked of the device.
std::vector<DeviceEntry> WinDeviceServices::GetSoundFormat() {
    return {{1, String("MP3")},
            {4, String("32")},
            {2, String("5")},
            {7, String("0.9")},
            {10, String("22050.0")}};
}

std::unique_ptr<PositionSource> WinDeviceServices::CreateGpsReader() {
    // Before the core has its settings the empty setting stands for the default port.
    const Settings* settings = coreSettings();
    return GpsReader::createConfigured(
        services_, settings != nullptr ? settings->text(Settings::kTagGpsSetting) : String(u""));
}

// Only a reference is kept, so the services object must outlive this one.
WinDeviceServices::WinDeviceServices(WinSysServices& services) : services_(services) {}

WinDeviceServices::~WinDeviceServices() { releaseGpsScreens(); }

// The set-up screen goes before the source screen that created it. Calling this again does no
// harm, and a later request makes new screens.
void WinDeviceServices::releaseGpsScreens() {
    gpsSetup_.reset();
    gpsSource_.reset();
}

// Only the first call uses the core argument; later calls return the kept screen whatever core
// they pass.
GpsSourceScreen* WinDeviceServices::gpsSourceScreen(NavigatorCore& core) {
    if (gpsSource_ == nullptr) {
        gpsSource_ = std::make_unique<GpsSourceScreen>(core, GpsSourceScreen::kSerial);
        gpsSource_->init();
    }
    return gpsSource_.get();
}

String WinDeviceServices::GetGpsChoiceText() {
    WinApplication* application = WinApplication::current();
    NavigatorCore* core = application == nullptr ? nullptr : application->initialisedCore();
    // The null test must come first, because the right side dereferences the core. Asking for the
    // text also creates the source screen if there is none yet.
    if (core == nullptr || gpsSourceScreen(*core)->countSourceKinds() == 1) {
        return String(u"");
    }
    return core->textTable().getText(kGpsChoiceText);
}

void WinDeviceServices::OpenGpsSetup() {
    WinApplication* application = WinApplication::current();
    NavigatorCore* core = application == nullptr ? nullptr : application->initialisedCore();
    if (core == nullptr) {
        return;
    }
    GpsSourceScreen* source = gpsSourceScreen(*core);
    if (source->countSourceKinds() >= 2) {
        core->showScreen(source);
        return;
    }
    // Made and initialised once, then shown again on later calls. A null result is not remembered,
    // so the next call tries again.
    if (gpsSetup_ == nullptr) {
        gpsSetup_ = source->createSetupScreen();
        if (gpsSetup_ != nullptr) {
            gpsSetup_->init();
        }
    }
    core->showScreen(gpsSetup_.get());
}

uint32_t WinDeviceServices::GetTotalMemory() {
    return static_cast<uint32_t>(memoryStatus().dwTotalPhys);
}

uint32_t WinDeviceServices::GetFreeMemory() {
    return static_cast<uint32_t>(memoryStatus().dwAvailPhys);
}

void WinDeviceServices::OpenUrlAndExit(const String& url) {
    (void)services_.OpenUrl(url);
    // The program exits even if opening the address failed. It uses core(), not initialisedCore(),
    // so the exit also reaches a core whose init has not returned yet.
    WinApplication* application = WinApplication::current();
    if (NavigatorCore* core = application == nullptr ? nullptr : application->core()) {
        core->exitApplication(false);
    }
}

bool WinDeviceServices::hidesSipButton(int32_t screenId) {
    return screenId == -3 || screenId == 100 || screenId == 400 || screenId == 401;
}

void WinDeviceServices::ShowSipButton(int32_t screenId) {
    const bool hide = hidesSipButton(screenId);
    HWND button = FindWindowW(u"MS_SIPBUTTON", nullptr);
    WinApplication* application = WinApplication::current();
    if (application != nullptr) {
        (void)SHFullScreen(application->getWindow(), hide ? SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON
                                                          : SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON);
    }
    // Handled apart from the full-screen call, so the button follows the screen even without an
    // application; it is skipped when no such window is found.
    if (button != nullptr) {
        (void)ShowWindow(button, hide ? SW_HIDE : SW_SHOW);
    }
}

int32_t WinDeviceServices::GetDisplayDpi() {
    WinApplication* application = WinApplication::current();
    HWND window = application == nullptr ? nullptr : application->getWindow();
    // A null window gives the device context of the whole screen, so this also works before the
    // window exists.
    HDC dc = GetDC(window);
    if (dc == nullptr) {
        return DeviceServices::GetDisplayDpi();
    }
    // The mean of both directions in whole numbers: 96 and 97 give 96.
    const int32_t dpi = (GetDeviceCaps(dc, LOGPIXELSX) + GetDeviceCaps(dc, LOGPIXELSY)) / 2;
    ReleaseDC(window, dc);
    return dpi;
}

void WinDeviceServices::setBacklightOn(bool on) {
    if (on) {
        backlight_.turnOn();
    } else {
        backlight_.turnOff();
    }
}

std::vector<DeviceEntry> WinDeviceServices::GetIdentityEntries() {
    // Asked first because it opens a line of its own, which is gone again before the sessions
    // below begin. When the state can't be read it is true, so the IMSI then counts as registered.
    const bool subscriber = HasSubscriberNumber();
    std::vector<DeviceEntry> entries;
    {
        // The block ends this session before the next line is opened. Failure here costs only the
        // number entries; the serial and IMSI are still tried.
        CellularLine session(u"ExTapi_Lib");
        DWORD device = 0;
        if (session.findLineDevice(device)) {
            const String number = session.addressText(device);
            if (number.length() > 0) {
                entries.push_back({5, number});
                entries.push_back({12, number});
            }
        }
    }
    CellularLine line(u"Navigator");
    String serial;
    String imsi;
    // The own number found above is still returned when this line fails.
    if (!line.open() || !line.readGeneralInfo(serial, imsi)) {
        return entries;
    }
    Settings* settings = coreSettings();
    if (serial.length() > 0) {
        entries.push_back({7, serial});
        if (settings != nullptr) {
            settings->setImei(serial);
        }
    }
    if (imsi.length() > 0) {
        // An unregistered phone with an IMSI yields kind 10 and leaves the stored IMSI untouched.
        entries.push_back({static_cast<uint8_t>(subscriber ? 9 : 10), imsi});
        if (subscriber && settings != nullptr) {
            settings->setImsi(imsi);
        }
    }
    return entries;
}

bool WinDeviceServices::HasSubscriberNumber() {
    CellularLine line(u"Navigator");
    DWORD state = 0;
    if (!line.open() || !line.readRegistrationState(state)) {
        return true;
    }
    // One matching bit is enough for false; home or roaming registration alone matches none and
    // gives true.
    return (state & kNoSubscriberStates) == 0;
}

// Places a call to the number, whatever the name suggests. True means that the telephony request
// was accepted, not that anyone answered.
bool WinDeviceServices::QueryCellularName(const String& number) {
    HMODULE cellcore = LoadLibraryW(u"cellcore.dll");
    if (cellcore == nullptr) {
        return false;
    }
    // The function is looked up by ordinal: GetProcAddress takes a number in place of the name
    // pointer.
    const auto call = reinterpret_cast<TapiRequestMakeCallProc>(reinterpret_cast<void (*)()>(
        GetProcAddress(cellcore, reinterpret_cast<LPCSTR>(
                                     static_cast<uintptr_t>(kTapiRequestMakeCallOrdinal)))));
    const std::u16string units = unitsOf(number);
    const bool placed = call != nullptr && call(units.c_str(), nullptr, nullptr, nullptr) == 0;
    // Must follow the call, since the function pointer is dead once the library is unloaded.
    FreeLibrary(cellcore);
    return placed;
}

bool WinDeviceServices::GetCellInfo(CellTexts& texts) {
    RilCellInfo cellInfo;
    return cellInfo.query(texts);
}

int32_t WinDeviceServices::languageIndexOf(uint16_t primaryLanguage) {
    struct Entry {
        uint16_t language;
        int32_t index;
    };
    // Pairs of primary language id and index: 9 gives 2, while 8 is not listed and gives -1.
    static constexpr Entry kTable[] = {{7, 5},  {9, 2},  {10, 7}, {11, 8},
                                       {12, 4}, {13, 3}, {16, 9}, {19, 6}};
    for (const Entry& entry : kTable) {
        if (entry.language == primaryLanguage) {
            return entry.index;
        }
    }
    return -1;
}

int32_t WinDeviceServices::GetDeviceLanguageIndex() {
    // The sublanguage is dropped first, so 0x0409 and 0x0809 both become 9 and give index 2.
    return languageIndexOf(PRIMARYLANGID(GetUserDefaultLangID()));
}

}  // namespace kelvor
