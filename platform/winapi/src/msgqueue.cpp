// Message queue family of the stand-in Windows API: CreateMsgQueue, ReadMsgQueue,
// WriteMsgQueue and CloseMsgQueue over POSIX message queues (see MsgQueueEnd).

#include <msgqueue.h>
#include <windows.h>

#include "platform/winapi/src/DeviceWindows.h"
#include "platform/winapi/src/HandleTable.h"
#include "platform/winapi/src/MsgQueueEnd.h"

#include <memory>

using kelvor::HandleTable;
using kelvor::MsgQueueEnd;

// Wraps one end of a message queue in a handle and turns the results of its operations into the
// Windows convention of a BOOL plus a last error. Creating opens an end and registers it in the
// handle table; reading, writing and closing first resolve the handle back to that end. The
// transfer itself, with its timeout and flags, is left to the end object.
HANDLE CreateMsgQueue(LPCWSTR lpszName, LPMSGQUEUEOPTIONS lpOptions) {
    if (lpszName == nullptr || lpOptions == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A process that talks to the others through queues is one of the device's processes.
    kelvor::DeviceWindows::announce();
    // Runs after the argument check but before the open, so a process whose open then fails has
    // still been announced.
    DWORD error = ERROR_SUCCESS;
    const std::shared_ptr<MsgQueueEnd> end = MsgQueueEnd::open(lpszName, *lpOptions, error);
    if (end == nullptr) {
        SetLastError(error);
        return nullptr;
    }
    // Clears an error left by an earlier call, so a stale code isn't taken for the outcome of this
    // open.
    SetLastError(ERROR_SUCCESS);
    return HandleTable::instance().add(end);
}

BOOL ReadMsgQueue(HANDLE hMsgQ, LPVOID lpBuffer, DWORD cbBufferSize,
                  LPDWORD lpNumberOfBytesRead, DWORD dwTimeout, DWORD* pdwFlags) {
    const auto end = HandleTable::instance().findAs<MsgQueueEnd>(hMsgQ);
    if (end == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if ((lpBuffer == nullptr && cbBufferSize > 0) || lpNumberOfBytesRead == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Received values go into locals first, so a failed read leaves the caller's count and flags
    // untouched.
    DWORD got = 0;
    DWORD flags = 0;
    const DWORD error = end->receive(lpBuffer, cbBufferSize, got, dwTimeout, flags);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    *lpNumberOfBytesRead = got;
    if (pdwFlags != nullptr) {
        *pdwFlags = flags;
    }
    return TRUE;
}

BOOL WriteMsgQueue(HANDLE hMsgQ, LPVOID lpBuffer, DWORD cbDataSize, DWORD dwTimeout,
                   DWORD dwFlags) {
    const auto end = HandleTable::instance().findAs<MsgQueueEnd>(hMsgQ);
    if (end == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpBuffer == nullptr && cbDataSize > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD error = end->send(lpBuffer, cbDataSize, dwTimeout, dwFlags);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL CloseMsgQueue(HANDLE hMsgQ) {
    // CloseHandle isn't specific to queues, so the lookup comes first to refuse a handle that
    // doesn't resolve to a queue end.
    if (HandleTable::instance().findAs<MsgQueueEnd>(hMsgQ) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(hMsgQ);
}
