/*
 * Picks the folder for each picture: the one named by the environment, or one held by a static
 * object that deletes it at normal process exit.
 */
#include "tests/support/TestPictures.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kelvor::test {

namespace {

class ProcessPictureFolder {
public:
    ProcessPictureFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvor-pictures-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ProcessPictureFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ProcessPictureFolder(const ProcessPictureFolder&) = delete;
    ProcessPictureFolder& operator=(const ProcessPictureFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

std::string pngPath(const std::string& name) {
    const char* folder = std::getenv("KELVOR_TEST_PNG_DIR");
    // A variable that is set but empty counts as unset.
    if (folder != nullptr && *folder != '\0') {
        return std::string(folder) + "/" + name + ".png";
    }
    // Built once, on the first call that gets this far, so later calls share the folder and none
    // is made while the variable names one.
    static const ProcessPictureFolder own;
    return own.path() + "/" + name + ".png";
}

}  // namespace kelvor::test
