// Keeps the backlight on while the program navigates: the backlight device held at full power,
// and a thread that tells the device every few seconds that it is in use (an idle-timer reset
// and a press and release of a key that no program acts on).
#pragma once

#include <windows.h>

#include <cstdint>

namespace kelvor {

class BacklightKeepAlive {
public:
    static constexpr DWORD kIntervalMs = 5000;
    static constexpr BYTE kKeepAliveKey = 0x87;

    BacklightKeepAlive() = default;
    ~BacklightKeepAlive() { turnOff(); }
    BacklightKeepAlive(const BacklightKeepAlive&) = delete;
    BacklightKeepAlive& operator=(const BacklightKeepAlive&) = delete;

    // Takes the power requirement and starts the thread; nothing when already on.
    void turnOn();
    // Stops the thread, waits for its end and lets the requirement go; nothing when off.
    void turnOff();
    bool isOn() const { return thread_ != nullptr; }

private:
    static DWORD WINAPI run(LPVOID parameter);
    void releaseRequirement();

    HANDLE requirement_ = nullptr;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
};

}  // namespace kelvor
