/*
 * Appends a line with the local time and window handle to a log when a window's frame differs from
 * the last one logged. It does nothing unless the environment variable is set and not empty. The
 * frame is hashed under its own lock, which is released before the log's lock is taken, so the two
 * are not held together. The log's lock covers both the comparison and the write, which keeps
 * lines from different threads whole.
 */
#include "platform/winapi/src/FrameLog.h"

#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/WindowManager.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

namespace kelvor {
namespace {

struct State {
    std::mutex mutex;
    // A digest of each window's last logged frame: a change is told by comparing digests, so
    // that no copy of the frame is kept.
    std::map<HWND, uint64_t> last;
};

// Never freed, so it stays usable while other static objects are destroyed at exit.
State& state() {
    static State* const instance = new State();
    return *instance;
}

// FNV-1a over the frame's size and pixels.
bool frameDigest(HWND topLevel, uint64_t& digest) {
    WindowManager::TopLevel view;
    if (!WindowManager::instance().topLevel(topLevel, view) || view.frame == nullptr) {
        return false;
    }
    // Held through the whole hash, so that neither a resize nor drawing changes the pixels midway.
    std::lock_guard<std::mutex> lock(view.frame->mutex());
    const int width = view.frame->width();
    const int height = view.frame->height();
    if (width <= 0 || height <= 0) {
        return false;
    }
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    // The size goes in first: white frames of 2 x 8 and 4 x 4 have the same pixels but get
    // different digests.
    mix(static_cast<uint64_t>(width));
    mix(static_cast<uint64_t>(height));
    const uint16_t* pixels = view.frame->pixels();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        mix(pixels[i]);
    }
    digest = hash;
    return true;
}

std::string localTimeWithMillis() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    // The date and time take 19 characters, so the milliseconds start at index 19, as in ".007",
    // and the text fits with room to spare.
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(millis));
    return text;
}

}  // namespace

void FrameLog::frameChanged(HWND topLevel) {
    const char* wanted = std::getenv("KELVOR_FRAME_LOG");
    if (wanted == nullptr || *wanted == '\0') {
        return;
    }
    uint64_t digest = 0;
    if (!frameDigest(topLevel, digest)) {
        return;
    }
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A window without an entry counts as changed, so its first frame is logged.
    const auto last = s.last.find(topLevel);
    if (last != s.last.end() && last->second == digest) {
        return;
    }
    s.last[topLevel] = digest;
    const std::string folder = DeviceFolder::path() + "/log";
    ::mkdir(DeviceFolder::path().c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    std::FILE* file = std::fopen((folder + "/frames").c_str(), "a");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file, "%s\t%p\n", localTimeWithMillis().c_str(), static_cast<void*>(topLevel));
    std::fclose(file);
}

}  // namespace kelvor
