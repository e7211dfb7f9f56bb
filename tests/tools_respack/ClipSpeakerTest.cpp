#include "tools/respack/ClipSpeaker.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// A folder of its own under the system's temporary folder, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "clipspeaker-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~ScratchFolder() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<SoundPackBuilder::Clip> kClips = {{"turn_left", "turn left"},
                                                    {"num_2", "two"}};

// The presets of a checkout share one cache: a second build tree speaks nothing and gets the
// first one's clips byte for byte.
TEST(ClipSpeakerTest, TreesSharingTheCacheSpeakEachClipOnce) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const auto cache = scratch.path() / "cache";

    ClipSpeaker first(scratch.path() / "dev" / "s", cache);
    ASSERT_TRUE(first.speakAll("en", kClips, 2)) << first.error();
    EXPECT_EQ(first.spokenCount(), 2);

    ClipSpeaker second(scratch.path() / "opt" / "s", cache);
    ASSERT_TRUE(second.speakAll("en", kClips, 2)) << second.error();
    EXPECT_EQ(second.spokenCount(), 0);
    for (const auto& clip : kClips) {
        const std::string spoken = bytesOf(first.clipPath(clip.name));
        EXPECT_FALSE(spoken.empty()) << clip.name;
        EXPECT_EQ(bytesOf(second.clipPath(clip.name)), spoken) << clip.name;
    }
}

// A clip whose words changed is spoken again, in the tree that had the old words too.
TEST(ClipSpeakerTest, ChangedWordsAreSpokenAgain) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const auto cache = scratch.path() / "cache";
    ClipSpeaker before(scratch.path() / "s", cache);
    ASSERT_TRUE(before.speakAll("en", kClips, 2)) << before.error();
    const std::string old = bytesOf(before.clipPath("num_2"));

    std::vector<SoundPackBuilder::Clip> changed = kClips;
    changed[1].words = "twenty two";
    ClipSpeaker after(scratch.path() / "s", cache);
    ASSERT_TRUE(after.speakAll("en", changed, 2)) << after.error();
    EXPECT_EQ(after.spokenCount(), 1);
    const std::string now = bytesOf(after.clipPath("num_2"));
    EXPECT_FALSE(now.empty());
    EXPECT_NE(now, old);
}

}  // namespace
}  // namespace kelvor
