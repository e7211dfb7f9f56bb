// The device services on the phone: platform and device names, the maker's information,
// memory, language, sound format, the input-panel button, the display's dots per inch and the
// configured GPS reader. Identity, cell information and the backlight are not wired to the
// phone yet: they answer an empty list, false and nothing.
#pragma once

#include <cstdint>

#include "foundation/PositionSource.h"
#include "platform/DeviceServices.h"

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
    void setBacklightOn(bool on) override { (void)on; }
    std::vector<DeviceEntry> GetIdentityEntries() override { return {}; }
    std::vector<DeviceEntry> GetSoundFormat() override;
    std::unique_ptr<PositionSource> CreateGpsReader() override;
    // No GPS source screen is offered yet: no choice text, and the setup only logs.
    String GetGpsChoiceText() override { return String(u""); }
    void OpenGpsSetup() override;
    uint32_t GetTotalMemory() override;
    uint32_t GetFreeMemory() override;
    bool QueryCellularName(const String& number) override {
        (void)number;
        return false;
    }
    void OpenUrlAndExit(const String& url) override;
    // Every device the program runs on has an on-screen keyboard.
    bool HasInputPanel() override { return true; }
    void ShowSipButton(int32_t screenId) override;
    int32_t GetDisplayDpi() override;
    int32_t GetDeviceCode() override { return 34; }
    int32_t GetDeviceLanguageIndex() override;
    bool GetCellInfo(CellTexts& texts) override {
        (void)texts;
        return false;
    }

    // The language table's index of a primary language id; -1 when it has none.
    static int32_t languageIndexOf(uint16_t primaryLanguage);
    // Whether the screen shows without task bar and input-panel button.
    static bool hidesSipButton(int32_t screenId);

private:
    WinSysServices& services_;
};

}  // namespace kelvor
