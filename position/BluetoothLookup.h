#pragma once
// The Bluetooth devices in range, listed through the Winsock Bluetooth name space (the socket
// path, used when the GPS vendor library is missing).

#include <cstdint>
#include <functional>

#include "foundation/String.h"

namespace kelvor {

class BluetoothLookup {
public:
    // Bytes of the buffer that each result is fetched into.
    static constexpr uint32_t kResultBytes = 5000;
    // The error that ends the results.
    static constexpr int32_t kNoMoreResults = 10110;

    // A device with a name: its name and its 64-bit address as a decimal text, which the
    // socket reader reads back as its port name.
    using DeviceTaker = std::function<bool(const String& name, const String& address)>;

    // Hands each named device to take, in the order found, until take answers false or the
    // results end; devices without a name are skipped. The lookup is ended in every case.
    // False when it could not begin (nothing is listed).
    static bool findDevices(const DeviceTaker& take);

    // The "%I64d" form of an address, and back (digits up to the first other character).
    static String decimalText(uint64_t address);
    static uint64_t parseDecimal(const String& text);
};

}  // namespace kelvor
