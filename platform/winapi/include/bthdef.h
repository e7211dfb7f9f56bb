#pragma once
// Bluetooth service class identifiers.

#include "windef.h"

// The Serial Port Profile, which a Bluetooth GPS receiver offers.
inline constexpr GUID SerialPortServiceClass_UUID = {
    0x00001101, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5f, 0x9b, 0x34, 0xfb}};
