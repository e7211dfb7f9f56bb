/*
 * Ties a temporary folder and a process-wide environment variable to one object's life, so only
 * one such object should live at a time.
 */
#include "tests/support/TempDeviceFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kelvor {

TempDeviceFolder::TempDeviceFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kelvor-device-XXXXXX").string();
    // mkdtemp replaces the X's in pattern itself; on failure path_ stays empty, which write and
    // the destructor test.
    if (::mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
        ::setenv("KELVOR_DEVICE", path_.c_str(), 1);
    }
}

TempDeviceFolder::~TempDeviceFolder() {
    ::unsetenv("KELVOR_DEVICE");
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

bool TempDeviceFolder::write(const std::string& name, const std::string& text) const {
    if (path_.empty()) {
        return false;
    }
    std::ofstream file(path_ + "/" + name, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

}  // namespace kelvor
