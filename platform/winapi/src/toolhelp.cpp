// Tool help family of the stand-in Windows API: snapshots of the processes that share the
// device folder (see DeviceWindows).

#include <tlhelp32.h>
#include <windows.h>

#include "platform/winapi/src/DeviceWindows.h"
#include "platform/winapi/src/HandleTable.h"
#include "platform/winapi/src/KernelObject.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvor {
namespace {

// Serves a fixed list of processes one entry at a time. CreateToolhelp32Snapshot stores the list
// behind a handle, Process32FirstW and Process32NextW both reach it through takeProcessEntry, and
// CloseToolhelp32Snapshot gives the handle up. The list never changes after creation; the cursor
// is the shared state, so two readers of one handle split the entries between them.
class ProcessSnapshot final : public KernelObject {
public:
    explicit ProcessSnapshot(std::vector<DeviceWindows::Process> processes)
        : processes_(std::move(processes)) {}

    // The entry at the cursor, which moves on; false after the last.
    bool take(bool first, PROCESSENTRY32W& entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (first) {
            next_ = 0;
        }
        if (next_ >= processes_.size()) {
            return false;
        }
        const DeviceWindows::Process& process = processes_[next_++];
        // The caller's dwSize survives the reset, so the same entry passes the size check again on
        // the next call.
        const DWORD size = entry.dwSize;
        entry = PROCESSENTRY32W{};
        entry.dwSize = size;
        entry.cntUsage = 1;
        entry.th32ProcessID = process.id;
        entry.cntThreads = 1;
        // A longer name is cut to leave room for the zero: with MAX_PATH at 260, a name of 300
        // units keeps its first 259.
        const size_t units = std::min<size_t>(process.exeFile.size(), MAX_PATH - 1);
        std::copy_n(process.exeFile.begin(), units, entry.szExeFile);
        entry.szExeFile[units] = 0;
        return true;
    }

private:
    std::mutex mutex_;
    const std::vector<DeviceWindows::Process> processes_;
    size_t next_ = 0;
};

BOOL takeProcessEntry(HANDLE snapshot, LPPROCESSENTRY32W entry, bool first) {
    const auto found = HandleTable::instance().findAs<ProcessSnapshot>(snapshot);
    if (found == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (entry == nullptr || entry->dwSize < sizeof(PROCESSENTRY32W)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // An empty list ends here on the first call already. The error code tells the plain end of the
    // list from a bad handle or entry.
    if (!found->take(first, *entry)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

}  // namespace
}  // namespace kelvor

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID) {
    (void)th32ProcessID;
    if (dwFlags != TH32CS_SNAPPROCESS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // The process that looks is one of the device's processes as well.
    kelvor::DeviceWindows::announce();
    return kelvor::HandleTable::instance().add(
        std::make_shared<kelvor::ProcessSnapshot>(kelvor::DeviceWindows::processes()));
}

BOOL Process32FirstW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe) {
    return kelvor::takeProcessEntry(hSnapshot, lppe, true);
}

BOOL Process32NextW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe) {
    return kelvor::takeProcessEntry(hSnapshot, lppe, false);
}

BOOL CloseToolhelp32Snapshot(HANDLE hSnapshot) {
    // The type check keeps this call from closing a handle that belongs to another kind of kernel
    // object.
    if (kelvor::HandleTable::instance().findAs<kelvor::ProcessSnapshot>(hSnapshot) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(hSnapshot);
}
