#pragma once
// The phone's extended telephony on an open cellular line: the line's general information
// (maker, model, revision, serial number and subscriber number) and its network registration.
// The program imports these from "cellcore.dll" by ordinal; the stand-in answers from the
// device folder's "phone.txt" (see platform/winapi/src/DeviceFolder.h).

#include "tapi.h"

inline constexpr DWORD LINEREGSTATUS_UNKNOWN = 0x00000001;
inline constexpr DWORD LINEREGSTATUS_DENIED = 0x00000002;
inline constexpr DWORD LINEREGSTATUS_UNREGISTERED = 0x00000004;
inline constexpr DWORD LINEREGSTATUS_ATTEMPTING = 0x00000008;
inline constexpr DWORD LINEREGSTATUS_HOME = 0x00000010;
inline constexpr DWORD LINEREGSTATUS_ROAMING = 0x00000020;
inline constexpr DWORD LINEREGSTATUS_DIGITAL = 0x00000040;
inline constexpr DWORD LINEREGSTATUS_ANALOG = 0x00000080;

#pragma pack(push, 1)

// The texts are UTF-16 with their end, each at its offset from the record's start.
typedef struct linegeneralinfo_tag {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwManufacturerSize;
    DWORD dwManufacturerOffset;
    DWORD dwModelSize;
    DWORD dwModelOffset;
    DWORD dwRevisionSize;
    DWORD dwRevisionOffset;
    DWORD dwSerialNumberSize;
    DWORD dwSerialNumberOffset;
    DWORD dwSubscriberNumberSize;
    DWORD dwSubscriberNumberOffset;
} LINEGENERALINFO, *LPLINEGENERALINFO;

#pragma pack(pop)

// Fills the record up to its dwTotalSize and sets dwNeededSize; LINEERR_STRUCTURETOOSMALL when
// dwTotalSize is below the fixed part.
LONG lineGetGeneralInfo(HLINE hLine, LPLINEGENERALINFO lpLineGeneralInfo);
// The registration state, one LINEREGSTATUS_ bit.
LONG lineGetRegisterStatus(HLINE hLine, LPDWORD lpdwRegStatus);

typedef LONG (*LineGetGeneralInfoProc)(HLINE, LPLINEGENERALINFO);
typedef LONG (*LineGetRegisterStatusProc)(HLINE, LPDWORD);
typedef LONG (*TapiRequestMakeCallProc)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);

// The stand-in's ordinals of the calls in "cellcore.dll".
inline constexpr WORD kLineGetGeneralInfoOrdinal = 101;
inline constexpr WORD kLineGetRegisterStatusOrdinal = 102;
inline constexpr WORD kTapiRequestMakeCallOrdinal = 103;
