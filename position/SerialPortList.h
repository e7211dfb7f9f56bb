#pragma once
// The serial ports that the device's built-in drivers offer, read from the registry: each
// driver key below "\Drivers\BuiltIn" whose prefix is "COM".

#include <functional>

#include "foundation/String.h"

namespace kelvor {

class SerialPortList {
public:
    // Longest subkey name, in characters, and longest prefix text, in bytes.
    static constexpr uint32_t kMaxKeyNameChars = 255;
    static constexpr uint32_t kMaxPrefixBytes = 255;

    // A port: its label ("FriendlyName (COM3:)", or the port name alone) and its name.
    using PortTaker = std::function<bool(const String& label, const String& portName)>;

    // Hands each port to take, in key order, until take answers false; keys without "Index"
    // or "Prefix", or with another prefix, are skipped.
    static void enumeratePorts(const PortTaker& take);
};

}  // namespace kelvor
