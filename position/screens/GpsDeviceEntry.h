#pragma once
// One row of a GPS device list: a serial port or a Bluetooth device, with the text that the
// GPS setting takes when it is chosen (a port name or a decimal device address) and, for the
// vendor library's devices, the 6-byte address.

#include <array>
#include <cstdint>

#include "foundation/String.h"
#include "ui/ListItem.h"

namespace kelvor {

class GpsDeviceEntry final : public ListItem {
public:
    GpsDeviceEntry(ListScreen& screen, int32_t index, const String& label, const String& value);

    int32_t index() const { return index_; }
    const String& label() const { return label_; }
    void setEntryLabel(const String& label);

    String value;
    std::array<uint8_t, 6> address{};
    bool hasAddress = false;

private:
    int32_t index_;
    String label_;
};

}  // namespace kelvor
