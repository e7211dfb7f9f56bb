#pragma once
// The Bluetooth side of the device folder ("bluetooth.txt", see DeviceFolder.h): the devices in
// range, the GPS vendor library's ports and answers, and the radio. What changes while the
// program runs (the radio's mode, RegisterPort's empty answers) is kept per device folder, so
// that each test's fresh folder starts over.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class BluetoothDevices {
public:
    struct Device {
        uint64_t address = 0;  // the low 48 bits
        std::string name;      // empty: the device has no name
    };

    // The devices in range, in file order.
    static std::vector<Device> devices();
    // The vendor library's port of the device; empty while RegisterPort still answers nothing
    // for it (each call counts) and for a device without a "vendorport" line.
    static std::string registerPort(uint64_t address);
    static int32_t vendorInitAnswer();
    static uint32_t vendorDelayMs();

    // The radio: its mode as read now (a read while it is still coming on counts), and a set.
    static uint32_t readRadioMode();
    static void setRadioMode(uint32_t mode);

    // The 12 hex digits of an address, without colons.
    static std::string addressText(uint64_t address);
};

}  // namespace kelvor
