#pragma once
// Holds the device folder's registry for one change: the processes that share the folder take
// it in turn, so that each rewrite of "registry.txt" starts from the one before.

namespace kelvor {

class RegistryLock {
public:
    RegistryLock();
    ~RegistryLock();
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

    // False when the lock file could not be opened or locked.
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace kelvor
