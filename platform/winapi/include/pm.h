#pragma once
// Power management: a requirement that keeps a device (the backlight "BKL1:") at a power state
// while it is held. The stand-in logs each call to the device folder's "log/power" (see
// platform/winapi/src/DeviceFolder.h).

#include "windef.h"

typedef enum _CEDEVICE_POWER_STATE {
    PwrDeviceUnspecified = -1,
    D0 = 0,
    D1,
    D2,
    D3,
    D4,
    PwrDeviceMaximum
} CEDEVICE_POWER_STATE,
    *PCEDEVICE_POWER_STATE;

// pvDevice is the device's name when DeviceFlags has POWER_NAME.
inline constexpr ULONG POWER_NAME = 0x00000001;
inline constexpr ULONG POWER_FORCE = 0x00001000;

// A handle of the requirement; null with ERROR_INVALID_PARAMETER for an unnamed device or a
// state outside D0..D4.
HANDLE SetPowerRequirement(PVOID pvDevice, CEDEVICE_POWER_STATE DeviceState, ULONG DeviceFlags,
                           PVOID pvSystemState, ULONG StateFlags);
// ERROR_SUCCESS, or ERROR_INVALID_HANDLE for a handle that is not held.
DWORD ReleasePowerRequirement(HANDLE hPowerReq);
