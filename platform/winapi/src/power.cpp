// Power family of the stand-in Windows API: power requirements and the idle timer, each call
// logged to the device folder's "log/power" (see DeviceFolder.h).

#include <pm.h>
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/winapi/src/DeviceFolder.h"
#include "foundation/Utf8.h"

namespace kelvor {
namespace {

// Hands out a handle for each power requirement and writes a log line when one is taken, when it
// is released and when the idle timer is reset. No power state is changed here. The table of held
// requirements remembers the device name, because a release passes only the handle and its log
// line needs the name.
constexpr const char* kPowerLog = "log/power";

// The requirements held, by handle, with their device's name.
class Requirements {
public:
    static Requirements& instance() {
        static Requirements* const requirements = new Requirements();
        return *requirements;
    }

    HANDLE add(const std::string& device) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto token = std::make_unique<std::string>(device);
        // The heap address of the name doubles as the handle, distinct from every other one held.
        // Moving the unique_ptr into the map doesn't move the string, so the address stays good
        // until removal. Two requirements for one device get separate handles.
        HANDLE handle = token.get();
        held_[handle] = std::move(token);
        return handle;
    }
    bool remove(HANDLE handle, std::string& device) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = held_.find(handle);
        if (found == held_.end()) {
            return false;
        }
        // Copied out before the erase, which destroys the stored string.
        device = *found->second;
        held_.erase(found);
        return true;
    }

private:
    std::mutex mutex_;
    std::map<HANDLE, std::unique_ptr<std::string>> held_;
};

}  // namespace
}  // namespace kelvor

HANDLE SetPowerRequirement(PVOID pvDevice, CEDEVICE_POWER_STATE DeviceState, ULONG DeviceFlags,
                           PVOID pvSystemState, ULONG StateFlags) {
    (void)pvSystemState;
    (void)StateFlags;
    // Without POWER_NAME the pointer isn't declared to be a name, and it is read as wide text
    // below.
    if (pvDevice == nullptr || (DeviceFlags & POWER_NAME) == 0 || DeviceState < D0 ||
        DeviceState > D4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string device = kelvor::utf8Of(static_cast<LPCWSTR>(pvDevice));
    // Logged before the handle exists, so "require" precedes its "release". Device "BKL1:" at D0
    // gives "require BKL1: D0".
    kelvor::DeviceFolder::appendLine(kelvor::kPowerLog,
                                     "require " + device + " D" + std::to_string(DeviceState));
    return kelvor::Requirements::instance().add(device);
}

DWORD ReleasePowerRequirement(HANDLE hPowerReq) {
    std::string device;
    if (!kelvor::Requirements::instance().remove(hPowerReq, device)) {
        return ERROR_INVALID_HANDLE;
    }
    kelvor::DeviceFolder::appendLine(kelvor::kPowerLog, "release " + device);
    return ERROR_SUCCESS;
}

void SystemIdleTimerReset() {
    kelvor::DeviceFolder::appendLine(kelvor::kPowerLog, "idle timer reset");
}
