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
    // A name of exactly 32 units still passes: the loop refuses only when a 33rd unit that is not
    // the end turns up, so a long file path is given up early instead of being copied whole.
    constexpr size_t kMaxUnits = 32;
    narrow.clear();
    for (size_t i = 0; name[i] != 0; ++i) {
        const char16_t unit = name[i];
        // Units from 0x80 up are refused before the cast to char, which would otherwise cut a wide
        // character down to some unrelated byte.
        if (i >= kMaxUnits || unit >= 0x80) {
            return false;
        }
        narrow.push_back(static_cast<char>(unit));
    }
    // At least one character must stand before the colon, so ":" alone is not a device. "COM4:"
    // has five characters ending in ":" and goes on to the letter check.
    if (narrow.size() < 2 || narrow.back() != ':') {
        return false;
    }
    // The loop stops before the final colon. A backslash, dot or second colon fails here, so a
    // path such as "\Temp\a:" goes to the files side of CreateFileW.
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

// The returned shared_ptr keeps the port alive for the caller's whole call, even if the handle
// leaves the table meanwhile. A handle to another kind of object gives null, just as an unknown
// one does.
std::shared_ptr<SerialPort> findPort(HANDLE handle) {
    std::shared_ptr<SerialPort> port = HandleTable::instance().findAs<SerialPort>(handle);
    if (port == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return port;
}

// The shape of the line and time-out calls: an unknown handle fails with ERROR_INVALID_HANDLE,
// a missing structure or one the port refuses with ERROR_INVALID_PARAMETER.
template <typename Settings, typename Apply>
BOOL onPort(HANDLE handle, Settings* settings, Apply apply) {
    const auto port = findPort(handle);
    if (port == nullptr) {
        return FALSE;
    }
    // The null test must come first, as apply receives the structure by reference. The getters
    // pass an apply that returns true, so for them only a missing structure fails here;
    // SetCommState passes on the port's own verdict.
    if (settings == nullptr || !apply(*port, *settings)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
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
    // The name alone decides the branch: whatever is not shaped like a device name is mapped to a
    // path and opened as a file. When mapping or opening fails, no error code is set here, so the
    // caller sees the one those calls left.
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
        // The last error matters after success too: Windows callers read ERROR_ALREADY_EXISTS
        // after an open that found the file there. It is saved before the handle is added and put
        // back afterwards, so nothing add does can replace it.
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
    // The lookup asks for no particular type, so files and ports share this function and the
    // object's own read does the work.
    const auto object = kelvor::HandleTable::instance().find(hFile);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Overlapped reads are refused, so the byte count pointer is required. A null buffer is
    // accepted only for a read of zero bytes.
    if (lpOverlapped != nullptr || lpNumberOfBytesRead == nullptr ||
        (lpBuffer == nullptr && nNumberOfBytesToRead > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD got = 0;
    // The count goes through a local that starts at 0 and is stored whether or not the read
    // succeeded, so the caller finds no stale number after a failure.
    const BOOL done = object->read(lpBuffer, nNumberOfBytesToRead, got);
    *lpNumberOfBytesRead = got;
    return done;
}

BOOL GetCommState(HANDLE hFile, LPDCB lpDCB) {
    return kelvor::onPort(hFile, lpDCB, [](kelvor::SerialPort& port, DCB& dcb) {
        port.state(dcb);
        return true;
    });
}

BOOL SetCommState(HANDLE hFile, LPDCB lpDCB) {
    return kelvor::onPort(hFile, lpDCB,
                          [](kelvor::SerialPort& port, DCB& dcb) { return port.setState(dcb); });
}

BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    return kelvor::onPort(hFile, lpCommTimeouts,
                          [](kelvor::SerialPort& port, COMMTIMEOUTS& timeouts) {
                              port.timeouts(timeouts);
                              return true;
                          });
}

BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    return kelvor::onPort(hFile, lpCommTimeouts,
                          [](kelvor::SerialPort& port, COMMTIMEOUTS& timeouts) {
                              port.setTimeouts(timeouts);
                              return true;
                          });
}
