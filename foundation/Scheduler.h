// Runs the cooperative tasks and timers of the portable core, one pass at a time, on the
// thread that holds the platform's global lock. It never frees a task or a timer: their
// owners do, and their destructors take them out of the scheduler.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/Clock.h"
#include "foundation/Task.h"
#include "foundation/Timer.h"
#include "foundation/TimerListener.h"

namespace kelvor {

class Scheduler {
public:
    // Result of a pass or of timeToNextWork when nothing is due: wait for a wake-up.
    static constexpr uint32_t kNothingPending = 0x7ffffff;
    static constexpr int32_t kMinPriority = 0;
    static constexpr int32_t kMaxPriority = 10;
    // Time a pass may spend before it returns (a task already started may overrun it).
    static constexpr uint32_t kPassBudgetMs = 100;

    explicit Scheduler(const Clock& clock);
    // Tasks and timers still registered are let go, so their later destruction is safe.
    ~Scheduler();

    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Takes an unregistered task (others are ignored) as idle: it runs once woken.
    // The priority is clamped into 0..10; higher runs first.
    void addTask(Task& task, int32_t priority);
    // Unregisters a task of this scheduler, also the one that is running.
    void removeTask(Task& task);

    // Arms the given timer with this listener and period (at least 5 ms) and returns it.
    Timer& startTimer(Timer& timer, TimerListener& listener, int32_t periodMs);
    // Makes, arms and hands over a timer with the next automatic id (-1, -2, ...), which
    // never collides with the non-negative ids given to addTimer.
    [[nodiscard]] std::unique_ptr<Timer> startTimer(TimerListener& listener, int32_t periodMs);
    [[nodiscard]] std::unique_ptr<Timer> addTimer(int32_t id, TimerListener& listener,
                                                  int32_t periodMs);
    // Arms a timer that is not armed: due after max(period, 5) ms, behind the timers with the
    // same due time. Returns the time read from the clock.
    uint32_t armTimer(Timer* timer);
    // Stops a timer; one cancelled inside its own callback stays stopped whatever it answers.
    void cancelTimer(Timer* timer);
    // The earliest timer when it is due at now, taken out of the ring and disarmed.
    Timer* popDueTimer(uint32_t now);

    // One pass over due timers and ready tasks. Returns the delay in ms before the next pass:
    // 0 at once (every fifth busy pass in a row asks for 5 ms instead, to let the platform's
    // message loop run), kNothingPending when only a wake-up can bring work. Not re-entrant.
    uint32_t runPass();
    // Delay from now until a waiting task or the first timer is due; kNothingPending if none.
    uint32_t timeToNextWork(uint32_t now) const;

    uint32_t passCount() const { return passCount_; }
    // The task whose run step is under way; none between runs.
    Task* currentTask() const { return current_; }

private:
    void insertReady(Task& task, bool inFrontOfEqual);
    void appendWaiting(Task& task);
    void collectDueTasks(uint32_t now);
    uint32_t fireTimer(Timer& timer);
    uint32_t reschedule(Task& task, int32_t result);
    int32_t nextAutomaticId();

    template <typename T>
    static void linkBefore(T*& head, T* position, T& node);
    template <typename T>
    static void unlink(T*& head, T& node);

    const Clock& clock_;
    uint32_t passCount_ = 0;
    int32_t lastAutomaticId_ = 0;
    Timer* timers_ = nullptr;  // ring ordered by due time
    Task* ready_ = nullptr;    // ring ordered by falling priority
    Task* waiting_ = nullptr;  // ring in order of arrival
    Task* current_ = nullptr;
    Timer* firing_ = nullptr;  // the timer whose callback is under way
    int32_t idleCountdown_ = 0;
};

}  // namespace kelvor
