#pragma once
// Opening documents and addresses with the shell. Nothing is started on this platform: the verb
// and the file are written to the device's log ("shell execute: <verb> <file>").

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
// named; FALSE with ERROR_INVALID_PARAMETER otherwise. hProcess is left null.
BOOL ShellExecuteEx(SHELLEXECUTEINFOW* pExecInfo);
