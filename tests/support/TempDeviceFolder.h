// A fresh device folder for one test: made under the system's temporary folder, named by
// KELVOR_DEVICE while the object lives, and removed with everything in it afterwards.
#pragma once

#include <string>

namespace kelvor {

class TempDeviceFolder {
public:
    TempDeviceFolder();
    ~TempDeviceFolder();
    TempDeviceFolder(const TempDeviceFolder&) = delete;
    TempDeviceFolder& operator=(const TempDeviceFolder&) = delete;

    const std::string& path() const { return path_; }
    // Writes (or replaces) name inside the folder; false when it cannot be written.
    [[nodiscard]] bool write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

}  // namespace kelvor
