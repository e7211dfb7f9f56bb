#pragma once
// The soft input panel (the on-screen keyboard): its rectangle on the screen and its state
// flags, kept in "sip.txt" of the device folder (see DeviceFolder.h) so that tests set and read
// them.

#include "windef.h"

inline constexpr DWORD SIPF_OFF = 0x00000000;
inline constexpr DWORD SIPF_ON = 0x00000001;
inline constexpr DWORD SIPF_DOCKED = 0x00000002;
inline constexpr DWORD SIPF_LOCKED = 0x00000004;

typedef struct tagSIPINFO {
    DWORD cbSize;
    DWORD fdwFlags;
    RECT rcVisibleDesktop;
    RECT rcSipRect;
    DWORD dwImDataSize;
    void* pvImData;
} SIPINFO;

// FALSE with ERROR_INVALID_PARAMETER when cbSize is not the structure's size. The visible
// desktop is the screen above the panel when it is on, else the whole screen.
BOOL SipGetInfo(SIPINFO* pSipInfo);
// Takes the flags and the panel's rectangle.
BOOL SipSetInfo(SIPINFO* pSipInfo);
// SIPF_ON or SIPF_OFF switch the panel on or off; other values are refused.
BOOL SipShowIM(DWORD dwFlag);
