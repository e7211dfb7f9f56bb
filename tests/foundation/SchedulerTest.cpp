/*
 * Checks a cooperative scheduler that runs tasks and timers in passes, on a fake clock that moves
 * only when a test or a task moves it. A woken task is queued by priority, and the value its run
 * returns decides whether it runs again, sleeps for that many milliseconds or waits for the next
 * wake. Each pass returns how long the caller may wait before the next one. The helper task and
 * listener log their calls, so order and timing can be compared exactly, including across the wrap
 * of the 32-bit clock and when tasks or timers go away during their own callbacks.
 */
#include "foundation/Scheduler.h"

#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using State = Task::State;

// Writes its one-letter name to the log on every run, spends costMs of the fake clock and
// answers `result`, or what the hook answers when there is one.
class LogTask : public Task {
public:
    LogTask(const char* name, FakeClock& clock, std::string& log, int32_t result,
            uint32_t costMs = 0, int32_t kind = kDefaultKind)
        : Task(name, kind), clock_(clock), log_(log), result_(result), costMs_(costMs) {}

    int32_t run() override {
        log_ += name();
        ++runs;
        // Time passes inside the run, so the scheduler measures costMs as the run's length and
        // counts it against the pass.
        clock_.advance(costMs_);
        return hook ? hook() : result_;
    }

    std::function<int32_t()> hook;
    int runs = 0;

private:
    FakeClock& clock_;
    std::string& log_;
    int32_t result_;
    uint32_t costMs_;
};

// Records (id, time) of every firing and answers `answer`, or what the hook answers.
class LogListener : public TimerListener {
public:
    LogListener(const FakeClock& clock, int32_t answer) : clock_(clock), answer_(answer) {}

    // The time is noted before the hook runs, so it is the moment of firing whatever the hook
    // does. The answer decides whether the timer repeats.
    int32_t onTimer(int32_t timerId) override {
        ids.push_back(timerId);
        times.push_back(clock_.uptimeMs());
        return hook ? hook() : answer_;
    }

    std::function<int32_t()> hook;
    std::vector<int32_t> ids;
    std::vector<uint32_t> times;

private:
    const FakeClock& clock_;
    int32_t answer_;
};

// The clock is declared first because the scheduler is built on it and must be destroyed before
// it. Tests declare their tasks and timers after the fixture, so these are destroyed earlier and
// can still take themselves out of a living scheduler.
struct Fixture {
    FakeClock clock;
    Scheduler scheduler{clock};
    std::string log;
};

TEST(SchedulerTest, AddedTaskHasClampedPriorityAndStaysIdleUntilWoken) {
    // Priorities are held within 0 to 10: 15 becomes 10 and -3 becomes 0.
    const struct {
        int32_t given;
        int32_t kept;
    } cases[] = {{15, 10}, {-3, 0}, {0, 0}, {7, 7}, {10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        Fixture f;
        LogTask task("A", f.clock, f.log, Task::kWaitForWake);
        EXPECT_EQ(task.state(), State::Unregistered);
        EXPECT_STREQ(task.name(), "A");
        f.scheduler.addTask(task, c.given);
        EXPECT_EQ(task.priority(), c.kept);
        EXPECT_EQ(task.state(), State::Idle);
        EXPECT_EQ(task.scheduler(), &f.scheduler);

        // Adding a task does not make it run; it sits idle until something wakes it.
        EXPECT_EQ(f.scheduler.runPass(), Scheduler::kNothingPending);
        EXPECT_EQ(f.log, "");
        task.wake();
        EXPECT_EQ(task.state(), State::Woken);
        EXPECT_EQ(f.scheduler.timeToNextWork(f.clock.uptimeMs()), 0u);
        // The run answers that it waits for a wake, so the task is idle again and the pass after
        // this one finds nothing to do.
        EXPECT_EQ(f.scheduler.runPass(), Scheduler::kNothingPending);
        EXPECT_EQ(f.log, "A");
        EXPECT_EQ(task.state(), State::Idle);
        EXPECT_EQ(f.scheduler.runPass(), Scheduler::kNothingPending);
        EXPECT_EQ(f.log, "A");
    }
}

TEST(SchedulerTest, WakeAndAddLeaveOtherTasksAlone) {
    Fixture f;
    Scheduler other(f.clock);
    LogTask task("A", f.clock, f.log, Task::kWaitForWake);
    // Waking a task that has no scheduler has no effect and is not remembered.
    task.wake();
    EXPECT_EQ(task.state(), State::Unregistered);

    other.addTask(task, 3);
    // A task belongs to one scheduler at a time. Adding it to a second one is ignored, priority
    // included, and removing it through a scheduler that does not own it is ignored too.
    f.scheduler.addTask(task, 8);
    EXPECT_EQ(task.scheduler(), &other);
    EXPECT_EQ(task.priority(), 3);
    f.scheduler.removeTask(task);
    EXPECT_EQ(task.scheduler(), &other);

    struct Plain : Task {
        int32_t run() override { return kWaitForWake; }
    } plain;
    EXPECT_STREQ(plain.name(), "Unknown");
    EXPECT_EQ(plain.kind(), Task::kDefaultKind);
}

// A pass that ends with work still ready returns 0, meaning go on at once, except that on the
// first pass and every fifth after it the result is 5. Ten runs of 10 ms fill a pass, and a single
// run of 150 ms does so alone. With short runs the pauses come on passes 1, 6 and 11. With long
// runs each pass counts twice, so after the first pause the count goes 2, 4, 6 and the next pause
// comes on pass 4.
TEST(SchedulerTest, PassResultsPauseEveryFifthBusyPass) {
    const struct {
        const char* label;
        bool withTask;
        uint32_t costMs;
        int32_t kind;
        int runsPerPass;
        std::vector<uint32_t> results;
    } cases[] = {
        {"nothing registered",
         false,
         0,
         Task::kDefaultKind,
         0,
         {Scheduler::kNothingPending, Scheduler::kNothingPending, Scheduler::kNothingPending}},
        {"one task always ready",
         true,
         10,
         Task::kDefaultKind,
         10,
         {5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 5}},
        // A run of over 100 ms brings the pause one pass closer ...
        {"long runs", true, 150, Task::kDefaultKind, 1, {5, 0, 0, 5, 0, 0, 5}},
        // ... except for the kind whose runs are expected to be long.
        {"long uncounted runs", true, 150, Task::kUncountedKind, 1, {5, 0, 0, 0, 0, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        LogTask task("A", f.clock, f.log, Task::kRunAgain, c.costMs, c.kind);
        if (c.withTask) {
            f.scheduler.addTask(task, 5);
            task.wake();
        }
        std::vector<uint32_t> results;
        for (size_t pass = 0; pass < c.results.size(); ++pass) {
            results.push_back(f.scheduler.runPass());
            // Runs are checked after each pass, so that a pass that runs too many cannot be offset
            // by one that runs too few.
            EXPECT_EQ(task.runs, c.runsPerPass * static_cast<int>(pass + 1));
        }
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(f.scheduler.passCount(), c.results.size());
        EXPECT_EQ(task.totalRunTime(), task.runs * c.costMs);
    }
}

TEST(SchedulerTest, WokenTasksRunByFallingPriorityNewestFirstAmongEquals) {
    const struct {
        // The priorities of A, B and C, which are woken in that order.
        int32_t a, b, c;
        const char* log;
    } cases[] = {
        {3, 7, 5, "BCA"},
        {5, 5, 5, "CBA"},  // each woken task goes in front of its equals
        {5, 9, 5, "BCA"},
        {0, 10, 10, "CBA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        Fixture f;
        LogTask a("A", f.clock, f.log, Task::kWaitForWake);
        LogTask b("B", f.clock, f.log, Task::kWaitForWake);
        LogTask t("C", f.clock, f.log, Task::kWaitForWake);
        f.scheduler.addTask(a, c.a);
        f.scheduler.addTask(b, c.b);
        f.scheduler.addTask(t, c.c);
        a.wake();
        b.wake();
        t.wake();
        f.scheduler.runPass();
        EXPECT_EQ(f.log, c.log);
    }
}

TEST(SchedulerTest, EqualPrioritiesTakeTurnsUntilTheBudgetIsUsed) {
    Fixture f;
    LogTask a("A", f.clock, f.log, Task::kRunAgain, 10);
    LogTask b("B", f.clock, f.log, Task::kRunAgain, 10);
    LogTask low("L", f.clock, f.log, Task::kRunAgain, 10);
    f.scheduler.addTask(low, 4);
    f.scheduler.addTask(a, 5);
    f.scheduler.addTask(b, 5);
    // Woken first but with the lowest priority, so it has to wait behind both others.
    low.wake();
    a.wake();
    b.wake();
    EXPECT_EQ(f.scheduler.runPass(), 5u);
    // B was woken last and so starts. A task that asks to run again goes behind its equals, which
    // makes the two alternate. Ten runs of 10 ms use the pass's 100 ms, so L is ready but does not
    // get a turn in this pass.
    EXPECT_EQ(f.log, "BABABABABA");
    EXPECT_EQ(low.state(), State::Ready);
}

TEST(SchedulerTest, TaskWokenDuringAPassGoesInFrontOfARescheduledEqual) {
    Fixture f;
    LogTask a("A", f.clock, f.log, Task::kRunAgain, 10);
    LogTask b("B", f.clock, f.log, Task::kWaitForWake, 10);
    LogTask c("C", f.clock, f.log, Task::kWaitForWake, 10);
    f.scheduler.addTask(a, 5);
    f.scheduler.addTask(b, 5);
    f.scheduler.addTask(c, 6);
    // The wakes are placed in chosen runs of A, so the log shows where a newly woken task lands
    // relative to A, which is put back after the hook returns.
    a.hook = [&] {
        if (a.runs == 1) b.wake();
        if (a.runs == 3) c.wake();
        // Woken while running: the run's own result still decides.
        a.wake();
        return Task::kRunAgain;
    };
    a.wake();
    f.scheduler.runPass();
    // B, woken in the first run, goes ahead of A although both have priority 5. C, woken in the
    // third run, goes ahead by its priority 6. A then fills the rest: eight runs of A plus one
    // each of B and C make 100 ms.
    EXPECT_EQ(f.log, "ABAACAAAAA");
}

TEST(SchedulerTest, SleepingTaskRunsWhenDueAndThePassWaitsForIt) {
    Fixture f;
    f.clock.set(1000);
    LogTask task("A", f.clock, f.log, 30, 3);
    f.scheduler.addTask(task, 5);
    task.wake();
    // The sleep is counted from the end of the run: it starts at 1000, takes 3 ms and ends at
    // 1003, so 30 ms more gives a wake time of 1033.
    EXPECT_EQ(f.scheduler.runPass(), 30u);
    EXPECT_EQ(task.state(), State::Sleeping);
    EXPECT_EQ(task.wakeTime(), 1033u);

    LogListener listener(f.clock, 0);
    auto timer = f.scheduler.startTimer(listener, 20);  // due at 1023
    f.clock.set(1010);
    // The result is the distance to the nearest event. From 1010 the timer at 1023 is 13 ms away
    // and the task at 1033 is 23 ms away, so the answer is 13.
    EXPECT_EQ(f.scheduler.runPass(), 13u);
    f.clock.set(1023);
    EXPECT_EQ(f.scheduler.runPass(), 10u);
    EXPECT_EQ(listener.times, std::vector<uint32_t>{1023});
    f.clock.set(1032);
    EXPECT_EQ(f.scheduler.runPass(), 1u);
    EXPECT_EQ(f.log, "A");
    f.clock.set(1033);
    f.scheduler.runPass();
    EXPECT_EQ(f.log, "AA");
    EXPECT_EQ(task.runStart(), 1033u);
    // Two runs of 3 ms each; the time spent asleep is not counted.
    EXPECT_EQ(task.totalRunTime(), 6u);
}

TEST(SchedulerTest, TimersFireOnceOrEveryPeriodOfAtLeastFiveMs) {
    // An answer of 0 ends the timer, and any other answer, negative ones included, keeps it
    // repeating. Periods below 5 are raised to 5, so 1 fires at 5, 10, 15 and so on, and -7 fires
    // once at 5.
    const struct {
        int32_t periodMs;
        int32_t answer;
        std::vector<uint32_t> times;
    } cases[] = {
        {20, 0, {20}},
        {20, 1, {20, 40, 60, 80, 100}},
        {20, -4, {20, 40, 60, 80, 100}},
        {1, 1, {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100}},
        {-7, 0, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.periodMs);
        SCOPED_TRACE(c.answer);
        Fixture f;
        LogListener listener(f.clock, c.answer);
        auto timer = f.scheduler.startTimer(listener, c.periodMs);
        ASSERT_TRUE(timer->isArmed());
        // Passes run at every millisecond, so each firing is logged at its exact due time and a
        // late one would show.
        for (uint32_t t = 1; t <= 100; ++t) {
            f.clock.set(t);
            f.scheduler.runPass();
        }
        EXPECT_EQ(listener.times, c.times);
        EXPECT_EQ(timer->isArmed(), c.answer != 0);
    }
}

TEST(SchedulerTest, EqualDueTimesFireInArmingOrderAlsoAcrossTheClockWrap) {
    // Starting at 0xfffffffa, timer 4 falls due at exactly 0 and the others at 4, past the wrap.
    // Starting at 0xfffffffc, the clock has already wrapped when the first pass runs. Comparing
    // raw times would put the order wrong in both cases.
    for (const uint32_t start : {0u, 0xfffffffau, 0xfffffffcu}) {
        SCOPED_TRACE(start);
        Fixture f;
        f.clock.set(start);
        LogListener listener(f.clock, 0);
        auto first = f.scheduler.addTimer(1, listener, 10);
        auto second = f.scheduler.addTimer(2, listener, 10);
        auto third = f.scheduler.addTimer(3, listener, 10);
        auto earlier = f.scheduler.addTimer(4, listener, 6);
        f.clock.advance(5);
        EXPECT_EQ(f.scheduler.popDueTimer(f.clock.uptimeMs()), nullptr);
        // Five ms in, timer 4 has 1 ms left. The others have 5, so the nearest one sets the wait.
        EXPECT_EQ(f.scheduler.runPass(), 1u);
        f.clock.advance(5);
        // All four are due by now, but a pass fires one timer, so several passes are needed; the
        // spare ones show that nothing fires twice.
        for (int pass = 0; pass < 6; ++pass) {
            f.scheduler.runPass();
        }
        EXPECT_EQ(listener.ids, (std::vector<int32_t>{4, 1, 2, 3}));
    }
}

TEST(SchedulerTest, AutomaticTimerIdsAreNegative) {
    Fixture f;
    LogListener listener(f.clock, 0);
    auto a = f.scheduler.startTimer(listener, 10);
    auto b = f.scheduler.startTimer(listener, 10);
    auto given = f.scheduler.addTimer(7, listener, 10);
    // A timer that brings its own id keeps it and does not use up an automatic one, so the next
    // automatic id after -2 is -3.
    Timer own(12);
    EXPECT_EQ(&f.scheduler.startTimer(own, listener, 10), &own);
    auto c = f.scheduler.startTimer(listener, 10);
    EXPECT_EQ(a->id(), -1);
    EXPECT_EQ(b->id(), -2);
    EXPECT_EQ(given->id(), 7);
    EXPECT_EQ(own.id(), 12);
    EXPECT_EQ(c->id(), -3);
}

TEST(SchedulerTest, ArmAndCancelRules) {
    Fixture f;
    LogListener listener(f.clock, 1);
    f.clock.set(50);
    // A null timer is accepted: arming it just returns the current time, and cancelling it does
    // nothing.
    EXPECT_EQ(f.scheduler.armTimer(nullptr), 50u);
    f.scheduler.cancelTimer(nullptr);

    Timer timer(3, &listener, 2);
    EXPECT_FALSE(timer.isArmed());
    // armTimer returns the current time, not the due time. The period of 2 is raised to 5, so the
    // timer is due at 55.
    EXPECT_EQ(f.scheduler.armTimer(&timer), 50u);
    EXPECT_EQ(timer.dueTime(), 55u);
    f.clock.set(53);
    EXPECT_EQ(f.scheduler.armTimer(&timer), 53u);  // already armed: unchanged
    EXPECT_EQ(timer.dueTime(), 55u);

    f.scheduler.cancelTimer(&timer);
    EXPECT_FALSE(timer.isArmed());
    f.clock.set(60);
    EXPECT_EQ(f.scheduler.runPass(), Scheduler::kNothingPending);
    EXPECT_TRUE(listener.ids.empty());

    // After a cancel the timer can be armed again, and its period counts from now: 60 plus 5 is
    // 65.
    f.scheduler.armTimer(&timer);
    f.clock.set(65);
    // Taking a due timer out also disarms it, so a second call at the same time finds nothing.
    EXPECT_EQ(f.scheduler.popDueTimer(65), &timer);
    EXPECT_FALSE(timer.isArmed());
    EXPECT_EQ(f.scheduler.popDueTimer(65), nullptr);
}

TEST(SchedulerTest, TaskLeavingDuringItsOwnRunIsNotTouchedAgain) {
    enum class Action { RemoveSelf, DeleteSelf, RemoveAndAddSelf };
    for (const Action action : {Action::RemoveSelf, Action::DeleteSelf, Action::RemoveAndAddSelf}) {
        SCOPED_TRACE(static_cast<int>(action));
        Fixture f;
        // The run asks to run again, so a scheduler that still acted on the result would put a
        // departed or deleted task back in its queue.
        auto owned = std::make_unique<LogTask>("A", f.clock, f.log, Task::kRunAgain, 1);
        LogTask* a = owned.get();
        LogTask after("B", f.clock, f.log, Task::kWaitForWake, 1);
        f.scheduler.addTask(*a, 6);
        f.scheduler.addTask(after, 5);
        a->hook = [&] {
            EXPECT_EQ(f.scheduler.currentTask(), a);
            switch (action) {
                case Action::RemoveSelf:
                    f.scheduler.removeTask(*a);
                    break;
                case Action::DeleteSelf:
                    owned.reset();
                    break;
                case Action::RemoveAndAddSelf:
                    f.scheduler.removeTask(*a);
                    f.scheduler.addTask(*a, 6);
                    break;
            }
            return Task::kRunAgain;
        };
        a->wake();
        after.wake();
        // Nothing pending means that A was not queued again, and the log shows that B still got
        // its turn after A left.
        EXPECT_EQ(f.scheduler.runPass(), Scheduler::kNothingPending);
        EXPECT_EQ(f.log, "AB");
        EXPECT_EQ(f.scheduler.currentTask(), nullptr);
        // After DeleteSelf the pointer a refers to a deleted task, so its state is read in the
        // other two cases alone.
        if (action == Action::RemoveSelf) {
            EXPECT_EQ(a->state(), State::Unregistered);
            EXPECT_EQ(a->scheduler(), nullptr);
        }
        if (action == Action::RemoveAndAddSelf) {
            // Registered again as idle, once: a wake runs it exactly once more.
            EXPECT_EQ(a->state(), State::Idle);
            a->hook = [] { return Task::kWaitForWake; };
            a->wake();
            after.wake();
            EXPECT_EQ(f.scheduler.runPass(), Scheduler::kNothingPending);
            EXPECT_EQ(f.log, "ABAB");
            EXPECT_EQ(a->state(), State::Idle);
        }
    }
}

TEST(SchedulerTest, TaskRemovingOrDeletingAnotherDuringAPass) {
    Fixture f;
    LogTask a("A", f.clock, f.log, Task::kWaitForWake);
    auto b = std::make_unique<LogTask>("B", f.clock, f.log, Task::kWaitForWake);
    LogTask c("C", f.clock, f.log, Task::kWaitForWake);
    auto d = std::make_unique<LogTask>("D", f.clock, f.log, Task::kWaitForWake);
    f.scheduler.addTask(a, 9);
    f.scheduler.addTask(*b, 5);
    f.scheduler.addTask(c, 5);
    f.scheduler.addTask(*d, 1);
    // A has the highest priority and so runs while B and C are still queued and D is idle. Each
    // leaves from a place the scheduler is about to visit or still keeps links to.
    a.hook = [&] {
        b.reset();                  // ready
        f.scheduler.removeTask(c);  // ready
        d.reset();                  // idle in the waiting ring
        return Task::kWaitForWake;
    };
    a.wake();
    b->wake();
    c.wake();
    EXPECT_EQ(f.scheduler.runPass(), Scheduler::kNothingPending);
    EXPECT_EQ(f.log, "A");
    EXPECT_EQ(c.state(), State::Unregistered);
    // The hook runs a second time: B and D are already gone, and C is removed although it is no
    // longer registered.
    a.wake();
    f.scheduler.runPass();
    EXPECT_EQ(f.log, "AA");
}

TEST(SchedulerTest, TimerStoppedInsideItsOwnCallbackStaysStopped) {
    enum class Action { Cancel, Delete, CancelOther, DeleteOther };
    for (const Action action :
         {Action::Cancel, Action::Delete, Action::CancelOther, Action::DeleteOther}) {
        SCOPED_TRACE(static_cast<int>(action));
        Fixture f;
        LogListener listener(f.clock, 1);
        auto timer = f.scheduler.addTimer(1, listener, 10);
        auto other = f.scheduler.addTimer(2, listener, 10);
        // Acts on the first firing, which is timer 1's, and then clears itself, so later firings
        // get the listener's plain answer of 1 and repeat.
        listener.hook = [&] {
            switch (action) {
                case Action::Cancel:
                    f.scheduler.cancelTimer(timer.get());
                    break;
                case Action::Delete:
                    timer.reset();
                    break;
                case Action::CancelOther:
                    f.scheduler.cancelTimer(other.get());
                    break;
                case Action::DeleteOther:
                    other.reset();
                    break;
            }
            listener.hook = nullptr;
            return 1;  // asks to keep running
        };
        for (uint32_t t = 1; t <= 30; ++t) {
            f.clock.set(t);
            f.scheduler.runPass();
        }
        // With timer 1 stopped, timer 2 fires at 11 and 21, and its next time, 31, lies past the
        // end of the loop. With timer 2 stopped, timer 1 fires at 10, 20 and 30.
        const bool ownStopped = action == Action::Cancel || action == Action::Delete;
        // Both are due at 10; the second fires a pass later and so repeats from 11.
        EXPECT_EQ(listener.ids,
                  ownStopped ? (std::vector<int32_t>{1, 2, 2}) : (std::vector<int32_t>{1, 1, 1}));
    }
}

TEST(SchedulerTest, TimerMayReArmItselfInsideItsCallback) {
    Fixture f;
    LogListener listener(f.clock, 0);
    Timer timer(5, &listener, 10);
    // The callback arms the timer afresh with a period of 7 and then answers 0. That answer must
    // not undo the new arming, nor may the old period of 10 be used again.
    listener.hook = [&] {
        f.scheduler.cancelTimer(&timer);
        f.scheduler.startTimer(timer, listener, 7);
        return 0;  // its own arming stands
    };
    f.scheduler.armTimer(&timer);
    for (uint32_t t = 1; t <= 30; ++t) {
        f.clock.set(t);
        f.scheduler.runPass();
    }
    // 10, then 17 and 24 in steps of 7. The next time is 31, after the loop ends, so the timer is
    // still armed.
    EXPECT_EQ(listener.times, (std::vector<uint32_t>{10, 17, 24}));
    EXPECT_TRUE(timer.isArmed());
}

TEST(SchedulerTest, DestructorsTakeTasksAndTimersOut) {
    Fixture f;
    LogListener listener(f.clock, 1);
    LogTask a("A", f.clock, f.log, Task::kWaitForWake);
    LogTask c("C", f.clock, f.log, Task::kWaitForWake);
    f.scheduler.addTask(a, 5);
    auto b = std::make_unique<LogTask>("B", f.clock, f.log, Task::kWaitForWake);
    f.scheduler.addTask(*b, 5);
    f.scheduler.addTask(c, 5);
    auto early = f.scheduler.addTimer(1, listener, 5);
    auto late = f.scheduler.addTimer(2, listener, 8);
    // Woken first, so that B is queued to run when it is destroyed and its destructor has to take
    // it out of there.
    b->wake();
    b.reset();
    early.reset();
    a.wake();
    c.wake();
    f.clock.set(8);
    f.scheduler.runPass();
    // C was woken last and so goes ahead of A. At time 8 both timers would be due, but the deleted
    // one must not fire.
    EXPECT_EQ(f.log, "CA");
    EXPECT_EQ(listener.ids, std::vector<int32_t>{2});

    // Tasks and timers that outlive their scheduler are let go with it.
    auto scheduler = std::make_unique<Scheduler>(f.clock);
    LogTask lasting("L", f.clock, f.log, Task::kWaitForWake);
    Timer kept(9, &listener, 10);
    scheduler->addTask(lasting, 5);
    scheduler->armTimer(&kept);
    // The scheduler goes first here. It has to detach what it still holds, because the task and
    // the timer are destroyed later and must not reach back to it.
    scheduler.reset();
    EXPECT_EQ(lasting.scheduler(), nullptr);
    EXPECT_EQ(lasting.state(), State::Unregistered);
    EXPECT_FALSE(kept.isArmed());
}

TEST(SchedulerTest, SleepAndTimerAcrossTheClockWrap) {
    Fixture f;
    // 16 ms before the clock wraps to 0. The sleep of 40 ms therefore ends at 0x18 and the timer
    // of 30 ms is due at 0x0e, both numerically smaller than now.
    f.clock.set(0xfffffff0u);
    LogTask task("A", f.clock, f.log, 40);
    LogListener listener(f.clock, 0);
    f.scheduler.addTask(task, 5);
    task.wake();
    EXPECT_EQ(f.scheduler.runPass(), 40u);
    auto timer = f.scheduler.startTimer(listener, 30);  // due at 0x0e
    EXPECT_EQ(task.wakeTime(), 0x18u);

    // Each result is the distance to the nearer event: from 0xffffffff to 0x0e is 15 ms, and once
    // the timer has fired at 0x0e the task is 10 ms away. At 0x18 the task runs and sleeps for
    // another 40.
    const struct {
        uint32_t now;
        uint32_t result;
        const char* log;
        size_t fired;
    } steps[] = {
        {0xffffffffu, 0x0f, "A", 0}, {0x0d, 1, "A", 0},   {0x0e, 10, "A", 1},
        {0x17, 1, "A", 1},           {0x18, 40, "AA", 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.now);
        f.clock.set(s.now);
        EXPECT_EQ(f.scheduler.runPass(), s.result);
        EXPECT_EQ(f.log, s.log);
        EXPECT_EQ(listener.ids.size(), s.fired);
    }
}

}  // namespace
}  // namespace kelvor
