#pragma once
// The Bluetooth utility library ("bthutil.dll"): the radio's mode, read and set through its
// exports by ordinal.

#include "windef.h"

// Radio modes.
inline constexpr DWORD BTH_POWER_OFF = 0;
inline constexpr DWORD BTH_CONNECTABLE = 1;
inline constexpr DWORD BTH_DISCOVERABLE = 2;

// The ordinals of the library's two exports.
inline constexpr WORD kBthSetModeOrdinal = 1;
inline constexpr WORD kBthGetModeOrdinal = 2;

typedef int (*BthSetModeProc)(DWORD dwMode);
typedef int (*BthGetModeProc)(DWORD* pdwMode);

// The radio's mode from the device folder's "bluetooth.txt" ("radio MODE POLLS"): 0 (ERROR_SUCCESS)
// and the mode, or ERROR_INVALID_PARAMETER for a null pointer.
int BthGetMode(DWORD* pdwMode);
// Sets the mode; a radio switched on from off reads as off for the line's POLLS reads first
// ("never": it stays off). Each call appends "bluetooth: set mode N" to the device's log.
int BthSetMode(DWORD dwMode);
