#include "foundation/Task.h"

#include "foundation/Scheduler.h"

namespace kelvor {

Task::Task(const char* name, int32_t kind)
    : kind_(kind), name_(name != nullptr ? name : "Unknown") {}

Task::~Task() {
    // Also covers a task deleted inside its own run: the scheduler stops referring to it.
    if (scheduler_ != nullptr) {
        scheduler_->removeTask(*this);
    }
}

void Task::wake() {
    if (state_ != State::Idle && state_ != State::Sleeping) {
        return;
    }
    state_ = State::Woken;
    wakeTime_ = 0;
}

}  // namespace kelvor
