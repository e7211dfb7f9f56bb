// A one-shot or repeating timer that the Scheduler keeps in its ring ordered by due time.
// The owner keeps the Timer; destroying it cancels it.
#pragma once

#include <cstdint>

namespace kelvor {

class Scheduler;
class TimerListener;

class Timer {
public:
    // Periods below this are raised to it, so a timer never fires back to back.
    static constexpr int32_t kMinPeriodMs = 5;

    explicit Timer(int32_t id = 0, TimerListener* listener = nullptr, int32_t periodMs = 0);
    ~Timer();

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    int32_t id() const { return id_; }
    int32_t periodMs() const { return periodMs_; }
    uint32_t dueTime() const { return dueTime_; }
    bool isArmed() const { return armed_; }
    TimerListener* listener() const { return listener_; }

private:
    friend class Scheduler;

    // Armed with, or firing on, this scheduler; none otherwise.
    Scheduler* scheduler_ = nullptr;
    Timer* prev_ = nullptr;
    Timer* next_ = nullptr;
    TimerListener* listener_;
    uint32_t dueTime_ = 0;
    int32_t id_;
    int32_t periodMs_;
    bool armed_ = false;
};

}  // namespace kelvor
