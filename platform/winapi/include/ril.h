#pragma once
// The radio interface layer of "ril.dll": a client handle, and the cell tower the phone is
// camped on, asked for with a command whose answer comes later through the result callback on
// the layer's own thread. The stand-in answers from the device folder's "cell.txt" (see
// platform/winapi/src/DeviceFolder.h).

#include "windef.h"
#include "winerror.h"

typedef HANDLE HRIL;
typedef HRIL* LPHRIL;

inline constexpr DWORD RIL_RESULT_OK = 0x00000001;
inline constexpr DWORD RIL_NCLASS_ALL = 0x00ff0000;

// Which fields of the cell tower record hold a value.
inline constexpr DWORD RIL_PARAM_CTI_MOBILECOUNTRYCODE = 0x00000001;
inline constexpr DWORD RIL_PARAM_CTI_MOBILENETWORKCODE = 0x00000002;
inline constexpr DWORD RIL_PARAM_CTI_LOCATIONAREACODE = 0x00000004;
inline constexpr DWORD RIL_PARAM_CTI_CELLID = 0x00000008;

inline constexpr DWORD MAXLENGTH_BCCH = 48;
inline constexpr DWORD MAXLENGTH_NMR = 16;

typedef struct rilcelltowerinfo_tag {
    DWORD cbSize;
    DWORD dwParams;
    DWORD dwMobileCountryCode;
    DWORD dwMobileNetworkCode;
    DWORD dwLocationAreaCode;
    DWORD dwCellID;
    DWORD dwBaseStationID;
    DWORD dwBroadcastControlChannel;
    DWORD dwRxLevel;
    DWORD dwRxLevelFull;
    DWORD dwRxLevelSub;
    DWORD dwRxQuality;
    DWORD dwRxQualityFull;
    DWORD dwRxQualitySub;
    DWORD dwIdleTimeSlot;
    DWORD dwTimingAdvance;
    DWORD dwGPRSCellID;
    DWORD dwGPRSBaseStationID;
    DWORD dwNumBCCH;
    BYTE rgbBCCH[MAXLENGTH_BCCH];
    BYTE rgbNMR[MAXLENGTH_NMR];
} RILCELLTOWERINFO, *LPRILCELLTOWERINFO;

// The callbacks' parameter is the one given to RIL_Initialize. It is as wide as a pointer here,
// as it is on the phone, so that it can carry the client's object.
typedef void(CALLBACK* RILRESULTCALLBACK)(DWORD dwCode, HRESULT hrCmdID, const void* lpData,
                                          DWORD cbData, DWORD_PTR dwParam);
typedef void(CALLBACK* RILNOTIFYCALLBACK)(DWORD dwCode, const void* lpData, DWORD cbData,
                                          DWORD_PTR dwParam);

// Registers the client: each answer of its commands comes to pfnResult.
HRESULT RIL_Initialize(DWORD dwIndex, RILRESULTCALLBACK pfnResult, RILNOTIFYCALLBACK pfnNotify,
                       DWORD dwNotificationClasses, DWORD_PTR dwParam, LPHRIL lphRil);
// Asks for the cell tower; a positive command id that the answer will carry, or an error.
HRESULT RIL_GetCellTowerInfo(HRIL hRil);
// Ends the client: answers still on their way are dropped, and none comes after it returns.
HRESULT RIL_Deinitialize(HRIL hRil);

typedef HRESULT (*RIL_InitializeProc)(DWORD, RILRESULTCALLBACK, RILNOTIFYCALLBACK, DWORD, DWORD_PTR,
                                      LPHRIL);
typedef HRESULT (*RIL_GetCellTowerInfoProc)(HRIL);
typedef HRESULT (*RIL_DeinitializeProc)(HRIL);
