// The program's entry point: one instance at a time, the window application and its loop.
#pragma once

#include <windows.h>

namespace kelvor {

// The semaphore that only the running instance holds.
inline constexpr const char16_t* kInstanceLockName = u"KVNavLock";
// A second instance tries this often, this many ms apart, to bring the first one forward.
inline constexpr int kActivationTries = 3;
inline constexpr DWORD kActivationPauseMs = 500;

}  // namespace kelvor

// Runs the program; 0 in every case, also when another instance runs (which is brought to the
// front) or the window cannot be made.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int show);
