#pragma once
// Windows Sockets 2 as far as the GPS reader's Bluetooth link needs it: start-up, stream sockets,
// connect, receive and close. A Bluetooth RFCOMM socket (ws2bth.h) connects to the loopback TCP
// address that the device folder gives its device. A socket closed while another thread waits
// in connect or recv makes that call fail at once with WSAEINTR.

#include "windef.h"

typedef UINT_PTR SOCKET;

inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int AF_UNSPEC = 0;
inline constexpr int AF_INET = 2;
inline constexpr int SOCK_STREAM = 1;
inline constexpr int SOCK_DGRAM = 2;
inline constexpr int IPPROTO_TCP = 6;
inline constexpr int IPPROTO_UDP = 17;

inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAENOMORE = 10102;
inline constexpr int WSA_E_NO_MORE = 10110;
inline constexpr int WSAHOST_NOT_FOUND = 11001;

inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;

// The field order of a 64-bit build, where the pointer comes before the texts.
typedef struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;

struct sockaddr {
    u_short sa_family;
    char sa_data[14];
};
typedef struct sockaddr SOCKADDR;

struct in_addr {
    ULONG s_addr;
};

// An IPv4 address and port, both in network byte order.
struct sockaddr_in {
    short sin_family;
    u_short sin_port;
    struct in_addr sin_addr;
    char sin_zero[8];
};
typedef struct sockaddr_in SOCKADDR_IN;

inline constexpr ULONG INADDR_ANY = 0;

// shutdown's directions.
inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;
typedef struct sockaddr* PSOCKADDR;
typedef struct sockaddr* LPSOCKADDR;

// A host's entry; the field order of a 64-bit build.
struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};
typedef struct hostent HOSTENT;
typedef struct hostent* PHOSTENT;
typedef struct hostent* LPHOSTENT;

// Version 2.2 and below down to 1.1; 0 on success, else the error code (nothing to ask
// WSAGetLastError).
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
// Pairs with one successful WSAStartup.
int WSACleanup();
int WSAGetLastError();

// Bluetooth RFCOMM stream sockets only (AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM).
SOCKET socket(int af, int type, int protocol);
// Takes a SOCKADDR_BTH. A socket whose connect failed may connect again.
int connect(SOCKET s, const struct sockaddr* name, int namelen);
// Bytes received, 0 once the peer closed the link, or SOCKET_ERROR; flags must be 0.
int recv(SOCKET s, char* buf, int len, int flags);
int closesocket(SOCKET s);
// Datagram sockets (AF_INET, SOCK_DGRAM) over the host's UDP.
int bind(SOCKET s, const struct sockaddr* name, int namelen);
// A datagram's bytes (at most len, the rest dropped) and its sender; a socket shut down for
// receiving answers WSAESHUTDOWN, also to a receive it ends while blocked.
int recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromlen);
int sendto(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int tolen);
int shutdown(SOCKET s, int how);
u_short htons(u_short hostshort);
u_short ntohs(u_short netshort);
ULONG htonl(ULONG hostlong);
// The IPv4 addresses of a host name (or a dotted address) after WSAStartup; null with
// WSAHOST_NOT_FOUND when there are none. The entry belongs to the calling thread and lasts
// until its next call.
struct hostent* gethostbyname(const char* name);

// ---- Name-space lookups (the Bluetooth name space only) ----

inline constexpr DWORD NS_BTH = 16;
inline constexpr DWORD LUP_CONTAINERS = 0x0002;
inline constexpr DWORD LUP_RETURN_NAME = 0x0010;
inline constexpr DWORD LUP_RETURN_ADDR = 0x0100;
inline constexpr DWORD LUP_FLUSHCACHE = 0x1000;

typedef struct _SOCKET_ADDRESS {
    LPSOCKADDR lpSockaddr;
    INT iSockaddrLength;
} SOCKET_ADDRESS, *PSOCKET_ADDRESS, *LPSOCKET_ADDRESS;

typedef struct _CSADDR_INFO {
    SOCKET_ADDRESS LocalAddr;
    SOCKET_ADDRESS RemoteAddr;
    INT iSocketType;
    INT iProtocol;
} CSADDR_INFO, *PCSADDR_INFO, *LPCSADDR_INFO;

// The field order of a 64-bit build; the fields the lookup does not use are opaque pointers.
typedef struct _WSAQuerySetW {
    DWORD dwSize;
    LPWSTR lpszServiceInstanceName;
    GUID* lpServiceClassId;
    void* lpVersion;
    LPWSTR lpszComment;
    DWORD dwNameSpace;
    GUID* lpNSProviderId;
    LPWSTR lpszContext;
    DWORD dwNumberOfProtocols;
    void* lpafpProtocols;
    LPWSTR lpszQueryString;
    DWORD dwNumberOfCsAddrs;
    LPCSADDR_INFO lpcsaBuffer;
    DWORD dwOutputFlags;
    void* lpBlob;
} WSAQUERYSETW, *PWSAQUERYSETW, *LPWSAQUERYSETW;

// Begins a lookup of the Bluetooth devices in range (dwNameSpace NS_BTH with LUP_CONTAINERS),
// the device folder's "bluetooth.txt" "device" lines; 0 and the lookup's handle, or
// SOCKET_ERROR (WSAEINVAL for another name space or a missing handle, WSANOTINITIALISED before
// WSAStartup).
INT WSALookupServiceBeginW(LPWSAQUERYSETW lpqsRestrictions, DWORD dwControlFlags,
                           LPHANDLE lphLookup);
// The next device into the result buffer: the set itself, then (as asked) its name and one
// CSADDR_INFO whose remote address is a SOCKADDR_BTH. SOCKET_ERROR with WSA_E_NO_MORE after
// the last, WSAEFAULT (and the size needed) when the buffer is too small, WSAEINVAL for an
// unknown handle.
INT WSALookupServiceNextW(HANDLE hLookup, DWORD dwControlFlags, LPDWORD lpdwBufferLength,
                          LPWSAQUERYSETW lpqsResults);
// Ends the lookup and frees its handle; SOCKET_ERROR with WSAEINVAL for an unknown handle.
INT WSALookupServiceEnd(HANDLE hLookup);
