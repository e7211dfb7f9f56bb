// Played prompts split back into the sound pack's clips: the longest clip that matches wins, and
// bytes that no clip matches end the prompt in "?".
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/promptclips/PlayedPrompts.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(PlayedPrompts, SplitsEachPlayedFileIntoItsClips) {
    std::string pattern = (fs::temp_directory_path() / "kelvor-clips-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    fs::create_directories(folder / "s");
    fs::create_directories(folder / "played");
    // "turn" begins "turn_left": the longer clip must be taken where it matches whole.
    writeFile(folder / "s" / "turn.mp3", "ID3turn");
    writeFile(folder / "s" / "turn_left.mp3", "ID3turnLEFT");
    writeFile(folder / "s" / "dest_reached.mp3", "ID3dest");
    writeFile(folder / "played" / "0002-temp1.mp3", "ID3dest");
    writeFile(folder / "played" / "0001-temp1.mp3", "ID3turnLEFTID3turnID3dest");
    writeFile(folder / "played" / "0003-temp1.mp3", "ID3turnXX");

    PlayedPrompts clips;
    ASSERT_TRUE(clips.loadPack(folder / "s"));
    const std::vector<std::vector<std::string>> want = {
        {"turn_left", "turn", "dest_reached"}, {"dest_reached"}, {"turn", "?"}};
    EXPECT_EQ(clips.splitPlayed(folder / "played"), want);

    PlayedPrompts none;
    EXPECT_FALSE(none.loadPack(folder / "played" / "missing"));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kelvor
