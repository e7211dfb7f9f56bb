#pragma once
// The serial ports of the device's built-in drivers; the chosen one is stored as kind 2.

#include "position/screens/GpsDeviceListScreen.h"

namespace kelvor {

class GpsPortListScreen final : public GpsDeviceListScreen {
public:
    static constexpr int32_t kSourceKind = 2;

    explicit GpsPortListScreen(NavigatorCore& owner) : GpsDeviceListScreen(owner) {}

    SearchJob searchJob() override;
    int32_t sourceKind() const override { return kSourceKind; }
};

}  // namespace kelvor
