// The device services on the phone: platform and device names, the maker's information,
// memory, language, sound format, the input-panel button, the display's dots per inch, the
// configured GPS reader, the backlight keep-alive, the identity from the telephony of the
// "Cellular Line" device, calls placed through the phone and the cell tower from the radio
// interface layer.
#pragma once

#include <cstdint>

#include "foundation/PositionSource.h"
#include "platform/DeviceServices.h"
#include "platform/wince/BacklightKeepAlive.h"

namespace kelvor {

class WinSysServices;

class WinDeviceServices final : public DeviceServices {
public:
    // Characters of the maker's information text, with its end.
    static constexpr uint32_t kOemInfoChars = 128;
    // Bytes of the device name in the registry, with its end.
    static constexpr uint32_t kDeviceNameBytes = 255;

    explicit WinDeviceServices(WinSysServices& services) : services_(services) {}

    String GetPlatformName() override;
    String ReadDeviceName() override;
    String GetSystemParameter() override;
    void setBacklightOn(bool on) override;
    // The own number (kinds 5 and 12), the IMEI (7) and the IMSI (9 when the subscriber is
    // registered, else 10); the IMEI, and the registered IMSI, also go to the core's settings.
    std::vector<DeviceEntry> GetIdentityEntries() override;
    std::vector<DeviceEntry> GetSoundFormat() override;
    std::unique_ptr<PositionSource> CreateGpsReader() override;
    // No GPS source screen is offered yet: no choice text, and the setup only logs.
    String GetGpsChoiceText() override { return String(u""); }
    void OpenGpsSetup() override;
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
    WinSysServices& services_;
    BacklightKeepAlive backlight_;
};

}  // namespace kelvor
