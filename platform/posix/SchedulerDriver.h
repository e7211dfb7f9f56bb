// Drives the scheduler without a window, for tools and end-to-end tests: runs one pass at a
// time under the global lock and sleeps until the next due time or a wake from any thread,
// as the window's timer does in the program.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace kelvor {

class GlobalLock;
class Scheduler;

class SchedulerDriver {
public:
    SchedulerDriver(Scheduler& scheduler, GlobalLock& lock);

    SchedulerDriver(const SchedulerDriver&) = delete;
    SchedulerDriver& operator=(const SchedulerDriver&) = delete;

    // From any thread: the next pass runs at once. A thread that hands work to a task wakes
    // the task under the global lock, then calls this.
    void wake();
    // From any thread: run() or runUntil() returns after the pass under way. A stop that comes
    // before they start makes them return at once.
    void stop();

    // Runs passes until stop().
    void run();
    // Runs passes until done() answers true (asked under the global lock after each pass),
    // stop() is called, or timeoutMs of real time have passed. True when done() answered true.
    [[nodiscard]] bool runUntil(const std::function<bool()>& done, uint32_t timeoutMs);

private:
    Scheduler& scheduler_;
    GlobalLock& lock_;
    std::mutex mutex_;
    std::condition_variable signal_;
    bool woken_ = false;
    bool stopping_ = false;
};

}  // namespace kelvor
