// Device services for tests: every answer is a field the test sets (the phone's own answers
// until then), and every request the core makes of the device is recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/DeviceServices.h"

namespace kelvor {

// Answers are read from the fields at the moment of the call, so a test can change one between two
// calls and the next call sees it. Nothing here is locked: a field must not be changed while
// another thread is calling.
class FakeDeviceServices final : public DeviceServices {
public:
    // Fills in what the field initialisers leave open, the sound format and the cell texts.
    FakeDeviceServices();

    // Scripted answers.
    String platformName = String("PocketPC");
    String deviceName = String("PocketPC");
    String deviceText = String(u"");
    String systemParameter = String(u"");
    std::vector<DeviceEntry> identityEntries;
    // Not empty by default: the constructor puts in five entries, so a test that wants other ones
    // has to replace the whole list.
    std::vector<DeviceEntry> soundFormat;
    String gpsChoiceText = String(u"");
    // While this is unset, CreateGpsReader answers null, as on a device without a reader. Once
    // set, it runs anew for each request, and the caller owns what it returns.
    std::function<std::unique_ptr<PositionSource>()> gpsReaderFactory;
    // 64u << 20 is 67108864; the free memory below starts at half of that.
    uint32_t totalMemory = 64u << 20;
    uint32_t freeMemory = 32u << 20;
    bool callPlaced = true;
    bool hasInputPanel = true;
    int32_t displayDpi = 100;
    bool deviceCheck = false;
    int32_t deviceInfoWord = 0;
    uint8_t deviceInfoByte = 0;
    bool listCapability = false;
    int32_t deviceCode = 34;
    // GetClipTiming hands this out twice, through its first parameter and as its return value. At
    // 250 microseconds a byte, one second covers 4000 bytes.
    int32_t microsPerByte = 250;
    int32_t fixedMicros = 28000;
    int32_t languageIndex = -1;
    String skinName = String("touch_480x640");
    // GetCellInfo answers false this many times (texts empty), then true with cellTexts.
    int32_t cellInfoFailures = 0;
    CellTexts cellTexts;

    // Records.
    std::vector<bool> backlightRequests;
    // The requests are kept in the order they came, repeated values included.
    std::vector<int32_t> leftScreenValues;
    std::vector<int32_t> sipButtonScreens;
    // A number is recorded even when callPlaced is false and the call is refused.
    std::vector<String> numbersCalled;
    // OpenUrlAndExit only notes the address here; nothing is opened and the process goes on, so
    // the test can look at the list afterwards.
    std::vector<String> urlsOpenedBeforeExit;
    int32_t gpsSetupsOpened = 0;
    int32_t dataResets = 0;
    // Counts the failed queries as well as the successful ones.
    int32_t cellInfoCalls = 0;

    String GetPlatformName() override { return platformName; }
    String ReadDeviceName() override { return deviceName; }
    String GetDeviceText() override { return deviceText; }
    String GetSystemParameter() override { return systemParameter; }
    void LeaveScreenAction(int32_t value) override { leftScreenValues.push_back(value); }
    void setBacklightOn(bool on) override { backlightRequests.push_back(on); }
    std::vector<DeviceEntry> GetIdentityEntries() override { return identityEntries; }
    std::vector<DeviceEntry> GetSoundFormat() override { return soundFormat; }
    std::unique_ptr<PositionSource> CreateGpsReader() override;
    String GetGpsChoiceText() override { return gpsChoiceText; }
    void OpenGpsSetup() override { ++gpsSetupsOpened; }
    uint32_t GetTotalMemory() override { return totalMemory; }
    uint32_t GetFreeMemory() override { return freeMemory; }
    bool QueryCellularName(const String& number) override;
    bool HasInputPanel() override { return hasInputPanel; }
    void ResetData() override { ++dataResets; }
    void ShowSipButton(int32_t screenId) override { sipButtonScreens.push_back(screenId); }
    int32_t GetDisplayDpi() override { return displayDpi; }
    bool GetDeviceCheck() override { return deviceCheck; }
    int32_t GetDeviceInfoWord() override { return deviceInfoWord; }
    uint8_t GetDeviceInfoByte() override { return deviceInfoByte; }
    bool HasListCapability() override { return listCapability; }
    int32_t GetDeviceCode() override { return deviceCode; }
    void OpenUrlAndExit(const String& url) override { urlsOpenedBeforeExit.push_back(url); }
    int32_t GetClipTiming(int32_t& perByte, int32_t& fixed) override;
    int32_t GetDeviceLanguageIndex() override { return languageIndex; }
    String GetSkinName() override { return skinName; }
    bool GetCellInfo(CellTexts& texts) override;
};

}  // namespace kelvor
