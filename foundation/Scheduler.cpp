#include "foundation/Scheduler.h"

#include <algorithm>
#include <climits>

namespace kelvor {

namespace {

// Busy passes in a row before one asks for a short pause.
constexpr int32_t kBusyPassesPerPause = 5;
constexpr uint32_t kPauseMs = 5;
constexpr uint32_t kLongRunMs = 100;

// True when time a comes strictly after time b on the wrapping 32-bit clock.
bool isAfter(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

}  // namespace

// Rings are circular and doubly linked; head is their first element. A null position
// links the node at the tail; linking before the head makes the node the new head.
template <typename T>
void Scheduler::linkBefore(T*& head, T* position, T& node) {
    if (head == nullptr) {
        node.next_ = &node;
        node.prev_ = &node;
        head = &node;
        return;
    }
    T* before = position != nullptr ? position : head;
    node.next_ = before;
    node.prev_ = before->prev_;
    before->prev_->next_ = &node;
    before->prev_ = &node;
    if (position == head) {
        head = &node;
    }
}

template <typename T>
void Scheduler::unlink(T*& head, T& node) {
    if (node.next_ == &node) {
        head = nullptr;
    } else {
        node.prev_->next_ = node.next_;
        node.next_->prev_ = node.prev_;
        if (head == &node) {
            head = node.next_;
        }
    }
    node.next_ = nullptr;
    node.prev_ = nullptr;
}

Scheduler::Scheduler(const Clock& clock) : clock_(clock) {}

Scheduler::~Scheduler() {
    while (waiting_ != nullptr) {
        removeTask(*waiting_);
    }
    while (ready_ != nullptr) {
        removeTask(*ready_);
    }
    if (current_ != nullptr) {
        removeTask(*current_);
    }
    while (timers_ != nullptr) {
        cancelTimer(timers_);
    }
    if (firing_ != nullptr) {
        cancelTimer(firing_);
    }
}

void Scheduler::addTask(Task& task, int32_t priority) {
    if (task.scheduler_ != nullptr) {
        return;
    }
    task.priority_ = std::clamp(priority, kMinPriority, kMaxPriority);
    task.scheduler_ = this;
    task.state_ = Task::State::Idle;
    task.wakeTime_ = 0;
    appendWaiting(task);
}

void Scheduler::removeTask(Task& task) {
    if (task.scheduler_ != this) {
        return;
    }
    if (task.ring_ == 'S') {
        unlink(waiting_, task);
    } else if (task.ring_ == 'R') {
        unlink(ready_, task);
    }
    task.ring_ = 0;
    task.state_ = Task::State::Unregistered;
    task.scheduler_ = nullptr;
    // The pass must not touch a task that left during its own run: it may be gone, or
    // already added again.
    if (current_ == &task) {
        current_ = nullptr;
    }
}

void Scheduler::appendWaiting(Task& task) {
    linkBefore(waiting_, static_cast<Task*>(nullptr), task);
    task.ring_ = 'S';
}

void Scheduler::insertReady(Task& task, bool inFrontOfEqual) {
    // The ring falls in priority, so the first task of lower (or equal, to go in front)
    // priority is the place; none means the tail.
    Task* position = nullptr;
    if (Task* t = ready_; t != nullptr) {
        do {
            const bool here =
                inFrontOfEqual ? t->priority_ <= task.priority_ : t->priority_ < task.priority_;
            if (here) {
                position = t;
                break;
            }
            t = t->next_;
        } while (t != ready_);
    }
    linkBefore(ready_, position, task);
    task.ring_ = 'R';
}

Timer& Scheduler::startTimer(Timer& timer, TimerListener& listener, int32_t periodMs) {
    timer.periodMs_ = std::max(periodMs, Timer::kMinPeriodMs);
    timer.listener_ = &listener;
    armTimer(&timer);
    return timer;
}

std::unique_ptr<Timer> Scheduler::startTimer(TimerListener& listener, int32_t periodMs) {
    auto timer = std::make_unique<Timer>(nextAutomaticId());
    startTimer(*timer, listener, periodMs);
    return timer;
}

std::unique_ptr<Timer> Scheduler::addTimer(int32_t id, TimerListener& listener, int32_t periodMs) {
    auto timer = std::make_unique<Timer>(id, &listener, periodMs);
    armTimer(timer.get());
    return timer;
}

int32_t Scheduler::nextAutomaticId() {
    // Stays negative even after two thousand million timers.
    lastAutomaticId_ = lastAutomaticId_ == INT32_MIN ? -1 : lastAutomaticId_ - 1;
    return lastAutomaticId_;
}

uint32_t Scheduler::armTimer(Timer* timer) {
    const uint32_t now = clock_.uptimeMs();
    if (timer == nullptr || timer->armed_) {
        return now;
    }
    timer->dueTime_ = now + static_cast<uint32_t>(std::max(timer->periodMs_, Timer::kMinPeriodMs));
    // Behind every timer due at the same time, so equal due times fire in arming order.
    Timer* position = nullptr;
    if (Timer* t = timers_; t != nullptr) {
        do {
            if (isAfter(t->dueTime_, timer->dueTime_)) {
                position = t;
                break;
            }
            t = t->next_;
        } while (t != timers_);
    }
    if (firing_ == timer) {
        firing_ = nullptr;  // armed again by its own callback: nothing left to decide
    }
    linkBefore(timers_, position, *timer);
    timer->armed_ = true;
    timer->scheduler_ = this;
    return now;
}

void Scheduler::cancelTimer(Timer* timer) {
    if (timer == nullptr) {
        return;
    }
    if (Scheduler* owner = timer->scheduler_; owner != nullptr) {
        if (timer->armed_) {
            unlink(owner->timers_, *timer);
        }
        if (owner->firing_ == timer) {
            owner->firing_ = nullptr;
        }
    }
    timer->armed_ = false;
    timer->scheduler_ = nullptr;
}

Timer* Scheduler::popDueTimer(uint32_t now) {
    Timer* timer = timers_;
    if (timer == nullptr || isAfter(timer->dueTime_, now)) {
        return nullptr;
    }
    unlink(timers_, *timer);
    timer->armed_ = false;
    timer->scheduler_ = nullptr;
    return timer;
}

uint32_t Scheduler::fireTimer(Timer& timer) {
    // While its callback runs the timer stays known to this scheduler, so that deleting or
    // cancelling it there is seen and its answer then ignored.
    firing_ = &timer;
    timer.scheduler_ = this;
    const int32_t keep = timer.listener_ != nullptr ? timer.listener_->onTimer(timer.id_) : 0;
    if (firing_ != &timer) {
        return clock_.uptimeMs();
    }
    firing_ = nullptr;
    timer.scheduler_ = nullptr;
    if (keep == 0) {
        return clock_.uptimeMs();
    }
    return armTimer(&timer);
}

void Scheduler::collectDueTasks(uint32_t now) {
    if (waiting_ == nullptr) {
        return;
    }
    Task* t = waiting_;
    Task* const last = waiting_->prev_;
    while (true) {
        Task* const next = t->next_;
        const bool wasLast = t == last;
        const bool due = t->state_ == Task::State::Woken ||
                         (t->state_ == Task::State::Sleeping && !isAfter(t->wakeTime_, now));
        if (due) {
            unlink(waiting_, *t);
            t->state_ = Task::State::Ready;
            insertReady(*t, true);
        }
        if (wasLast) {
            break;
        }
        t = next;
    }
}

uint32_t Scheduler::reschedule(Task& task, int32_t result) {
    const uint32_t now = clock_.uptimeMs();
    if (task.scheduler_ != this) {
        return now;
    }
    task.wakeTime_ = 0;
    if (result == Task::kWaitForWake) {
        task.state_ = Task::State::Idle;
        appendWaiting(task);
    } else if (result < 1) {
        // Behind its equals, so that tasks of one priority take turns.
        task.state_ = Task::State::Woken;
        insertReady(task, false);
    } else {
        task.state_ = Task::State::Sleeping;
        task.wakeTime_ = now + static_cast<uint32_t>(result);
        appendWaiting(task);
    }
    return now;
}

uint32_t Scheduler::runPass() {
    uint32_t now = clock_.uptimeMs();
    ++passCount_;
    int64_t budget = kPassBudgetMs;
    do {
        current_ = nullptr;
        if (Timer* timer = popDueTimer(now); timer != nullptr) {
            const uint32_t then = fireTimer(*timer);
            budget -= then - now;
            now = then;
        }
        collectDueTasks(now);
        Task* const task = ready_;
        if (task == nullptr) {
            break;
        }
        unlink(ready_, *task);
        task->ring_ = 0;
        task->state_ = Task::State::Running;
        task->runStart_ = now;
        current_ = task;
        const int32_t kind = task->kind_;  // read now: the run may delete the task
        const int32_t result = task->run();
        uint32_t then = 0;
        if (current_ != task) {
            then = clock_.uptimeMs();
        } else {
            then = reschedule(*task, result);
            task->totalRunTime_ += then - now;
        }
        const uint32_t spent = then - now;
        budget -= spent;
        now = then;
        if (spent > kLongRunMs && kind != Task::kUncountedKind) {
            --idleCountdown_;
        }
    } while (budget > 0);
    current_ = nullptr;

    const uint32_t delay = ready_ != nullptr ? 0 : timeToNextWork(now);
    if (delay > 0) {
        idleCountdown_ = kBusyPassesPerPause;
        return delay;
    }
    if (--idleCountdown_ > 0) {
        return 0;
    }
    idleCountdown_ = kBusyPassesPerPause;
    return kPauseMs;
}

uint32_t Scheduler::timeToNextWork(uint32_t now) const {
    uint32_t delay = kNothingPending;
    if (Task* t = waiting_; t != nullptr) {
        do {
            if (t->state_ == Task::State::Woken) {
                return 0;
            }
            if (t->state_ == Task::State::Sleeping) {
                if (!isAfter(t->wakeTime_, now)) {
                    return 0;
                }
                delay = std::min(delay, t->wakeTime_ - now);
            }
            t = t->next_;
        } while (t != waiting_);
    }
    if (timers_ != nullptr) {
        delay = isAfter(timers_->dueTime_, now) ? std::min(delay, timers_->dueTime_ - now) : 0;
    }
    return delay;
}

}  // namespace kelvor
