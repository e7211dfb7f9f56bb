/*
 * Checks that SchedulerDriver runs a scheduler's tasks when they are woken or due, and only while
 * it holds the global lock. The fixture joins one counting task, the scheduler, the lock and the
 * driver; two tests run the driver on its own thread, the third drives it from the test's thread.
 * Tasks are changed under the lock once that thread runs, and the driver is then woken so that it
 * looks again.
 */
#include "platform/posix/SchedulerDriver.h"

#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "platform/GlobalLock.h"
#include "platform/posix/PosixSysServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace kelvor {
namespace {

using namespace std::chrono_literals;

// Counts its runs and answers a fixed result; tells the test about each run.
class CountingTask final : public Task {
public:
    CountingTask() : Task("Counting") {}

    int32_t run() override {
        ++runs;
        if (onRun) {
            onRun();
        }
        return result;
    }

    // What run answers decides when the task is next due: kWaitForWake leaves it idle until a
    // wake, a positive number is a sleep in milliseconds.
    int32_t result = kWaitForWake;
    // Atomic because the driver's thread counts while the test's thread reads.
    std::atomic<int32_t> runs{0};
    std::function<void()> onRun;
};

class SchedulerDriverTest : public ::testing::Test {
protected:
    ~SchedulerDriverTest() override {
        // The thread must have ended before the members it uses are destroyed, and destroying a
        // std::thread that is still joinable terminates the process. A test that never started it
        // has nothing to join.
        driver_.stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    void startDriver() {
        thread_ = std::thread([this] { driver_.run(); });
    }

    // What a platform thread does to hand work to a task.
    void wakeTaskFromThisThread() {
        {
            // The lock covers only the change to the task and is free again before the driver is
            // woken, so the pass can take it at once.
            const std::lock_guard<GlobalLock> guard(lock_);
            task_.wake();
        }
        driver_.wake();
    }

    void addTask() {
        const std::lock_guard<GlobalLock> guard(lock_);
        scheduler_.addTask(task_, 5);
    }

    PosixSysServices services_{"/nonexistent"};
    Scheduler scheduler_{services_};
    CountingTask task_;  // outlives the driver's thread, which the destructor ends first
    GlobalLock lock_;
    SchedulerDriver driver_{scheduler_, lock_};
    std::thread thread_;
};

TEST_F(SchedulerDriverTest, AWakeFromAnotherThreadRunsTheTaskPromptly) {
    addTask();
    std::promise<void> ran;
    // Set before the thread starts, so the thread sees it without a lock. A second run would make
    // set_value throw, as a promise can be set only once.
    task_.onRun = [&ran] { ran.set_value(); };
    startDriver();
    // With nothing pending the driver waits for a wake-up without any time limit.
    std::this_thread::sleep_for(20ms);
    // Adding a task does not run it; it waits for its first wake.
    EXPECT_EQ(task_.runs.load(), 0);

    wakeTaskFromThisThread();
    // The five seconds are only an upper limit; the wait ends as soon as the task runs.
    EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_EQ(task_.runs.load(), 1);
}

TEST_F(SchedulerDriverTest, PassesWaitForTheGlobalLock) {
    addTask();
    std::atomic<bool> released{false};
    std::atomic<bool> ranWhileHeld{false};
    std::promise<void> ran;
    task_.onRun = [&] {
        // released is set while the test still holds the lock, so a run that waited for the lock
        // always finds it true.
        ranWhileHeld = !released.load();
        ran.set_value();
    };
    startDriver();
    std::future<void> done = ran.get_future();
    {
        const std::lock_guard<GlobalLock> guard(lock_);
        task_.wake();
        driver_.wake();
        // The task and the driver are both woken, so only the lock can hold the run back during
        // these 50 ms.
        EXPECT_EQ(done.wait_for(50ms), std::future_status::timeout);
        released = true;
    }
    EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(ranWhileHeld.load());
}

TEST_F(SchedulerDriverTest, SleepsUntilTheNextDueTime) {
    task_.result = 20;  // sleeps 20 ms after each run
    addTask();
    // No lock is needed here, because no driver thread was started and runUntil works on this
    // thread.
    task_.wake();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(driver_.runUntil([this] { return task_.runs.load() == 3; }, 5000));
    // Three runs have two sleeps between them, 2 x 20 ms; the first run comes without a sleep.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
}

}  // namespace
}  // namespace kelvor
