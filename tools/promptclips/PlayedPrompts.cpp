/*
 * Recovers which clips a played file was joined from by comparing raw bytes, without decoding any
 * sound. loadPack must come first: it reads the clips into memory and sorts them, and split relies
 * on that order when it takes the first clip that fits at each position. splitPlayed runs split
 * over a folder of played files in name order. With no clips loaded, any file that has bytes fails
 * to split.
 */
#include "tools/promptclips/PlayedPrompts.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kelvor {

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readBytes(const fs::path& path) {
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

}  // namespace

bool PlayedPrompts::loadPack(const fs::path& folder) {
    clips_.clear();
    std::error_code failure;
    // With the error code passed, a folder that cannot be opened yields no entries instead of an
    // exception, and the result is then false.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure)) {
        if (entry.path().extension() != ".mp3") continue;
        Clip clip{entry.path().stem().string(), readBytes(entry.path())};
        // An empty clip would match at every position and move split forward by 0 bytes, so its
        // loop would never end.
        if (!clip.bytes.empty()) clips_.push_back(std::move(clip));
    }
    // The longest first: a clip whose bytes begin another's must not cut that one short.
    std::sort(clips_.begin(), clips_.end(), [](const Clip& a, const Clip& b) {
        // Clips of equal size go by name, so the order does not depend on how the folder happens
        // to be listed.
        return a.bytes.size() != b.bytes.size() ? a.bytes.size() > b.bytes.size() : a.name < b.name;
    });
    return !clips_.empty();
}

bool PlayedPrompts::split(const std::vector<uint8_t>& bytes,
                          std::vector<std::string>& names) const {
    size_t at = 0;
    // Each round consumes one whole clip, and a choice once made is not reconsidered. With clips
    // of 300 and 200 bytes, 500 bytes may split as 300 + 200, leaving at 500 and the loop done.
    // Empty input succeeds with no names.
    while (at < bytes.size()) {
        const size_t left = bytes.size() - at;
        const auto match = std::find_if(clips_.begin(), clips_.end(), [&](const Clip& clip) {
            // The size test comes first so that memcmp never reads past the end of bytes.
            return clip.bytes.size() <= left &&
                   std::memcmp(clip.bytes.data(), bytes.data() + at, clip.bytes.size()) == 0;
        });
        if (match == clips_.end()) return false;
        names.push_back(match->name);
        at += match->bytes.size();
    }
    return true;
}

std::vector<std::vector<std::string>> PlayedPrompts::splitPlayed(const fs::path& folder) const {
    std::vector<fs::path> files;
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure)) {
        files.push_back(entry.path());
    }
    // "NNNN-" counts the plays, so the names' order is the plays' order.
    std::sort(files.begin(), files.end());
    std::vector<std::vector<std::string>> prompts;
    for (const fs::path& file : files) {
        std::vector<std::string> names;
        // The "?" follows the names found before the mismatch. Every file gets an entry, even one
        // without names, so results line up with the sorted files.
        if (!split(readBytes(file), names)) names.push_back("?");
        prompts.push_back(std::move(names));
    }
    return prompts;
}

}  // namespace kelvor
