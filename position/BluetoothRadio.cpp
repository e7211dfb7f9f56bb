#include "position/BluetoothRadio.h"

#include <bthutil.h>
#include <windows.h>

#include <atomic>

namespace kelvor {
namespace {

constexpr char16_t kLibraryName[] = u"bthutil.dll";
constexpr DWORD kSwitchOnMode = BTH_DISCOVERABLE;

// The mode before the program switched the radio on: one value for the process.
std::atomic<DWORD>& rememberedMode() {
    static std::atomic<DWORD> mode{BTH_CONNECTABLE};
    return mode;
}

// The utility library for the span of one call.
class UtilityLibrary {
public:
    UtilityLibrary() : module_(LoadLibraryW(kLibraryName)) {}
    ~UtilityLibrary() {
        if (module_ != nullptr) {
            (void)FreeLibrary(module_);  // nothing to do about a library that will not go
        }
    }
    UtilityLibrary(const UtilityLibrary&) = delete;
    UtilityLibrary& operator=(const UtilityLibrary&) = delete;

    BthGetModeProc getMode() const {
        return module_ == nullptr ? nullptr
                                  : reinterpret_cast<BthGetModeProc>(reinterpret_cast<void (*)()>(
                                        GetProcAddress(module_, MAKEINTRESOURCEA(kBthGetModeOrdinal))));
    }
    BthSetModeProc setMode() const {
        return module_ == nullptr ? nullptr
                                  : reinterpret_cast<BthSetModeProc>(reinterpret_cast<void (*)()>(
                                        GetProcAddress(module_, MAKEINTRESOURCEA(kBthSetModeOrdinal))));
    }

private:
    HMODULE module_;
};

DWORD readMode(BthGetModeProc getMode) {
    DWORD mode = BTH_POWER_OFF;
    if (getMode(&mode) != static_cast<int>(ERROR_SUCCESS)) {
        return BTH_POWER_OFF;
    }
    return mode;
}

}  // namespace

void setBluetoothRadioOn(bool on) {
    const UtilityLibrary library;
    const BthGetModeProc getMode = library.getMode();
    const BthSetModeProc setMode = library.setMode();
    if (getMode == nullptr || setMode == nullptr) {
        return;
    }
    if (!on) {
        (void)setMode(rememberedMode().load());  // a refused mode leaves the radio as it is
        return;
    }
    const DWORD mode = readMode(getMode);
    rememberedMode().store(mode);
    if (mode != BTH_POWER_OFF) {
        return;
    }
    (void)setMode(kSwitchOnMode);  // whether it came on is read below
    for (int32_t poll = 0; poll < kRadioPolls; ++poll) {
        Sleep(kRadioPollMs);
        if (readMode(getMode) != BTH_POWER_OFF) {
            return;
        }
    }
}

}  // namespace kelvor
