#pragma once
// The shell's special folders and its context menu extensions.

#include "unknwn.h"
#include "windef.h"

inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;

// The folder's device path ("\Program Files" for CSIDL_PROGRAM_FILES) into a buffer of MAX_PATH
// units; FALSE for a folder this device does not know.
BOOL SHGetSpecialFolderPath(HWND hwndOwner, LPWSTR lpszPath, int nFolder, BOOL fCreate);

// ---- Context menu extensions ----

inline constexpr UINT CMF_NORMAL = 0x00000000;
inline constexpr UINT CMF_DEFAULTONLY = 0x00000001;

inline constexpr UINT GCS_VERBA = 0x00000000;
inline constexpr UINT GCS_HELPTEXTA = 0x00000001;
inline constexpr UINT GCS_VERBW = 0x00000004;
inline constexpr UINT GCS_HELPTEXTW = 0x00000005;

// What InvokeCommand is asked to run. The verb's field is declared as a narrow text, but this
// device's shell is Unicode throughout: a caller passes the verb as a UTF-16 text (an LPCWSTR in
// the LPCSTR field), which the extension compares unit by unit with its UTF-16 menu texts. A
// value below 0x10000 is not a text but a command offset (MAKEINTRESOURCE).
typedef struct _CMInvokeCommandInfo {
    DWORD cbSize;
    DWORD fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    DWORD dwHotKey;
    HANDLE hIcon;
} CMINVOKECOMMANDINFO, *LPCMINVOKECOMMANDINFO;

// {000214E4-0000-0000-C000-000000000046}
constexpr IID IID_IContextMenu = {
    0x000214e4, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A menu extension: adds its items to a menu the container built, runs the one chosen, and
// names its commands. As for the verb, pszName is a UTF-16 buffer of cchMax units on this device.
struct IContextMenu : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst,
                                                       UINT idCmdLast, UINT uFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE InvokeCommand(LPCMINVOKECOMMANDINFO pici) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR idCmd, UINT uType, UINT* pReserved,
                                                       LPSTR pszName, UINT cchMax) = 0;
};
