#pragma once
// Where the device's file paths lead on this machine. The program believes it is
// "\Program Files\Kelvor Navigator\KelvorNav.exe" (GetModuleFileNameW); everything under that
// folder is the program root (the folder named by KELVOR_ROOT, else the executable's folder).
// Every other absolute path leads into "files/" of the device folder. Relative paths, ".."
// steps and drive or stream names (":") lead nowhere.

#include <string>

namespace kelvor {

class ProgramPaths {
public:
    // The module file name the program is given.
    static const std::u16string& moduleFileName();
    // The program root on this machine.
    static std::string root();
    // The POSIX path that the device path leads to; false (with the last error set to
    // ERROR_PATH_NOT_FOUND or ERROR_INVALID_NAME) when it leads nowhere.
    [[nodiscard]] static bool map(const char16_t* devicePath, std::string& posixPath);
};

}  // namespace kelvor
