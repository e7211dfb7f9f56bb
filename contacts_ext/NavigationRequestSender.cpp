/*
 * Hands an encoded navigation request to another process over a message queue, launching that
 * process if it is not found. The caller calls open before send, since send does not open the
 * queue itself and fails without it, though possibly after starting the program. Whether this call
 * did the start decides how write treats a missing reader: a few immediate tries, or paced retries
 * up to a time bound.
 */
#include "contacts_ext/NavigationRequestSender.h"

#include <msgqueue.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

namespace kelvor {

bool NavigationRequestSender::open() {
    if (queue_ != nullptr) {
        return true;
    }
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 0, kMaxMessageBytes,
                            FALSE};
    queue_ = CreateMsgQueue(kQueueName, &options);
    return queue_ != nullptr;
}

void NavigationRequestSender::close() {
    if (queue_ != nullptr) {
        (void)CloseMsgQueue(queue_);
        queue_ = nullptr;
    }
}

bool NavigationRequestSender::send(const NavigationRequest& request) {
    bool justStarted = false;
    if (!programRuns()) {
        if (!startProgram()) {
            return false;
        }
        justStarted = true;
    }
    if (queue_ == nullptr) {
        return false;
    }
    std::vector<WCHAR> buffer(NavigationRequest::kBufferUnits);
    const int32_t length = request.encode(buffer.data(), NavigationRequest::kBufferUnits);
    if (length < 0) {
        return false;
    }
    return write(buffer.data(), length, justStarted);
}

// Compares the file name of each process in a snapshot with the program's, case included. A failed
// snapshot also gives false, so send then goes on to start the program.
bool NavigationRequestSender::programRuns() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry)) {
        found = std::u16string(entry.szExeFile) == kProgramFile;
    }
    (void)CloseToolhelp32Snapshot(snapshot);
    return found;
}

bool NavigationRequestSender::startProgram() {
    WCHAR folder[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE)) {
        return false;
    }
    const std::u16string path =
        std::u16string(folder) + u"\\Kelvor Navigator\\" + std::u16string(kProgramFile);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = path.c_str();
    if (!ShellExecuteEx(&info)) {
        return false;
    }
    // SEE_MASK_NOCLOSEPROCESS makes the caller owner of the process handle; it stays null when the
    // launch created no new process.
    if (info.hProcess != nullptr) {
        CloseHandle(info.hProcess);
    }
    return true;
}

bool NavigationRequestSender::write(const WCHAR* text, int32_t length, bool justStarted) {
    // The queue counts bytes, two per unit: 4096 units fill its 8192-byte limit, so a longer text
    // can pass encode and still be refused here.
    const DWORD bytes = static_cast<DWORD>(length) * 2;
    // Unsigned tick differences stay correct when the counter wraps to zero.
    const DWORD firstTick = GetTickCount();
    for (int32_t tries = 1;; ++tries) {
        if (WriteMsgQueue(queue_, const_cast<WCHAR*>(text), bytes, kWriteTimeoutMs,
                          MSGQUEUE_MSGALERT)) {
            return true;
        }
        // Only a missing reader is worth another try; any other error, such as a timeout, ends
        // delivery at once.
        if (GetLastError() != ERROR_PIPE_NOT_CONNECTED) {
            return false;
        }
        if (!justStarted) {
            if (tries >= kWriteTries) {
                return false;
            }
            continue;
        }
        // The program just started opens its reader only after its session.
        if (GetTickCount() - firstTick >= kStartDeliveryBoundMs) {
            return false;
        }
        Sleep(kStartRetryPauseMs);
    }
}

}  // namespace kelvor
