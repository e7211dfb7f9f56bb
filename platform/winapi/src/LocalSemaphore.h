#pragma once
// An unnamed semaphore: a count in the process's memory.

#include <condition_variable>
#include <mutex>

#include "platform/winapi/src/Semaphore.h"

namespace kelvor {

class LocalSemaphore final : public Semaphore {
public:
    LocalSemaphore(LONG initial, LONG maximum) : count_(initial), maximum_(maximum) {}

    bool wait(DWORD timeoutMs) override;
    bool release(LONG count, LONG& previous) override;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    LONG count_;
    const LONG maximum_;
};

}  // namespace kelvor
