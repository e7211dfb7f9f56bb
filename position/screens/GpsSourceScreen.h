#pragma once
// The choice of where positions come from: one entry per offered kind of connection (bit 0
// Bluetooth, bit 1 serial port, bit 2 a second Bluetooth entry). A Bluetooth entry opens its
// device list (the vendor library's when it is loaded, else the name-space lookup's), made on
// first use and kept, so that it shows its old list again; the serial entry stores COM2:.

#include <array>
#include <cstdint>
#include <memory>

#include "ui/ListScreen.h"

namespace kelvor {

class Command;
class GpsDeviceListScreen;

class GpsSourceScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 2001;
    static constexpr int32_t kTitleText = 188;
    static constexpr int32_t kSelectText = 376;
    static constexpr int32_t kSelectType = 9;
    static constexpr int32_t kFirstEntryText = 511;
    static constexpr int32_t kBluetooth = 1;
    static constexpr int32_t kSerial = 2;
    static constexpr int32_t kSecondBluetooth = 4;
    static constexpr int32_t kAllKinds = kBluetooth | kSerial | kSecondBluetooth;
    static constexpr int32_t kKindCount = 3;

    GpsSourceScreen(NavigatorCore& owner, int32_t kinds);
    ~GpsSourceScreen() override;

    void init() override;
    void show() override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    void onCommand(Command* command) override;
    // Restarts the position source and goes back.
    void goBack() override;

    int32_t kinds() const { return kinds_; }
    // The number of offered kinds.
    int32_t countSourceKinds() const;
    // The device screen of the single offered kind (return depth 1): bit 0 the vendor list or
    // the Bluetooth list, else bit 1 the serial port list; none without a kind.
    std::unique_ptr<GpsDeviceListScreen> createSetupScreen() const;
    // 1 Bluetooth, 2 serial; 0 before a choice.
    int32_t lastChoice() const { return lastChoice_; }
    GpsDeviceListScreen* cachedScreen(int32_t bit) const;

private:
    std::unique_ptr<GpsDeviceListScreen> createBluetoothScreen() const;

    int32_t kinds_;
    int32_t lastChoice_ = 0;
    std::unique_ptr<Command> select_;
    std::array<std::unique_ptr<GpsDeviceListScreen>, kKindCount> screens_;
};

}  // namespace kelvor
