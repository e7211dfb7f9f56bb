// The device services on the phone: platform and device names, the maker's information,
// memory, language, sound format, the input-panel button, the display's dots per inch, the
// configured GPS reader, the backlight keep-alive, the identity from the telephony of the
// "Cellular Line" device, calls placed through the phone and the cell tower from the radio
// interface layer.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/PositionSource.h"
#include "platform/DeviceServices.h"
#include "platform/wince/BacklightKeepAlive.h"

namespace kelvor {

class GpsDeviceListScreen;
class GpsSourceScreen;
class NavigatorCore;
class WinSysServices;

class WinDeviceServices final : public DeviceServices {
public:
    // Characters of the maker's information text, with its end.
    static constexpr uint32_t kOemInfoChars = 128;
    // Bytes of the device name in the registry, with its end.
    static constexpr uint32_t kDeviceNameBytes = 255;

    explicit WinDeviceServices(WinSysServices& services);
    ~WinDeviceServices() override;

    String GetPlatformName() override;
    String ReadDeviceName() override;
    String GetSystemParameter() override;
    void setBacklightOn(bool on) override;
    // The own number (kinds 5 and 12), the IMEI (7) and the IMSI (9 when the subscriber is
    // registered, else 10); the IMEI, and the registered IMSI, also go to the core's settings.
    std::vector<DeviceEntry> GetIdentityEntries() override;
    std::vector<DeviceEntry> GetSoundFormat() override;
    std::unique_ptr<PositionSource> CreateGpsReader() override;
    // Text 407, or an empty text when the GPS source screen offers exactly one kind (it offers
    // the serial port only here).
    String GetGpsChoiceText() override;
    // With fewer than two kinds the one kind's device screen (made once), else the GPS source
    // screen, shown through the core.
    void OpenGpsSetup() override;
    // Lets go of the GPS screens while the core they belong to still exists.
    void releaseGpsScreens();
    uint32_t GetTotalMemory() override;
    uint32_t GetFreeMemory() override;
    bool QueryCellularName(const String& number) override;
    void OpenUrlAndExit(const String& url) override;
    // Every device the program runs on has an on-screen keyboard.
    bool HasInputPanel() override { return true; }
    void ShowSipButton(int32_t screenId) override;
    int32_t GetDisplayDpi() override;
    int32_t GetDeviceCode() override { return 34; }
    int32_t GetDeviceLanguageIndex() override;
    bool GetCellInfo(CellTexts& texts) override;
    // False only when the line's registration state was read and tells of no usable network
    // (unknown, denied, unregistered, digital or analog); true otherwise, also when a step
    // fails.
    bool HasSubscriberNumber();

    // The language table's index of a primary language id; -1 when it has none.
    static int32_t languageIndexOf(uint16_t primaryLanguage);
    // Whether the screen shows without task bar and input-panel button.
    static bool hidesSipButton(int32_t screenId);

private:
    // The GPS source screen with the serial port as its one kind, made on first use; null
    // without a core.
    GpsSourceScreen* gpsSourceScreen(NavigatorCore& core);

    WinSysServices& services_;
    BacklightKeepAlive backlight_;
    std::unique_ptr<GpsSourceScreen> gpsSource_;
    std::unique_ptr<GpsDeviceListScreen> gpsSetup_;
};

}  // namespace kelvor
