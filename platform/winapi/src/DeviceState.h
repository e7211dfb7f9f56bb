#pragma once
// Small state files of the device folder that the shell keeps ("shell.txt", "sip.txt"): lines
// of a name and whole numbers ("taskbar 1", "rect 0 188 240 268"), read whole and written whole
// under a lock, so that tests set them up and read what the program did.

#include <map>
#include <string>
#include <vector>

namespace kelvor {

class DeviceState {
public:
    using Values = std::map<std::string, std::vector<long>>;

    // The values of the file; empty when it is missing or unreadable. Lines that do not parse
    // are skipped.
    static Values read(const std::string& name);
    // Replaces the file by values; false when it cannot be written.
    [[nodiscard]] static bool write(const std::string& name, const Values& values);
};

}  // namespace kelvor
