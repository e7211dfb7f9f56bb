#pragma once
// A named semaphore shared by every process of the device. Its count lives in the file
// "objects/<name>.count" of the device folder, changed under an exclusive lock on that file.
// Each handle holds a shared lock on "objects/<name>.users" while it is open; a creator that can
// take that lock exclusively knows no live process holds the semaphore, so a semaphore whose
// holders have all died (also when killed) starts afresh with the creator's counts. Waits in
// another process are seen by polling the count.

#include <string>

#include "platform/winapi/src/Semaphore.h"

namespace kelvor {

class NamedSemaphore final : public Semaphore {
public:
    // Opens or makes the semaphore; existed tells which. Null when the device folder cannot
    // hold it.
    static std::shared_ptr<NamedSemaphore> open(const std::u16string& name, LONG initial,
                                                LONG maximum, bool& existed);
    ~NamedSemaphore() override;

    bool wait(DWORD timeoutMs) override;
    bool release(LONG count, LONG& previous) override;

private:
    NamedSemaphore(int countFd, int usersFd) : countFd_(countFd), usersFd_(usersFd) {}

    // Takes one count when there is one.
    bool tryTake();

    const int countFd_;
    const int usersFd_;
};

}  // namespace kelvor
