/*
 * Moves whole files between disk and memory in binary. writeIfChanged reads the old bytes through
 * readAll and turns to writeAll, which fills a temporary file and renames it over the target, when
 * they differ or cannot be read.
 */
#include "tools/respack/PackFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kelvor {

bool PackFiles::readAll(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool PackFiles::writeAll(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
    }
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        // Leaving this block closes the stream, which must come before the rename: buffered bytes
        // still go out and no handle stays open.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.good()) {
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    return !error;
}

bool PackFiles::writeIfChanged(const std::filesystem::path& path,
                               const std::vector<uint8_t>& bytes) {
    std::string old;
    std::error_code error;
    // Sizes are compared first because std::equal reads as many bytes from old as bytes holds.
    if (std::filesystem::exists(path, error) && readAll(path, old) && old.size() == bytes.size() &&
        std::equal(bytes.begin(), bytes.end(), old.begin(),
                   [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); })) {
        return true;
    }
    return writeAll(path, bytes);
}

}  // namespace kelvor
