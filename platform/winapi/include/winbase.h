#pragma once
// Kernel services: threads, events, semaphores, critical sections, waits, the tick count, the last
// error, handles, files and folders, serial ports opened by name ("COM1:") with their line
// settings and read time-outs, local time and the time zone, and modules.

#include "windef.h"
#include "winerror.h"

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Overlapped reads are not offered: every call that takes one wants it null.
struct _OVERLAPPED;
typedef struct _OVERLAPPED OVERLAPPED;
typedef struct _OVERLAPPED* LPOVERLAPPED;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

inline constexpr DWORD INFINITE = 0xffffffffu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xffffffffu;
inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD CREATE_SUSPENDED = 0x4;

// ---- Threads ----

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

// Runs start(parameter) on a new thread. The handle is signalled when the thread has ended and
// stays valid until closed; the thread's exit code is start's result. Creation flags other than 0
// are refused.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId);
// STILL_ACTIVE while the thread runs, then its exit code.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// Ends a thread from outside, with dwExitCode as its exit code. Here the thread ends at its next
// blocking call (or at once when it is in one), its stack unwound; wait on the handle for the
// end. A thread that has ended is left as it is.
BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode);
DWORD GetCurrentThreadId();
void Sleep(DWORD dwMilliseconds);
// Milliseconds of a monotonic clock; wraps after about 49.7 days.
DWORD GetTickCount();

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// ---- Events and waits ----

// A named event is one object for the whole process: creating a name that exists gives a new
// handle to it (the flags are then ignored) and sets the last error to ERROR_ALREADY_EXISTS.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
// WAIT_OBJECT_0 once the event, semaphore or thread is signalled (an automatic-reset event is
// reset by the wait that takes it, a semaphore's count drops by one), WAIT_TIMEOUT after the given
// milliseconds, WAIT_FAILED for a handle that cannot be waited on.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// ---- Semaphores ----

inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002;
inline constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001f0003;

// A named semaphore is one object for every process of the device: creating a name that exists
// opens it (the counts given are then ignored) and sets the last error to ERROR_ALREADY_EXISTS.
// It lives while any process holds a handle to it, so the count of a process that died while
// holding it is not kept for the next one. Unnamed ones belong to the process.
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount,
                        LONG lMaximumCount, LPCWSTR lpName);
// Adds lReleaseCount; refused with ERROR_TOO_MANY_POSTS when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);

// Closes any handle of the kernel; a read blocked on a closed port returns at once with
// ERROR_OPERATION_ABORTED.
BOOL CloseHandle(HANDLE hObject);

// ---- Critical sections ----

// Recursive: the owning thread may enter again and leaves as often as it entered. The fields
// are this platform's own; code never reads them.
typedef struct _CRITICAL_SECTION {
    void* lock;
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// ---- Files and serial ports ----

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xffffffffu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xffffffffu;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xffffffffu;
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

// Paths are absolute device paths with "\" (or "/") between folders. Those under the program's
// folder "\Program Files\Kelvor Navigator" lead to the program root on this machine (the folder
// named by KELVOR_ROOT, else the executable's); every other one to "files/" of the device folder.
// A ".." step, a relative path or a ':' in a name leads nowhere (ERROR_INVALID_NAME or
// ERROR_PATH_NOT_FOUND).
//
// Opens a file by its path, or a serial port by its device name ("COM4:", "GPD0:"), which the
// device folder maps to a terminal or a file. A port is opened once at a time, for reading, with
// OPEN_EXISTING. A file opened with share mode 0 is opened once at a time on the device (another
// open gets ERROR_SHARING_VIOLATION); CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS
// when the file was there. A missing folder is ERROR_PATH_NOT_FOUND.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Reads a file at its position (0 bytes read at its end), or a port as its time-outs say;
// lpOverlapped must be null. ERROR_ACCESS_DENIED for a file not opened for reading.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
// Writes to a file at its position; lpOverlapped must be null. ERROR_ACCESS_DENIED for a file
// not opened for writing.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// The new position's low half (INVALID_SET_FILE_POINTER on failure, with the last error set);
// without lpDistanceToMoveHigh the distance is a signed 32-bit value.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                     DWORD dwMoveMethod);
// Cuts the file at its position.
BOOL SetEndOfFile(HANDLE hFile);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
// ERROR_ALREADY_EXISTS when a file or folder has the name, ERROR_PATH_NOT_FOUND when the folder
// above it is missing.
BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_NORMAL or FILE_ATTRIBUTE_READONLY;
// INVALID_FILE_ATTRIBUTES when nothing has the name.
DWORD GetFileAttributesW(LPCWSTR lpFileName);
// Files only: a folder is ERROR_ACCESS_DENIED.
BOOL DeleteFileW(LPCWSTR lpFileName);
// Renames a file or folder; refused with ERROR_ALREADY_EXISTS when the new name is taken.
BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
// The source file takes the place of the destination file, which must exist, in one step: the
// destination is the old or the new file at every moment.
BOOL DeleteAndRenameFile(LPCWSTR lpszDestFile, LPCWSTR lpszSourceFile);
// The program's own module file name, "\Program Files\Kelvor Navigator\KelvorNav.exe", for
// the null module; a loaded shared library's path for its handle. A buffer too small receives
// what fits, terminated, the result is nSize and the last error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
// Writes the text to the standard error output, where a debugger would show it.
void OutputDebugStringW(LPCWSTR lpOutputString);

inline constexpr DWORD CBR_110 = 110;
inline constexpr DWORD CBR_300 = 300;
inline constexpr DWORD CBR_600 = 600;
inline constexpr DWORD CBR_1200 = 1200;
inline constexpr DWORD CBR_2400 = 2400;
inline constexpr DWORD CBR_4800 = 4800;
inline constexpr DWORD CBR_9600 = 9600;
inline constexpr DWORD CBR_19200 = 19200;
inline constexpr DWORD CBR_38400 = 38400;
inline constexpr DWORD CBR_57600 = 57600;
inline constexpr DWORD CBR_115200 = 115200;

inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE MARKPARITY = 3;
inline constexpr BYTE SPACEPARITY = 4;
inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE ONE5STOPBITS = 1;
inline constexpr BYTE TWOSTOPBITS = 2;

// The line settings of a serial port.
typedef struct _DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
} DCB, *LPDCB;

// Read and write time-outs of a serial port in milliseconds. For reads: MAXDWORD interval with
// no total answers at once with what is there; MAXDWORD interval and multiplier with a constant
// below MAXDWORD waits up to the constant for the first byte and answers as soon as one came;
// otherwise the total is multiplier x bytes + constant and the interval bounds the gap between
// bytes, 0 meaning no bound.
typedef struct _COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;

BOOL GetCommState(HANDLE hFile, LPDCB lpDCB);
// Takes the baud rate, byte size, parity and stop bits; other settings are kept as given.
BOOL SetCommState(HANDLE hFile, LPDCB lpDCB);
BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);

// ---- Local time and the time zone ----

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

typedef struct _TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

inline constexpr DWORD TIME_ZONE_ID_INVALID = 0xffffffffu;
inline constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
inline constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
inline constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;

// The local time of the machine's zone (TZ).
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
// The zone of TZ: Bias is UTC minus local standard time in minutes, DaylightBias the further
// change in summer (0 for a zone without one); the change-over dates are left zero. Answers
// TIME_ZONE_ID_UNKNOWN for a zone without summer time, else whether summer time is in force.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

// ---- Modules ----

typedef INT_PTR(WINAPI* FARPROC)();

// Why a module's entry (DllMain) is called.
inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;

// Modules built into this platform match by name without regard to ASCII case, with or without
// a folder in front; one that the device folder's "modules.txt" marks missing fails with
// ERROR_MOD_NOT_FOUND. Any other path names a shared library: an absolute path of this machine,
// or a device path mapped as files are. It is opened once per process however often it is
// loaded; its DllMain, when it exports one, sees DLL_PROCESS_ATTACH after the first load (a
// FALSE answer fails the load with ERROR_DLL_INIT_FAILED) and DLL_PROCESS_DETACH before the
// last FreeLibrary closes it. Each load counts; FreeLibrary drops one count.
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
BOOL FreeLibrary(HMODULE hLibModule);
// By name, or (built-in modules only) by ordinal when the name's pointer value is below 0x10000
// (MAKEINTRESOURCE); null with ERROR_PROC_NOT_FOUND when the module does not export it.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName);

// ---- Memory and language ----
// Both answer from the device folder's "system.txt" (see DeviceFolder.h).

typedef struct _MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    // Pointer-sized, as 32 bits on the phone.
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);

typedef WORD LANGID;
inline constexpr WORD PRIMARYLANGID(LANGID lgid) { return static_cast<WORD>(lgid & 0x3ff); }
inline constexpr WORD SUBLANGID(LANGID lgid) { return static_cast<WORD>(lgid >> 10); }
LANGID GetUserDefaultLangID();

// ---- Power ----

// Tells the device that it is in use, so that it does not dim or suspend; the stand-in logs the
// call to the device folder's "log/power".
void SystemIdleTimerReset();

// ---- Global memory ----
// Blocks handed between modules by handle. Every block starts zeroed, fixed or moveable alike.

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Null with ERROR_INVALID_PARAMETER for other flags, ERROR_NOT_ENOUGH_MEMORY when there is none.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// The block's bytes, counting one lock; null with ERROR_INVALID_HANDLE for no block.
LPVOID GlobalLock(HGLOBAL hMem);
// TRUE while locks remain; FALSE with NO_ERROR at the last, ERROR_NOT_LOCKED for a block not
// locked.
BOOL GlobalUnlock(HGLOBAL hMem);
// The size asked for at allocation; 0 with ERROR_INVALID_HANDLE for no block.
SIZE_T GlobalSize(HGLOBAL hMem);
// Null when freed; the handle again, with ERROR_INVALID_HANDLE, for no block.
HGLOBAL GlobalFree(HGLOBAL hMem);
