#pragma once
// The device shell's extras: the full-screen call, which shows or hides the task bar, the input
// panel's button and the start icon for a window, the extra controls' initialisation, and the
// contact chooser. The shell's state is written to "shell.txt" of the device folder (see
// DeviceFolder.h); the chooser's picks come from its "chooser.txt".

#include "oaidl.h"
#include "pimstore.h"
#include "windef.h"

inline constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
inline constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
inline constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
inline constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
inline constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
inline constexpr DWORD SHFS_HIDESTARTICON = 0x0020;

// FALSE with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
BOOL SHFullScreen(HWND hwndRequester, DWORD dwState);
BOOL SHInitExtraControls();

// The contact chooser's flags.
inline constexpr DWORD CCF_HIDENEW = 0x01;
inline constexpr DWORD CCF_CHOOSECONTACTONLY = 0x02;
inline constexpr DWORD CCF_CHOOSEPROPERTYONLY = 0x04;
inline constexpr DWORD CCF_RETURNCONTACTNAME = 0x08;
inline constexpr DWORD CCF_RETURNPROPERTYVALUE = 0x10;

typedef struct tagCHOOSECONTACT {
    UINT cbSize;
    HWND hwndOwner;
    DWORD dwFlags;
    LPCWSTR lpstrTitle;
    LPCWSTR lpstrChoosePropText;
    LPCWSTR lpstrRestrictContacts;
    LPCWSTR lpstrIncrSrchFailText;
    UINT cRequiredProperties;
    const CEPROPID* rgpropidRequiredProperties;
    // Out: the chosen contact's object id; with CCF_RETURNCONTACTNAME its name; with
    // CCF_RETURNPROPERTYVALUE the chosen property and its text (texts freed by the caller with
    // SysFreeString).
    CEOID oidContactID;
    BSTR bstrContactName;
    CEPROPID propidSelected;
    BSTR bstrPropertyValueSelected;
} CHOOSECONTACT, *LPCHOOSECONTACT;

// The stand-in's ordinal of the chooser in "aygshell.dll".
inline constexpr WORD kChooseContactOrdinal = 3;

// Lets the user pick a contact, or one of the required properties of a contact; S_OK with the
// pick in pcc, E_ABORT when the user cancels, E_INVALIDARG for a bad record, E_FAIL when the
// picked contact has none of the required properties.
HRESULT ChooseContact(LPCHOOSECONTACT pcc);

typedef HRESULT (*ChooseContactProc)(LPCHOOSECONTACT);
