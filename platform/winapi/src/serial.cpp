// Serial family of the stand-in Windows API: ports opened by device name, reads under the
// port's time-outs, line settings and time-outs. CreateFileW hands every other name to the files
// family.

#include <windows.h>

#include "platform/winapi/src/FileObject.h"
#include "platform/winapi/src/HandleTable.h"
#include "platform/winapi/src/ProgramPaths.h"
#include "platform/winapi/src/SerialPort.h"

#include <memory>
#include <string>

namespace kelvor {
namespace {

// A device name: letters and digits followed by ":" ("COM4:", "GPD0:"), ASCII only.
bool deviceName(LPCWSTR name, std::string& narrow) {
    constexpr size_t kMaxUnits = 32;
    narrow.clear();
    for (size_t i = 0; name[i] != 0; ++i) {
        const char16_t unit = name[i];
        if (i >= kMaxUnits || unit >= 0x80) {
            return false;
        }
        narrow.push_back(static_cast<char>(unit));
    }
    if (narrow.size() < 2 || narrow.back() != ':') {
        return false;
    }
    for (size_t i = 0; i + 1 < narrow.size(); ++i) {
        const char c = narrow[i];
        const bool alphanumeric =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alphanumeric) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<SerialPort> findPort(HANDLE handle) {
    std::shared_ptr<SerialPort> port = HandleTable::instance().findAs<SerialPort>(handle);
    if (port == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return port;
}

}  // namespace
}  // namespace kelvor

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    (void)lpSecurityAttributes;
    (void)dwFlagsAndAttributes;
    (void)hTemplateFile;
    if (lpFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string name;
    if (!kelvor::deviceName(lpFileName, name)) {
        std::string path;
        if (!kelvor::ProgramPaths::map(lpFileName, path)) {
            return INVALID_HANDLE_VALUE;
        }
        std::shared_ptr<kelvor::FileObject> file =
            kelvor::FileObject::open(path, dwDesiredAccess, dwShareMode, dwCreationDisposition);
        if (file == nullptr) {
            return INVALID_HANDLE_VALUE;
        }
        const DWORD outcome = GetLastError();
        const HANDLE handle = kelvor::HandleTable::instance().add(file);
        SetLastError(outcome);
        return handle;
    }
    // Devices exist or not: they are never created, and only read here.
    if (dwCreationDisposition != OPEN_EXISTING || (dwDesiredAccess & GENERIC_READ) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::shared_ptr<kelvor::SerialPort> port = kelvor::SerialPort::open(name);
    if (port == nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    return kelvor::HandleTable::instance().add(port);
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    const auto object = kelvor::HandleTable::instance().find(hFile);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpOverlapped != nullptr || lpNumberOfBytesRead == nullptr ||
        (lpBuffer == nullptr && nNumberOfBytesToRead > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD got = 0;
    const BOOL done = object->read(lpBuffer, nNumberOfBytesToRead, got);
    *lpNumberOfBytesRead = got;
    return done;
}

BOOL GetCommState(HANDLE hFile, LPDCB lpDCB) {
    const auto port = kelvor::findPort(hFile);
    if (port == nullptr) {
        return FALSE;
    }
    if (lpDCB == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    port->state(*lpDCB);
    return TRUE;
}

BOOL SetCommState(HANDLE hFile, LPDCB lpDCB) {
    const auto port = kelvor::findPort(hFile);
    if (port == nullptr) {
        return FALSE;
    }
    if (lpDCB == nullptr || !port->setState(*lpDCB)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    const auto port = kelvor::findPort(hFile);
    if (port == nullptr) {
        return FALSE;
    }
    if (lpCommTimeouts == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    port->timeouts(*lpCommTimeouts);
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    const auto port = kelvor::findPort(hFile);
    if (port == nullptr) {
        return FALSE;
    }
    if (lpCommTimeouts == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    port->setTimeouts(*lpCommTimeouts);
    return TRUE;
}
