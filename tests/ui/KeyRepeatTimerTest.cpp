/*
 * Drives a key repeat timer with a fake clock and compares the callbacks it makes, logged as text,
 * with what each kind of start should give. A test starts the timer, moves the clock and runs a
 * scheduler pass, in which a due callback reaches the listener. After a callback the timer waits:
 * the next one comes only if the listener answered that it may go on and the test then calls
 * resume(). The clock is not set back within a test, so later steps count from where earlier ones
 * left it.
 */
#include "ui/KeyRepeatTimer.h"

#include "foundation/Scheduler.h"
#include "tests/support/FakeClock.h"
#include "ui/KeyRepeatListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kelvor {
namespace {

// Writes every callback as one line and answers `goOn` to those that may continue.
class RecordingListener : public KeyRepeatListener {
public:
    int32_t keyRepeated(int32_t key, int32_t kind) override {
        log += "keyRepeated(" + std::to_string(key) + "," + std::to_string(kind) + ")\n";
        // Runs while the timer is still inside its callback, so a test can stop or restart the
        // timer there. goOn is read afterwards and still answers 1 unless the hook changes it.
        if (onCall) {
            onCall();
        }
        return goOn;
    }
    void digitHeld(int32_t digit, int32_t pressCount, int32_t secondDigit) override {
        log += "digitHeld(" + std::to_string(digit) + "," + std::to_string(pressCount) + "," +
               std::to_string(secondDigit) + ")\n";
    }
    int32_t selectHeld(int32_t value, int32_t kind) override {
        log += "selectHeld(" + std::to_string(value) + "," + std::to_string(kind) + ")\n";
        return goOn;
    }
    void timerTick(int32_t value, int32_t kind) override {
        log += "timerTick(" + std::to_string(value) + "," + std::to_string(kind) + ")\n";
    }

    std::string log;
    int32_t goOn = 1;
    std::function<void()> onCall;
};

class KeyRepeatTimerTest : public ::testing::Test {
protected:
    KeyRepeatTimerTest() { timer.setListener(&listener); }

    // Moves the clock to ms and runs a scheduler pass there.
    void runAt(uint32_t ms) {
        clock.set(ms);
        (void)scheduler.runPass();  // the delay it answers matters to the platform only
    }

    // The order matters: the scheduler takes the clock and the timer takes the scheduler, so each
    // must be built after what it uses and is destroyed before it.
    FakeClock clock;
    Scheduler scheduler{clock};
    RecordingListener listener;
    KeyRepeatTimer timer{scheduler};
};

TEST_F(KeyRepeatTimerTest, DelaysAreRaisedToTheirMinimum) {
    // A first delay of 3 becomes 10 and a positive repeat delay of 3 becomes 10, while a repeat
    // delay of 0 or less is stored as -1. The interval begins as the first delay.
    const struct {
        int32_t first;
        int32_t repeat;
        int32_t expectedFirst;
        int32_t expectedRepeat;
    } cases[] = {{3, 0, 10, -1}, {500, 3, 500, 10}, {500, -7, 500, -1}, {40, 200, 40, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        timer.start(4, c.first, c.repeat);
        EXPECT_EQ(timer.firstDelayMs(), c.expectedFirst);
        EXPECT_EQ(timer.repeatDelayMs(), c.expectedRepeat);
        EXPECT_EQ(timer.intervalMs(), c.expectedFirst);
    }
    // The starts in the loop are replaced, not added to: one callback comes, at 10 ms and not at
    // the 3 ms asked for.
    timer.start(4, 3, 0);
    runAt(9);
    EXPECT_EQ(listener.log, "");
    runAt(10);
    EXPECT_EQ(listener.log, "keyRepeated(4,2)\n");
}

TEST_F(KeyRepeatTimerTest, AHeldDigitIsReportedOnTheThirdTick) {
    timer.start('5', 500, 0);
    EXPECT_EQ(timer.kind(), KeyRepeatTimer::kDigitPending);
    // The first tick is silent, and so is the one at 625; each needs a resume() before the next
    // can come.
    runAt(500);
    timer.resume();
    runAt(625);  // mode 0: a quarter of the first delay
    timer.resume();
    EXPECT_EQ(listener.log, "");
    runAt(750);
    // The key code is turned into its digit by taking off '0', so '5' (53) gives 5; -48 is what a
    // code of 0 gives. The 3 counts the ticks.
    EXPECT_EQ(listener.log, "digitHeld(5,3,-48)\n");
    // The report ends the hold, so the timer has forgotten the key and the count.
    EXPECT_FALSE(timer.isArmed());
    EXPECT_EQ(timer.key(), 0);
    EXPECT_EQ(timer.pressCount(), 0);
}

TEST_F(KeyRepeatTimerTest, ADigitReleasedEarlyReportsNothing) {
    timer.start('5', 500, 0);
    runAt(500);
    timer.resume();
    timer.stop();
    // A resume() after stop() must not arm the timer again, or the third tick would still arrive
    // before 2000.
    timer.resume();
    runAt(2000);
    EXPECT_EQ(listener.log, "");
    EXPECT_EQ(timer.kind(), KeyRepeatTimer::kStopped);
}

TEST_F(KeyRepeatTimerTest, ContinuedRepeatsAccelerateByMode) {
    const struct {
        const char* name;
        int32_t mode;
        int32_t first;
        int32_t repeat;
        std::vector<int32_t> intervals;  // after each continued repeat
    } cases[] = {
        {"mode 0: a quarter of the first delay", 0, 500, 0, {125, 125}},
        {"mode 2: halves down to 5", 2, 40, 0, {20, 10, 5, 5}},
        {"another mode keeps the interval", 7, 40, 0, {40, 40}},
        {"a repeat delay wins over the mode", 2, 40, 30, {30, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        timer.setRepeatMode(100, c.mode);
        // The key is not a digit, so the first tick already calls keyRepeated.
        timer.start(-2, c.first, c.repeat);
        uint32_t now = clock.GetUptimeMillis() + static_cast<uint32_t>(c.first);
        for (const int32_t expected : c.intervals) {
            runAt(now);
            // The new interval is set during the pass, before resume() arms the timer with it. In
            // mode 2, 40 goes to 20, 10 and 5, and then stays at 5 instead of halving to 2.
            EXPECT_EQ(timer.intervalMs(), expected);
            timer.resume();
            now += static_cast<uint32_t>(expected);
        }
        timer.stop();
    }
}

TEST_F(KeyRepeatTimerTest, ARepeatWaitsForResume) {
    timer.start(4, 500, 200);
    timer.resume();  // a paint before the first repeat does not postpone it
    runAt(500);
    // Much more than the 200 ms repeat delay has passed, yet nothing is logged, because no
    // resume() followed the first repeat.
    runAt(5000);
    EXPECT_EQ(listener.log, "keyRepeated(4,2)\n");
    // The delay counts from this call at 5000, so the repeat is due at 5200, not at 700.
    timer.resume();
    runAt(5199);
    EXPECT_EQ(listener.log, "keyRepeated(4,2)\n");
    runAt(5200);
    EXPECT_EQ(listener.log, "keyRepeated(4,2)\nkeyRepeated(4,2)\n");

    listener.goOn = 0;
    // The listener's earlier answer of 1 still allows this resume(); the 0 is first given in the
    // callback at 5400.
    timer.resume();
    runAt(5400);
    timer.resume();  // nothing asked to go on
    runAt(9000);
    EXPECT_EQ(listener.log, "keyRepeated(4,2)\nkeyRepeated(4,2)\nkeyRepeated(4,2)\n");
}

TEST_F(KeyRepeatTimerTest, SelectTicksAndHeldDigits) {
    const struct {
        const char* name;
        // The held digit is reported with a count of 0 because no tick came before it. Holding
        // another digit than the pending one reports neither of them.
        std::function<void(KeyRepeatTimer&)> start;
        const char* expected;
    } cases[] = {
        {"select key", [](KeyRepeatTimer& t) { t.start(KeyRepeatTimer::kSelectKey, 1, 1); },
         "selectHeld(-5,5)\n"},
        {"tick", [](KeyRepeatTimer& t) { t.startTick(30); }, "timerTick(0,1)\n"},
        {"the pending digit held",
         [](KeyRepeatTimer& t) {
             t.start('7', 300, 0);
             t.startHeld('7', 300);
         },
         "digitHeld(7,0,-48)\n"},
        {"another digit than the pending one",
         [](KeyRepeatTimer& t) {
             t.start('7', 300, 0);
             t.startHeld('8', 300);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener.log.clear();
        c.start(timer);
        runAt(clock.GetUptimeMillis() + 1000);
        EXPECT_EQ(listener.log, c.expected);
        // The listener answers 1 to a select key, so the timer is stopped here to keep one case
        // from reaching into the next.
        timer.stop();
    }
}

TEST_F(KeyRepeatTimerTest, NothingFiresWithoutAListener) {
    timer.setListener(nullptr);
    timer.start(4, 10, 10);
    runAt(100);
    EXPECT_EQ(timer.listener(), nullptr);
    EXPECT_EQ(listener.log, "");
}

TEST_F(KeyRepeatTimerTest, ACallbackThatStopsTheTimerIsNotUndone) {
    // The callback stops the timer and then still answers 1; that answer must not bring the timer
    // back.
    listener.onCall = [this] { timer.stop(); };
    timer.start(4, 10, 10);
    runAt(10);
    EXPECT_FALSE(timer.isArmed());
    timer.resume();
    runAt(100);
    EXPECT_EQ(listener.log, "keyRepeated(4,2)\n");

    // A callback that starts another key keeps that key and its delay.
    bool restart = true;
    // The flag limits the restart to one callback; without it key 6 would start itself again at
    // 160. The hook refers to a local variable, so no callback may run after this test's body.
    listener.onCall = [this, &restart] {
        if (restart) {
            restart = false;
            timer.start(6, 50, 0);
        }
    };
    timer.start(4, 10, 10);
    // The clock stands at 100, so key 4 fires at 110 and key 6, started inside that callback, 50
    // ms later at 160.
    runAt(110);
    EXPECT_EQ(timer.key(), 6);
    runAt(160);
    EXPECT_EQ(listener.log, "keyRepeated(4,2)\nkeyRepeated(4,2)\nkeyRepeated(6,2)\n");
}

}  // namespace
}  // namespace kelvor
