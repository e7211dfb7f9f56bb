#include "platform/wince/BacklightKeepAlive.h"

#include <pm.h>

namespace kelvor {

void BacklightKeepAlive::turnOn() {
    if (isOn()) {
        return;
    }
    requirement_ = SetPowerRequirement(const_cast<char16_t*>(u"BKL1:"), D0, POWER_NAME, nullptr, 0);
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = stop_ == nullptr
                  ? nullptr
                  : CreateThread(nullptr, 0, &BacklightKeepAlive::run, stop_, 0, nullptr);
    if (thread_ == nullptr) {
        if (stop_ != nullptr) {
            CloseHandle(stop_);
            stop_ = nullptr;
        }
        releaseRequirement();
    }
}

void BacklightKeepAlive::turnOff() {
    if (!isOn()) {
        return;
    }
    // The thread ends at its next wait, never inside the key or idle-timer call, where ending
    // it from outside could leave a lock of the system held.
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(stop_);
    thread_ = nullptr;
    stop_ = nullptr;
    releaseRequirement();
}

void BacklightKeepAlive::releaseRequirement() {
    if (requirement_ != nullptr) {
        (void)ReleasePowerRequirement(requirement_);
        requirement_ = nullptr;
    }
}

DWORD WINAPI BacklightKeepAlive::run(LPVOID parameter) {
    HANDLE stop = static_cast<HANDLE>(parameter);
    do {
        SystemIdleTimerReset();
        keybd_event(kKeepAliveKey, 0, KEYEVENTF_EXTENDEDKEY, 0);
        keybd_event(kKeepAliveKey, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
    } while (WaitForSingleObject(stop, kIntervalMs) == WAIT_TIMEOUT);
    return 0;
}

}  // namespace kelvor
