#pragma once
// Snapshots of the device's processes. On this platform the processes are those that use the
// same device folder and are alive; the program reports its executable as "KelvorNav.exe", any
// other process its own executable's file name with ".exe".

#include "windef.h"

inline constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;

typedef struct tagPROCESSENTRY32W {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    ULONG_PTR th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    WCHAR szExeFile[MAX_PATH];
} PROCESSENTRY32W, *PPROCESSENTRY32W, *LPPROCESSENTRY32W;

// Only TH32CS_SNAPPROCESS is taken (ERROR_INVALID_PARAMETER otherwise); INVALID_HANDLE_VALUE on
// failure.
HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
// The first and the next process of the snapshot; FALSE with ERROR_NO_MORE_FILES after the last,
// ERROR_INVALID_PARAMETER when dwSize is below the structure's size.
BOOL Process32FirstW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe);
BOOL Process32NextW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe);
BOOL CloseToolhelp32Snapshot(HANDLE hSnapshot);
