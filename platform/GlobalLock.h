// The one lock that serialises everything touching the core: scheduler passes, window input,
// and the platform threads (HTTP workers, socket receivers, the media player's events) that
// hand results to the core. Recursive, since a pass may call code that takes it again.
#pragma once

#include <mutex>

namespace kelvor {

// The application object owns the one instance and hands it to whoever reports to the core;
// it meets the standard Lockable rules, so std::lock_guard and std::unique_lock take it.
class GlobalLock {
public:
    GlobalLock() = default;
    GlobalLock(const GlobalLock&) = delete;
    GlobalLock& operator=(const GlobalLock&) = delete;

    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }  // NOLINT(readability-identifier-naming)
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

}  // namespace kelvor
