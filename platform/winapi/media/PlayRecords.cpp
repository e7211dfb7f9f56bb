/*
 * Writes the traces of plays to disk: a text log, a growing WAV file and numbered copies of the
 * played files. The three writers do not depend on each other, and each holds one process-wide
 * mutex while it touches its files. Failures are not reported to the caller: a folder or file that
 * cannot be made just leaves that record out.
 */
#include "platform/winapi/media/PlayRecords.h"

#include "platform/winapi/media/ClipDecoder.h"
#include "platform/winapi/src/DeviceFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace kelvor {

namespace {

// A function-local static is made on first use, and that is thread-safe, so no start-up order has
// to be kept.
std::mutex& recordsMutex() {
    static std::mutex mutex;
    return mutex;
}

constexpr size_t kWavHeaderBytes = 44;

// Lowest byte first on any machine: 44100 (0xAC44) in 2 bytes becomes 44 AC.
void putLittle(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t getLittle(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    // Goes from the highest byte down, so that each shift makes room for the next lower one.
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | at[i];
    }
    return value;
}

// The canonical 44-byte header of 16-bit PCM with dataBytes of samples.
void wavHeader(uint8_t* header, long rate, int channels, uint32_t dataBytes) {
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the samples.
    putLittle(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLittle(header + 16, 16, 4);
    putLittle(header + 20, 1, 2);
    putLittle(header + 22, static_cast<uint32_t>(channels), 2);
    putLittle(header + 24, static_cast<uint32_t>(rate), 4);
    // Bytes per second, then bytes per frame: 176400 and 4 for 44100 Hz stereo.
    putLittle(header + 28, static_cast<uint32_t>(rate * channels * 2), 4);
    putLittle(header + 32, static_cast<uint32_t>(channels * 2), 2);
    putLittle(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    putLittle(header + 40, dataBytes, 4);
}

}  // namespace

void PlayRecords::logPlay(const std::string& file, uint64_t bytes, uint32_t durationMs, int volume,
                          const char* end) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The milliseconds come from the same instant as the seconds, so the two parts of the time
    // cannot disagree.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);
    std::lock_guard<std::mutex> guard(recordsMutex());
    const std::string folder = DeviceFolder::path() + "/log";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::ofstream log(folder + "/played", std::ios::app);
    char millisText[8];
    std::snprintf(millisText, sizeof millisText, ".%03d", static_cast<int>(millis));
    log << time << millisText << '\t' << file << '\t' << bytes << '\t' << durationMs << '\t'
        << volume << '\t' << end << '\n';
}

void PlayRecords::appendWav(const DecodedClip& clip, int64_t frames) {
    const char* path = std::getenv("KELVOR_WAV");
    const int64_t kept = std::clamp<int64_t>(frames, 0, clip.frames());
    if (path == nullptr || path[0] == '\0' || kept == 0) {
        return;
    }
    std::lock_guard<std::mutex> guard(recordsMutex());
    std::fstream wav(path, std::ios::in | std::ios::out | std::ios::binary);
    uint8_t header[kWavHeaderBytes] = {};
    uint32_t dataBytes = 0;
    // A file shorter than the header counts as fresh too, and is emptied.
    bool fresh = !wav.is_open() || !wav.read(reinterpret_cast<char*>(header), kWavHeaderBytes);
    if (fresh) {
        wav.close();
        wav.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!wav.is_open()) {
            return;
        }
    } else {
        // Only our own header is appended to: the same format, its data last.
        if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 36, "data", 4) != 0 ||
            getLittle(header + 24, 4) != static_cast<uint32_t>(clip.rate) ||
            getLittle(header + 22, 2) != static_cast<uint32_t>(clip.channels)) {
            return;
        }
        dataBytes = getLittle(header + 40, 4);
    }
    const uint64_t added =
        static_cast<uint64_t>(kept) * static_cast<uint64_t>(clip.channels) * sizeof(int16_t);
    // The sum is done in 64 bits. The header's RIFF size is 36 more than the data and must still
    // fit in 32 bits.
    if (dataBytes + added > 0xffffffffu - 36) {
        return;
    }
    wav.clear();
    // In a fresh file this skips the first 44 bytes, which the header fills afterwards.
    wav.seekp(static_cast<std::streamoff>(kWavHeaderBytes + dataBytes));
    wav.write(reinterpret_cast<const char*>(clip.samples.data()),
              static_cast<std::streamsize>(added));
    // The header goes last: when the samples fail to write, the stream's error state blocks this
    // write as well and the old sizes stay.
    wavHeader(header, clip.rate, clip.channels, static_cast<uint32_t>(dataBytes + added));
    wav.seekp(0);
    wav.write(reinterpret_cast<const char*>(header), kWavHeaderBytes);
}

void PlayRecords::keepCopy(const std::string& name, const std::vector<uint8_t>& bytes) {
    const char* keep = std::getenv("KELVOR_KEEP_PLAYED");
    if (keep == nullptr || keep[0] == '\0') {
        return;
    }
    std::lock_guard<std::mutex> guard(recordsMutex());
    const std::string folder = DeviceFolder::path() + "/played";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    size_t count = 0;
    // Counting and creating happen under one lock, so that two players of the process do not take
    // the same number. With 2 entries in the folder the next copy starts with "0003-".
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        (void)entry;
        ++count;
    }
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%04zu-", count + 1);
    std::ofstream copy(folder + "/" + prefix + name, std::ios::binary | std::ios::trunc);
    copy.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kelvor
