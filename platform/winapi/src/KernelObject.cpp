/*
 * Gives kernel objects a default read and write that fail with ERROR_INVALID_HANDLE, and
 * implements the signal that threads wait for. set, reset and wait share signalled_ under mutex_.
 */
#include "platform/winapi/src/KernelObject.h"

#include <chrono>

namespace kelvor {

BOOL KernelObject::read(void* buffer, DWORD size, DWORD& got) {
    (void)buffer;
    (void)size;
    got = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL KernelObject::write(const void* bytes, DWORD size, DWORD& written) {
    (void)bytes;
    (void)size;
    written = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

void Waitable::set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    changed_.notify_all();
}

void Waitable::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
}

bool Waitable::wait(DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto isSignalled = [this] { return signalled_; };
    if (timeoutMs == INFINITE) {
        changed_.wait(lock, isSignalled);
    } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSignalled)) {
        return false;
    }
    // Still under the lock, so one set lets a single waiter through: notify_all wakes them all,
    // but the others find signalled_ false again and go on waiting.
    if (!manualReset_) {
        signalled_ = false;
    }
    return true;
}

}  // namespace kelvor
