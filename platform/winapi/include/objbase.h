#pragma once
// The start of COM: each thread initialises and uninitialises it, and GUIDs are made here. The
// objects themselves come through CoCreateInstance where a family builds them.

#include "windef.h"

typedef LONG HRESULT;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000eu);
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Counted per thread: S_OK for the thread's first call, S_FALSE for each further one; a
// reserved pointer that is not null is E_INVALIDARG.
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
// Drops one count of the calling thread; nothing when it has none.
void CoUninitialize();
// A random GUID (version 4).
HRESULT CoCreateGuid(GUID* pguid);
// The braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex) and its zero
// into lpsz; the characters written with the zero, or 0 when cchMax is below 39.
int StringFromGUID2(const GUID& rguid, LPWSTR lpsz, int cchMax);
