/*
 * Copies a window's 16-bit pixels out of its frame buffer and writes the copy as a PNG. Both write
 * and frameChanged go through copyFrame and then writeFrame, so the frame buffer's mutex is free
 * again before any file is written. frameChanged also remembers the last frame written for each
 * window, under a mutex of its own, and makes the folder first; write leaves that to its caller.
 */
#include "platform/winapi/src/Screenshots.h"

#include "platform/winapi/png/PngFile.h"
#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/WindowManager.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace kelvor {
namespace {

struct Frame {
    std::vector<uint16_t> pixels;
    int width = 0;
    int height = 0;

    bool operator==(const Frame& other) const = default;
};

struct EveryFrame {
    std::mutex mutex;
    unsigned number = 0;
    std::map<HWND, Frame> last;
};

EveryFrame& everyFrame() {
    static EveryFrame* const instance = new EveryFrame();
    return *instance;
}

// Climbs the parents first, so a child window yields the whole frame of its top-level window.
bool copyFrame(HWND window, Frame& frame) {
    HWND top = window;
    while (const HWND parent = GetParent(top)) {
        top = parent;
    }
    WindowManager::TopLevel view;
    if (!WindowManager::instance().topLevel(top, view) || view.frame == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(view.frame->mutex());
    frame.width = view.frame->width();
    frame.height = view.frame->height();
    const uint16_t* pixels = view.frame->pixels();
    frame.pixels.assign(pixels, pixels + static_cast<size_t>(frame.width) * frame.height);
    return true;
}

bool writeFrame(const Frame& frame, const std::string& path) {
    return writePng(path, frame.pixels, frame.width, frame.height, frame.width);
}

}  // namespace

bool Screenshots::write(HWND window, const std::string& path) {
    Frame frame;
    return copyFrame(window, frame) && writeFrame(frame, path);
}

std::string Screenshots::folder() {
    if (const char* configured = std::getenv("KELVOR_SHOTS");
        configured != nullptr && configured[0] != '\0') {
        return configured;
    }
    return DeviceFolder::path() + "/shots";
}

// Makes one level per slash: for "/a/b" first "/a", then "/a/b". The search starts at 1 to pass
// over a leading slash.
bool Screenshots::makeFolder(const std::string& path) {
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
        if (end == std::string::npos) {
            return true;
        }
    }
}

void Screenshots::frameChanged(HWND topLevel) {
    const char* every = std::getenv("KELVOR_SHOTS_EVERY");
    if (every == nullptr || every[0] == '\0') {
        return;
    }
    Frame frame;
    if (!copyFrame(topLevel, frame) || frame.width <= 0 || frame.height <= 0) {
        return;
    }
    EveryFrame& state = everyFrame();
    // Held until the file is written, so that numbers and remembered frames stay in step between
    // threads.
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto last = state.last.find(topLevel);
    if (last != state.last.end() && last->second == frame) {
        return;
    }
    const std::string shots = folder();
    char name[32];
    std::snprintf(name, sizeof(name), "/frame-%06u.png", ++state.number);
    if (!makeFolder(shots) || !writeFrame(frame, shots + name)) {
        std::fprintf(stderr, "screenshots: cannot write %s%s\n", shots.c_str(), name);
        return;
    }
    // Remembered only after a successful write: a frame that failed is tried again at the next
    // change, under a new number.
    state.last[topLevel] = std::move(frame);
}

}  // namespace kelvor
