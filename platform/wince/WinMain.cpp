/*
 * Lets one instance run at a time and gives it the application object and message loop. A named
 * semaphore with a count of one decides: the instance that takes it runs, a later one tries to
 * raise the first one's window and exits.
 */
#include "platform/wince/WinMain.h"

#include <objbase.h>

#include "platform/wince/WinApplication.h"

#include <memory>

namespace {

// Brings the running instance's window to the front; false when it is not found.
bool activateRunningInstance(HINSTANCE instance) {
    WCHAR name[kelvor::WinApplication::kMaxClassNameLength + 1] = {};
    if (LoadStringW(instance, kelvor::WinApplication::kClassNameId, name,
                    kelvor::WinApplication::kMaxClassNameLength) <= 0) {
        return false;
    }
    const HWND window = FindWindowW(name, nullptr);
    if (window == nullptr) {
        return false;
    }
    SetForegroundWindow(window);
    return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int show) {
    (void)previousInstance;
    (void)commandLine;
    const HANDLE instanceLock = CreateSemaphoreW(nullptr, 1, 1, kelvor::kInstanceLockName);
    // The zero time-out makes this a test, not a wait. Without a semaphore the program runs
    // unchecked.
    if (instanceLock != nullptr && WaitForSingleObject(instanceLock, 0) != WAIT_OBJECT_0) {
        CloseHandle(instanceLock);
        for (int i = 0; i < kelvor::kActivationTries; ++i) {
            if (activateRunningInstance(instance)) {
                break;
            }
            Sleep(kelvor::kActivationPauseMs);
        }
        return 0;
    }
    (void)CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        // The inner block destroys the application before CoUninitialize, so its destructor still
        // runs with COM up.
        const auto application = std::make_unique<kelvor::WinApplication>();
        if (application->init(instance, show)) {
            (void)application->runMessageLoop();  // the program ends whatever the code
        }
    }
    CoUninitialize();
    if (instanceLock != nullptr) {
        // A semaphore is not given back when its holder ends, so the count is restored explicitly.
        ReleaseSemaphore(instanceLock, 1, nullptr);
        CloseHandle(instanceLock);
    }
    return 0;
}
