#pragma once
// The device folder: everything a phone has outside the program's own files. It is the folder
// named by the environment variable KELVOR_DEVICE, else "device" beside the program's folder.
// Its file "ports.txt" says where serial ports and Bluetooth devices lead, one per line:
//
//   port COM4: /dev/pts/3              a serial port name and a terminal or file; a relative
//                                      path is taken from the device folder
//   bluetooth 00:0A:3A:58:F3:10 127.0.0.1:4010
//                                      a Bluetooth address (12 hex digits, colons optional)
//                                      and the loopback TCP address that answers for it
//
// Lines that start with "#" and empty lines are skipped.

#include <cstdint>
#include <string>

namespace kelvor {

class DeviceFolder {
public:
    static std::string path();
    // The path that the port (compared without regard to ASCII case) leads to.
    [[nodiscard]] static bool findPort(const std::string& name, std::string& target);
    // The IPv4 address and TCP port of the Bluetooth device with the low 48 bits of address.
    [[nodiscard]] static bool findBluetooth(uint64_t address, std::string& host, uint16_t& port);

    // The file's size limit: larger files are not read.
    static constexpr size_t kMaxFileBytes = 64 * 1024;
};

}  // namespace kelvor
