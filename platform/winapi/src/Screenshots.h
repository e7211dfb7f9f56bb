#pragma once
// Screenshots: a top-level window's frame buffer written as a PNG, on request (tests, the input
// script's "shot") or, with KELVOR_SHOTS_EVERY set, on every change of the frame (numbered
// "frame-000001.png" on, a frame equal to the window's last one written is skipped). Shots go
// to the folder KELVOR_SHOTS, else "shots" in the device folder; it is made when missing.

#include <windows.h>

#include <string>

namespace kelvor {

class Screenshots {
public:
    // The frame of the window's top-level window; false when there is no such window or the
    // file cannot be written.
    [[nodiscard]] static bool write(HWND window, const std::string& path);
    static std::string folder();
    // A top-level window's frame buffer has changed.
    static void frameChanged(HWND topLevel);
    // Makes the folder and those above it; false when it cannot be made.
    [[nodiscard]] static bool makeFolder(const std::string& path);
};

}  // namespace kelvor
