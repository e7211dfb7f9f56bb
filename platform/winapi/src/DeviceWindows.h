#pragma once
// The top-level windows of every process that uses the same device folder, so that FindWindowW
// and SetForegroundWindow reach another running instance. Each process lists its windows in
// "windows/<pid>.txt" of the device folder and holds a lock on "windows/<pid>.alive" while it
// lives; a list whose lock is free belongs to a dead process and is removed. A request to bring
// a window to the front goes to the owning process over a local datagram socket; that process
// raises the window and writes the activation to the device's log. Beside its lists, each
// process names its executable in "windows/<pid>.exe" under the same lock, for the process
// snapshot.

#include <windows.h>

#include <string>
#include <vector>

namespace kelvor {

class DeviceWindows {
public:
    // Writes this process's list again after its top-level windows changed.
    static void publish();
    static HWND find(const std::u16string* className, const std::u16string* title);
    // True when the window is this process's and was brought to the front, or when its process
    // was asked to.
    static bool activate(HWND window);

    // Makes this process one of the device folder's processes, with or without windows.
    static void announce();
    struct Process {
        DWORD id;
        std::u16string exeFile;
    };
    // The device folder's live processes, this one among them once announced.
    static std::vector<Process> processes();
    // What this process calls its executable: "KelvorNav.exe" for the program (an executable
    // named "kelvornav"), else the executable's own file name with ".exe".
    static std::u16string ownExeFile();
};

}  // namespace kelvor
