#pragma once
// Whole-file reads and writes of the respack commands.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvor {

class PackFiles {
public:
    // The file's bytes into out; false when it cannot be opened or read.
    [[nodiscard]] static bool readAll(const std::filesystem::path& path, std::string& out);
    // Writes beside the target and renames, so that an interrupted build never leaves half a
    // pack; the target's folders are made first.
    [[nodiscard]] static bool writeAll(const std::filesystem::path& path,
                                       const std::vector<uint8_t>& bytes);
    // As writeAll, but a file that already holds the bytes is left alone (and its time with it),
    // so that a rerun does not make what follows it run again.
    [[nodiscard]] static bool writeIfChanged(const std::filesystem::path& path,
                                             const std::vector<uint8_t>& bytes);
};

}  // namespace kelvor
