#pragma once
// Opening documents and addresses with the shell. The verb and the file are written to the
// device's log ("shell execute: <verb> <file>"); only the program's own path starts anything:
// the program root's executable, in the same device folder, detached, its output appended to
// the device folder's "program.out".

#include "objbase.h"
#include "windef.h"
#include "winreg.h"

typedef struct _SHELLEXECUTEINFOW {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    union {
        HANDLE hIcon;
        HANDLE hMonitor;
    };
    HANDLE hProcess;
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;

inline constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
inline constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

// TRUE with hInstApp 33 (above 32: done) when the structure's size is right and a file is
// named; FALSE with ERROR_INVALID_PARAMETER otherwise. The program's own path that cannot be
// started gives FALSE with ERROR_FILE_NOT_FOUND (hInstApp 2) or ERROR_ACCESS_DENIED (5). With
// SEE_MASK_NOCLOSEPROCESS a started program's hProcess is a handle that WaitForSingleObject
// takes once it has ended (CloseHandle it); else hProcess is null.
BOOL ShellExecuteEx(SHELLEXECUTEINFOW* pExecInfo);
