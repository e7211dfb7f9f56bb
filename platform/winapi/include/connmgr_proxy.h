#pragma once
// The proxy configuration that the connection manager's proxy provider fills in for a
// connection (ConnMgrProviderMessage with IID_ConnPrv_IProxyExtension).

#include "connmgr.h"
#include "windef.h"

inline constexpr DWORD CMPROXY_PROXYSERVER_MAXSIZE = 256;
inline constexpr DWORD CMPROXY_USERNAME_MAXSIZE = 32;
inline constexpr DWORD CMPROXY_PASSWORD_MAXSIZE = 32;
inline constexpr DWORD CMPROXY_PROXYOVERRIDE_MAXSIZE = 256;
inline constexpr DWORD CMPROXY_EXTRACONFIG_MAXSIZE = 64;

// dwType is CONNMGR_FLAG_PROXY_HTTP for an HTTP proxy.
typedef struct _PROXY_CONFIG {
    DWORD dwType;
    BOOL dwEnable;
    WCHAR szProxyServer[CMPROXY_PROXYSERVER_MAXSIZE];
    WCHAR szUsername[CMPROXY_USERNAME_MAXSIZE];
    WCHAR szPassword[CMPROXY_PASSWORD_MAXSIZE];
    WCHAR szProxyOverride[CMPROXY_PROXYOVERRIDE_MAXSIZE];
    WCHAR szExtraInfo[CMPROXY_EXTRACONFIG_MAXSIZE];
} PROXY_CONFIG;

inline constexpr GUID IID_ConnPrv_IProxyExtension = {
    0xaf96b0bd, 0xa481, 0x482c, {0xa0, 0x94, 0xa8, 0x44, 0x87, 0x67, 0xa0, 0xc0}};
