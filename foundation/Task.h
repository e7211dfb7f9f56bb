// A unit of cooperative work: the Scheduler calls run() for one short step, and the result
// says when the task wants to run again.
#pragma once

#include <cstdint>

namespace kelvor {

class Scheduler;

class Task {
public:
    enum class State : int32_t {
        Unregistered = -1,
        Idle = 0,      // waiting ring; runs only once woken
        Sleeping = 1,  // waiting ring; due at its wake time
        Woken = 2,     // due now (waiting ring), or ready again after a run that returned 0
        Ready = 3,     // ready ring
        Running = 4,   // in no ring
    };

    static constexpr int32_t kDefaultKind = -1;
    // A task whose long runs do not bring the scheduler's pause for the message loop closer
    // (the log writer, whose file writes are expected to be slow).
    static constexpr int32_t kUncountedKind = 999;

    // Results of run() besides a sleep of n > 0 ms.
    static constexpr int32_t kWaitForWake = -1;
    static constexpr int32_t kRunAgain = 0;

    explicit Task(const char* name = "Unknown", int32_t kind = kDefaultKind);
    virtual ~Task();

    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // One step: -1 waits until woken, 0 (or any value below 1 but -1) runs again as soon as
    // possible, n > 0 sleeps n ms.
    virtual int32_t run() = 0;

    // Called by whoever has work for the task: an idle or sleeping task becomes due at once.
    // A task that is already due, running or unregistered is left as it is; a task woken
    // during its own run is rescheduled by that run's result.
    void wake();

    const char* name() const { return name_; }
    int32_t priority() const { return priority_; }
    State state() const { return state_; }
    uint32_t wakeTime() const { return wakeTime_; }
    int32_t kind() const { return kind_; }
    uint32_t runStart() const { return runStart_; }
    uint32_t totalRunTime() const { return totalRunTime_; }
    Scheduler* scheduler() const { return scheduler_; }

private:
    friend class Scheduler;

    Scheduler* scheduler_ = nullptr;
    Task* next_ = nullptr;
    Task* prev_ = nullptr;
    char ring_ = 0;  // 'S' waiting ring, 'R' ready ring, 0 none
    int32_t priority_ = 0;
    State state_ = State::Unregistered;
    uint32_t wakeTime_ = 0;
    int32_t kind_;
    uint32_t runStart_ = 0;
    uint32_t totalRunTime_ = 0;
    const char* name_;
};

}  // namespace kelvor
