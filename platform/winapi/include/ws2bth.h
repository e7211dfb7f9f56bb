#pragma once
// Bluetooth socket addresses: the device's 48-bit address, the service class to look up, and
// the RFCOMM channel.

#include "windef.h"
#include "winsock2.h"

typedef ULONGLONG BTH_ADDR;

inline constexpr int AF_BTH = 32;
inline constexpr int BTHPROTO_RFCOMM = 0x0003;
inline constexpr ULONG BT_PORT_ANY = 0xffffffffu;

#pragma pack(push, 1)
typedef struct _SOCKADDR_BTH {
    USHORT addressFamily;
    BTH_ADDR btAddr;
    GUID serviceClassId;
    ULONG port;
} SOCKADDR_BTH, *PSOCKADDR_BTH;
#pragma pack(pop)
