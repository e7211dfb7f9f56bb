// Turns a held key into repeated callbacks and recognises a digit key held (or pressed three
// times), on one scheduler timer. The canvas owns one and lends it to the current screen or the
// open command menu, which starts it when a key goes down.
//
// A repeat that wants to go on is not re-armed by the scheduler: it waits for resume, which
// the canvas calls after every paint, so repeats follow the screen's repaints and fire at most
// once per paint.
#pragma once

#include <cstdint>

#include "foundation/Timer.h"
#include "foundation/TimerListener.h"

namespace kelvor {

class KeyRepeatListener;
class Scheduler;

class KeyRepeatTimer : public TimerListener {
public:
    enum Kind : int32_t {
        kStopped = 0,
        kTick = 1,
        kKeyRepeat = 2,
        kDigitPending = 3,
        kDigitHeld = 4,
        kSelectHeld = 5,
    };
    // Acceleration modes of a repeat without a fixed repeat delay: mode 0 repeats at a quarter
    // of the first delay, mode 2 halves the interval each time, other modes keep it.
    static constexpr int32_t kQuarterMode = 0;
    static constexpr int32_t kHalvingMode = 2;
    static constexpr int32_t kDefaultFirstDelayMs = 500;
    // Delays given to start are raised to this; the interval never falls below kMinIntervalMs.
    static constexpr int32_t kMinDelayMs = 10;
    static constexpr int32_t kMinIntervalMs = 5;
    // The select key's repeat code.
    static constexpr int32_t kSelectKey = -5;
    // Presses of one digit that count as holding it.
    static constexpr int32_t kHeldPressCount = 3;

    explicit KeyRepeatTimer(Scheduler& scheduler);
    ~KeyRepeatTimer() override = default;

    KeyRepeatTimer(const KeyRepeatTimer&) = delete;
    KeyRepeatTimer& operator=(const KeyRepeatTimer&) = delete;

    // Stops; first delay 500 ms, mode 0, and the listener (null detaches).
    void setListener(KeyRepeatListener* listener);
    // Interval and first delay = baseIntervalMs, no repeat delay, and the mode.
    void setRepeatMode(int32_t baseIntervalMs, int32_t mode);
    // Starts a repeat for key (a digit starts a new press count) after firstDelayMs (at least
    // 10); repeatDelayMs below 1 means no fixed repeat delay (the mode's acceleration applies),
    // else it is at least 10.
    void start(int32_t key, int32_t firstDelayMs, int32_t repeatDelayMs);
    // One timerTick after intervalMs.
    void startTick(int32_t intervalMs);
    // Stops; when key is the digit that was pending, it is reported held after delayMs.
    void startHeld(int32_t key, int32_t delayMs);
    void stop();
    // Arms the timer again with the current interval when the last callback asked to go on.
    void resume();

    // TimerListener: always 0, the next repeat waits for resume.
    int32_t onTimer(int32_t timerId) override;

    int32_t kind() const { return kind_; }
    int32_t key() const { return key_; }
    int32_t intervalMs() const { return intervalMs_; }
    int32_t firstDelayMs() const { return firstDelayMs_; }
    int32_t repeatDelayMs() const { return repeatDelayMs_; }
    int32_t mode() const { return mode_; }
    int32_t pressCount() const { return pressCount_; }
    // Whether the last callback asked to go on (resume arms the timer again).
    bool isArmed() const { return armed_; }
    KeyRepeatListener* listener() const { return listener_; }

private:
    // Arms the scheduler timer with delayMs, which becomes the current interval.
    void arm(int32_t delayMs);

    Timer timer_;
    int32_t intervalMs_ = kDefaultFirstDelayMs;
    int32_t mode_ = kQuarterMode;
    int32_t firstDelayMs_ = kDefaultFirstDelayMs;
    int32_t repeatDelayMs_ = -1;
    int32_t key_ = 0;
    // A second digit reported with the held one; 0 for none.
    int32_t secondDigit_ = 0;
    int32_t pressCount_ = 0;
    int32_t kind_ = kStopped;
    bool armed_ = false;
    Scheduler& scheduler_;
    KeyRepeatListener* listener_ = nullptr;
    // Counts starts and stops, so that a callback which restarts or stops the timer is not
    // undone by the bookkeeping after it.
    uint32_t generation_ = 0;
};

}  // namespace kelvor
