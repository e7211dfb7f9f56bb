/*
 * Picks a sound output from a setting and plays decoded samples through libout123. A caller asks
 * wanted() first and hands the driver and device it fills to play(), which opens and closes the
 * output on each call. play() blocks its thread until the clip is out; another thread ends it
 * early through cancel, looked at before each block.
 */
#include "platform/winapi/media/AudioOutput.h"

#include <fmt123.h>
#include <out123.h>

#include "platform/winapi/media/ClipDecoder.h"
#include "platform/winapi/src/DeviceFolder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace kelvor {

namespace {

struct OutputDeleter {
    void operator()(out123_handle* handle) const { out123_del(handle); }
};

// The samples of one block: a tenth of a second, so that a stop is heard at once.
constexpr size_t kBlockMs = 100;

}  // namespace

bool AudioOutput::wanted(std::string& driver, std::string& device) {
    std::string setting;
    // A variable that is set, even to nothing, wins over audio.txt; a missing file leaves the
    // setting empty, which means no output.
    if (const char* configured = std::getenv("KELVOR_AUDIO"); configured != nullptr) {
        setting = configured;
    } else {
        std::ifstream file(DeviceFolder::path() + "/audio.txt");
        std::getline(file, setting);
    }
    while (!setting.empty() && (setting.back() == '\r' || setting.back() == ' ')) {
        setting.pop_back();
    }
    if (setting.empty() || setting == "off") {
        return false;
    }
    driver.clear();
    device.clear();
    if (setting == "on") {
        return true;
    }
    const size_t colon = setting.find(':');
    // Only the first colon splits: "wav:/tmp/a:b.wav" gives "wav" and "/tmp/a:b.wav". Without a
    // colon the whole setting is the driver.
    driver = setting.substr(0, colon);
    if (colon != std::string::npos) {
        device = setting.substr(colon + 1);
    }
    return true;
}

bool AudioOutput::play(const std::string& driver, const std::string& device,
                       const DecodedClip& clip, int volume, const std::atomic<bool>& cancel) {
    std::unique_ptr<out123_handle, OutputDeleter> output(out123_new());
    if (!output) {
        return false;
    }
    out123_param_int(output.get(), OUT123_FLAGS, OUT123_QUIET);
    if (out123_open(output.get(), driver.empty() ? nullptr : driver.c_str(),
                    device.empty() ? nullptr : device.c_str()) != OUT123_OK ||
        out123_start(output.get(), clip.rate, clip.channels, MPG123_ENC_SIGNED_16) != OUT123_OK) {
        return false;
    }
    // Samples of all channels together: 44100 Hz stereo gives 44100 * 2 * 100 / 1000 = 8820.
    const size_t block = static_cast<size_t>(clip.rate) * clip.channels * kBlockMs / 1000;
    std::vector<int16_t> scaled;
    for (size_t at = 0; at < clip.samples.size() && !cancel; at += block) {
        const size_t count = std::min(block, clip.samples.size() - at);
        scaled.assign(clip.samples.begin() + static_cast<ptrdiff_t>(at),
                      clip.samples.begin() + static_cast<ptrdiff_t>(at + count));
        for (int16_t& sample : scaled) {
            // The product is an int, so 32767 * 100 does not overflow, and a volume of 0 to 100
            // keeps the result within 16 bits.
            sample = static_cast<int16_t>(sample * volume / 100);
        }
        if (out123_play(output.get(), scaled.data(), count * sizeof(int16_t)) !=
            count * sizeof(int16_t)) {
            break;
        }
    }
    // Draining waits for what is still buffered, which would hold up a stop.
    if (!cancel) {
        out123_drain(output.get());
    }
    out123_stop(output.get());
    out123_close(output.get());
    return true;
}

}  // namespace kelvor
