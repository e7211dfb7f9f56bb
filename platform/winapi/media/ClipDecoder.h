#pragma once
// Decodes a whole mp3 file into 16-bit samples with libmpg123. A prompt is several clips joined
// as they are, each with its own header frame: those frames are decoded as the frames they are
// (not read as the length of the whole file), so that every clip of the prompt is heard.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

struct DecodedClip {
    std::vector<int16_t> samples;  // interleaved
    long rate = 0;
    int channels = 0;

    // Samples per channel.
    int64_t frames() const {
        return channels == 0 ? 0 : static_cast<int64_t>(samples.size()) / channels;
    }
    // The play time: the frames over the rate, in whole ms.
    uint32_t durationMs() const {
        return rate <= 0 ? 0 : static_cast<uint32_t>(frames() * 1000 / rate);
    }
};

class ClipDecoder {
public:
    // The largest file decoded.
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

    // False when the file cannot be read or holds no decodable frame.
    [[nodiscard]] static bool decode(const std::string& path, DecodedClip& clip);
};

}  // namespace kelvor
