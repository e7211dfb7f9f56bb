#pragma once
// The Bluetooth devices in range, found through the Winsock Bluetooth name space (used when the
// GPS vendor library is missing); the chosen one is stored as kind 1 with its decimal address,
// which the socket reader connects to. The radio is on while the screen lives.

#include "position/screens/GpsDeviceListScreen.h"

namespace kelvor {

class BluetoothGpsScreen final : public GpsDeviceListScreen {
public:
    static constexpr int32_t kSourceKind = 1;

    explicit BluetoothGpsScreen(NavigatorCore& owner);
    ~BluetoothGpsScreen() override;

    SearchJob searchJob() override;
    int32_t sourceKind() const override { return kSourceKind; }
};

}  // namespace kelvor
