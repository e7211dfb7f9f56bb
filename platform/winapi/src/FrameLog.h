#pragma once
// The frames a person would have seen: when KELVOR_FRAME_LOG is set, every change of a top-level
// window's frame adds a line to "log/frames" in the device folder, so that a run can tell how
// many frames a second the program showed:
//
//   <local date and time with milliseconds> <TAB> <window>
//
// A frame equal to the window's last one (a flush that changed nothing) adds no line.

#include <windows.h>

namespace kelvor {

class FrameLog {
public:
    // A top-level window's frame buffer has been written to.
    static void frameChanged(HWND topLevel);
};

}  // namespace kelvor
