#pragma once
// Speaks the clips of a sound pack with the speech synthesizer and encodes each as a
// constant-bit-rate mp3. The results are kept in a cache folder under a name made from what
// each clip is spoken from, so that a build only speaks the clips whose voice or words changed,
// and build trees that share the cache (the presets of a checkout) speak each clip once.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/respack/SoundPackBuilder.h"

namespace kelvor {

class ClipSpeaker {
public:
    // The players time a clip at 250 microseconds per byte: 4000 bytes, 32 kbit/s, a second.
    static constexpr int32_t kBitRateKbps = 32;

    // Clip files go to clipDir as <name>.mp3; the spoken clips are kept in cacheDir, which
    // several build trees may share, even at the same time.
    ClipSpeaker(std::filesystem::path clipDir, std::filesystem::path cacheDir);

    // Brings every clip's file up to date, jobs at a time; false with error() when the
    // synthesizer or the encoder fails.
    bool speakAll(const std::string& voice, const std::vector<SoundPackBuilder::Clip>& clips,
                  int32_t jobs);
    // Deletes the mp3 files of clipDir that are not among the clips.
    void removeOthers(const std::vector<SoundPackBuilder::Clip>& clips);

    std::filesystem::path clipPath(const std::string& name) const;
    int32_t spokenCount() const { return spoken_.load(); }
    const std::string& error() const { return error_; }

private:
    std::filesystem::path cachedPath(const std::string& voice,
                                     const SoundPackBuilder::Clip& clip) const;
    bool speak(const std::string& voice, const SoundPackBuilder::Clip& clip);

    std::filesystem::path clipDir_;
    std::filesystem::path cacheDir_;
    std::atomic<int32_t> spoken_{0};
    std::string error_;
};

}  // namespace kelvor
