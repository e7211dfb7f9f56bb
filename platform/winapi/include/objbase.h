#pragma once
// COM: each thread initialises and uninitialises it; objects come from in-process servers,
// shared libraries that the registry names under HKEY_CLASSES_ROOT "CLSID\{clsid}\InprocServer32"
// (the key's default value is the library's path: an absolute path of this machine, or a
// device path). A library stays loaded until its DllCanUnloadNow agrees to go, asked by
// CoFreeUnusedLibraries and by a thread's last CoUninitialize.

#include "oaidl.h"
#include "oleauto.h"
#include "unknwn.h"
#include "windef.h"
#include "winerror.h"

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Counted per thread: S_OK for the thread's first call, S_FALSE for each further one; a
// reserved pointer that is not null is E_INVALIDARG.
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
// Drops one count of the calling thread; nothing when it has none.
void CoUninitialize();
// A random GUID (version 4).
HRESULT CoCreateGuid(GUID* pguid);

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_ALL = 0x17;

struct COSERVERINFO;

// The class object of rclsid as riid. Only in-process servers are found: REGDB_E_CLASSNOTREG
// when the class has no InprocServer32 entry (or the context lacks CLSCTX_INPROC_SERVER),
// CO_E_DLLNOTFOUND when its library does not load, CO_E_ERRORINDLL when the library has no
// DllGetClassObject, CO_E_NOTINITIALIZED before the thread's CoInitializeEx; otherwise what
// the library's DllGetClassObject answers (CLASS_E_CLASSNOTAVAILABLE for a class it lacks).
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo,
                         REFIID riid, LPVOID* ppv);
// A new object of rclsid as riid through its class factory; the errors of CoGetClassObject,
// E_POINTER for a null ppv, and E_NOINTERFACE (with *ppv null) for an interface it lacks.
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv);
// Unloads every library whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// "{6BF52A52-394A-11D3-B153-00C04F79FAA6}" with its zero into lpsz (39 units); the units
// written with the zero, or 0 when cchMax is too small.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
// The GUID of such a text (hex digits of either case); CO_E_CLASSSTRING when it is not one.
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);

// What an in-process server exports, with C names.
typedef HRESULT (*LPFNGETCLASSOBJECT)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
typedef HRESULT (*LPFNCANUNLOADNOW)();
