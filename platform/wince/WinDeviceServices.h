// The device services on the phone: identity, names, memory, cell and the GPS reader. Until
// the device's own calls are wired in, every operation answers an empty text, 0 or false.
#pragma once

#include "foundation/PositionSource.h"
#include "platform/DeviceServices.h"

namespace kelvor {

class WinSysServices;

class WinDeviceServices final : public DeviceServices {
public:
    explicit WinDeviceServices(WinSysServices& services) : services_(services) {}

    String GetPlatformName() override { return String(u""); }
    String ReadDeviceName() override { return String(u""); }
    String GetSystemParameter() override { return String(u""); }
    void setBacklightOn(bool on) override { (void)on; }
    std::vector<DeviceEntry> GetIdentityEntries() override { return {}; }
    std::unique_ptr<PositionSource> CreateGpsReader() override { return nullptr; }
    String GetGpsChoiceText() override { return String(u""); }
    void OpenGpsSetup() override {}
    uint32_t GetTotalMemory() override { return 0; }
    uint32_t GetFreeMemory() override { return 0; }
    bool QueryCellularName(const String& number) override {
        (void)number;
        return false;
    }
    void OpenUrlAndExit(const String& url) override { (void)url; }
    // Every device the program runs on has an on-screen keyboard.
    bool HasInputPanel() override { return true; }
    bool GetCellInfo(CellTexts& texts) override {
        (void)texts;
        return false;
    }

private:
    [[maybe_unused]] WinSysServices& services_;
};

}  // namespace kelvor
