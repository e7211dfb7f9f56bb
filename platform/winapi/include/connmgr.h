#pragma once
// The connection manager of the device library "cellcore.dll": the status of a data
// connection, its synchronous establishment to a destination network, a message to one of its
// providers (the proxy configuration, connmgr_proxy.h), the release of a connection and the
// enumeration of the destination networks. The program loads the library by name and its
// functions by name, the enumeration by ordinal. The stand-in answers from the device folder's
// "connmgr.txt" and the networks provisioned there, and logs each call (see
// platform/winapi/src/DeviceFolder.h).

#include "objbase.h"
#include "windef.h"

inline constexpr DWORD CONNMGR_STATUS_UNKNOWN = 0x00;
inline constexpr DWORD CONNMGR_STATUS_CONNECTED = 0x10;
inline constexpr DWORD CONNMGR_STATUS_DISCONNECTED = 0x20;
inline constexpr DWORD CONNMGR_STATUS_CONNECTIONFAILED = 0x21;

inline constexpr DWORD CONNMGR_PARAM_GUIDDESTNET = 0x1;
inline constexpr DWORD CONNMGR_FLAG_PROXY_HTTP = 0x1;
inline constexpr DWORD CONNMGR_PRIORITY_USERINTERACTIVE = 0x08000;

inline constexpr int CONNMGR_MAX_DESC = 128;

// One destination network: its id, its name (NUL-terminated) and whether it is secure.
typedef struct _CONNMGR_DESTINATION_INFO {
    GUID guid;
    WCHAR szDescription[CONNMGR_MAX_DESC];
    BOOL fSecure;
} CONNMGR_DESTINATION_INFO;

// The stand-in's ordinal of the destination enumeration in "cellcore.dll".
inline constexpr WORD kConnMgrEnumDestinationsOrdinal = 1;

typedef struct _CONNMGR_CONNECTIONINFO {
    DWORD cbSize;
    DWORD dwParams;
    DWORD dwFlags;
    DWORD dwPriority;
    BOOL bExclusive;
    BOOL bDisabled;
    GUID guidDestNet;
    HWND hWnd;
    UINT uMsg;
    LPARAM lParam;
    ULONG ulMaxCost;
    ULONG ulMinRcvBw;
    ULONG ulMaxConnLatency;
} CONNMGR_CONNECTIONINFO;

// The well-known destination networks.
inline constexpr GUID IID_DestNetInternet = {
    0x436ef144, 0xb4fb, 0x4863, {0xa0, 0x41, 0x8f, 0x90, 0x5a, 0x62, 0xc5, 0x72}};
inline constexpr GUID IID_DestNetCorp = {
    0xa1182988, 0x0d73, 0x439e, {0x87, 0xad, 0x2a, 0x5b, 0x36, 0x9f, 0x80, 0x8b}};
inline constexpr GUID IID_DestNetWAP = {
    0x7022e968, 0x5a97, 0x4051, {0xbc, 0x1c, 0xc5, 0x78, 0xe2, 0xfb, 0xa5, 0xd9}};
inline constexpr GUID IID_DestNetSecureWAP = {
    0xf28d1f74, 0x72be, 0x4394, {0xa4, 0xa7, 0x4e, 0x29, 0x62, 0x19, 0x39, 0x0c}};

// The status of a connection handle.
HRESULT ConnMgrConnectionStatus(HANDLE hConnection, DWORD* pdwStatus);
// Connects to pConnInfo's destination and waits up to dwTimeout ms; S_OK with the new handle.
HRESULT ConnMgrEstablishConnectionSync(CONNMGR_CONNECTIONINFO* pConnInfo, HANDLE* phConnection,
                                       DWORD dwTimeout, DWORD* pdwStatus);
// Hands pParams (cbParamSize bytes) to the provider; its answer comes back in pParams.
HRESULT ConnMgrProviderMessage(HANDLE hConnection, const GUID* pguidProvider, DWORD* pdwIndex,
                               DWORD dwMsg1, DWORD dwMsg2, PBYTE pParams, ULONG cbParamSize);
// lCache 0: the connection is not kept for another user.
HRESULT ConnMgrReleaseConnection(HANDLE hConnection, LONG lCache);

// The destination network at nIndex (0, 1, ...) into pDestInfo; a failure past the last one.
HRESULT ConnMgrEnumDestinations(int nIndex, CONNMGR_DESTINATION_INFO* pDestInfo);

typedef HRESULT (*ConnMgrEnumDestinationsProc)(int, CONNMGR_DESTINATION_INFO*);
typedef HRESULT (*ConnMgrConnectionStatusProc)(HANDLE, DWORD*);
typedef HRESULT (*ConnMgrEstablishConnectionSyncProc)(CONNMGR_CONNECTIONINFO*, HANDLE*, DWORD,
                                                      DWORD*);
typedef HRESULT (*ConnMgrProviderMessageProc)(HANDLE, const GUID*, DWORD*, DWORD, DWORD, PBYTE,
                                              ULONG);
typedef HRESULT (*ConnMgrReleaseConnectionProc)(HANDLE, LONG);
