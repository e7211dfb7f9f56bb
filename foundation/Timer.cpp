#include "foundation/Timer.h"

#include "foundation/Scheduler.h"

namespace kelvor {

Timer::Timer(int32_t id, TimerListener* listener, int32_t periodMs)
    : listener_(listener), id_(id), periodMs_(periodMs) {}

Timer::~Timer() {
    // Also covers a timer deleted inside its own callback: the scheduler forgets it
    // instead of re-arming freed memory.
    if (scheduler_ != nullptr) {
        scheduler_->cancelTimer(this);
    }
}

}  // namespace kelvor
