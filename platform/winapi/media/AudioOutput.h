#pragma once
// Where the samples of a play go: nowhere, unless audio is asked for. KELVOR_AUDIO (else the
// first line of the device folder's "audio.txt") says it: "on" for the system's default output,
// "off" or nothing for none, or a libout123 output module and its device, "driver:device" (for
// example "wav:/tmp/prompts.wav", the module's own WAV writer, so that the playing code runs
// without a sound card). An output that does not open plays nothing.

#include <atomic>
#include <string>

namespace kelvor {

struct DecodedClip;

class AudioOutput {
public:
    // The output asked for; false when none is. An empty driver is the default one.
    [[nodiscard]] static bool wanted(std::string& driver, std::string& device);

    // Plays clip at volume (0 to 100) through the output, a block at a time, until it is done
    // or cancel is set; false when the output does not open.
    [[nodiscard]] static bool play(const std::string& driver, const std::string& device,
                                   const DecodedClip& clip, int volume,
                                   const std::atomic<bool>& cancel);
};

}  // namespace kelvor
