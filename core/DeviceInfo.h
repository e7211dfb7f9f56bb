// What the core learns of the device once at start-up and keeps for the screens: the display
// density, the landscape flag and a few device answers whose meaning the screens know.
#pragma once

#include <cstdint>

namespace kelvor {

struct DeviceInfo {
    // Dots per inch; 100 until the device was asked.
    int32_t displayDpi = 100;
    uint8_t deviceCheck = 0;
    // The screen is wider than high.
    uint8_t landscape = 0;
    // 12 until the device was asked.
    int32_t deviceCode = 12;
    // Set once the record was filled from the device.
    uint8_t filled = 0;
    int32_t infoWord = 0;
    uint8_t infoByte = 0;
};

}  // namespace kelvor
