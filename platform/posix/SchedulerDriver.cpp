/*
 * Alternates scheduler passes with sleeps on a condition variable, whose flags other threads set
 * under a small mutex. That mutex and the global lock are never held together in the loop, so
 * wake() may be called with the global lock held.
 */
#include "platform/posix/SchedulerDriver.h"

#include "foundation/Scheduler.h"
#include "platform/GlobalLock.h"

#include <chrono>

namespace kelvor {

SchedulerDriver::SchedulerDriver(Scheduler& scheduler, GlobalLock& lock)
    : scheduler_(scheduler), lock_(lock) {}

void SchedulerDriver::wake() {
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        woken_ = true;
    }
    signal_.notify_all();
}

void SchedulerDriver::stop() {
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    signal_.notify_all();
}

void SchedulerDriver::run() {
    (void)runUntil(nullptr, 0);  // without a condition only stop() ends the run
}

bool SchedulerDriver::runUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const bool bounded = static_cast<bool>(done);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (stopping_) {
                // The request is used up here, so one stop ends one run and the driver can run
                // again.
                stopping_ = false;
                return false;
            }
            // A wake during the pass below stays set, so the wait after it does not sleep.
            woken_ = false;
        }
        uint32_t delay = 0;
        bool finished = false;
        {
            const std::lock_guard<GlobalLock> guard(lock_);
            delay = scheduler_.runPass();
            finished = bounded && done();
        }
        if (finished) {
            return true;
        }
        std::unique_lock<std::mutex> guard(mutex_);
        const auto ready = [this] { return woken_ || stopping_; };
        // The global lock is free during the wait, so other threads can hand over work. A delay of
        // 0 skips the wait and goes straight to the next pass.
        if (delay == Scheduler::kNothingPending) {
            if (bounded) {
                signal_.wait_until(guard, end, ready);
            } else {
                signal_.wait(guard, ready);
            }
        } else if (delay > 0) {
            Clock::time_point due = Clock::now() + std::chrono::milliseconds(delay);
            // With 200 ms left and a task due in 500 ms, the wait lasts 200 ms.
            if (bounded && end < due) {
                due = end;
            }
            signal_.wait_until(guard, due, ready);
        }
        // Time is checked after the pass, so even a timeout of 0 runs one pass and asks done()
        // once, unless a stop came first.
        if (bounded && Clock::now() >= end) {
            return false;
        }
    }
}

}  // namespace kelvor
