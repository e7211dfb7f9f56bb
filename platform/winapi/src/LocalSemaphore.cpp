/*
 * Keeps a count under a mutex: wait takes one from it, blocking while it is 0, and release adds to
 * it.
 */
#include "platform/winapi/src/LocalSemaphore.h"

#include <chrono>

namespace kelvor {

bool LocalSemaphore::wait(DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto available = [this] { return count_ > 0; };
    if (timeoutMs == INFINITE) {
        changed_.wait(lock, available);
    } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), available)) {
        return false;
    }
    --count_;
    return true;
}

bool LocalSemaphore::release(LONG count, LONG& previous) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Subtracting avoids the overflow that count_ + count could cause. With 3 of 5 in use,
        // releasing 3 exceeds 2 and changes nothing.
        if (count > maximum_ - count_) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return false;
        }
        previous = count_;
        count_ += count;
    }
    changed_.notify_all();
    return true;
}

}  // namespace kelvor
