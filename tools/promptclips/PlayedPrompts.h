// The words of prompts that were played: a played file is the sound pack's clips joined as they
// are, header bytes included, so it splits back into clip names by matching the pack's clip
// files against its bytes from the start. The demo's summary and its end-to-end test both read
// the prompts this way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvor {

class PlayedPrompts {
public:
    // Reads every "<name>.mp3" of the folder (a sound pack's res/s); false when none is there.
    [[nodiscard]] bool loadPack(const std::filesystem::path& folder);
    // The clip names that make up bytes, in order; false when some bytes match no clip (the
    // names found before them are kept).
    [[nodiscard]] bool split(const std::vector<uint8_t>& bytes,
                             std::vector<std::string>& names) const;
    // Each played file of the folder ("played/NNNN-<name>", in their order) split into names;
    // a file that does not split whole ends in "?".
    std::vector<std::vector<std::string>> splitPlayed(const std::filesystem::path& folder) const;

private:
    struct Clip {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Clip> clips_;
};

}  // namespace kelvor
