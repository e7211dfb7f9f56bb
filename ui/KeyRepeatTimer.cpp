/*
 * Runs key repeats on one scheduler timer in a cycle of start, callback and resume. Starting picks
 * a kind, arm records the interval and hands the timer to the scheduler, and onTimer calls the
 * listener for that kind and works out the next interval. The scheduler is not asked again until
 * resume runs, so a repeat goes quiet if nobody calls it. stop and arm both change generation_,
 * which onTimer compares around the callback.
 */
#include "ui/KeyRepeatTimer.h"

#include <algorithm>

#include "foundation/Scheduler.h"
#include "ui/KeyRepeatListener.h"

namespace kelvor {

namespace {

constexpr int32_t kFirstDigit = '0';
constexpr int32_t kLastDigit = '9';

}  // namespace

KeyRepeatTimer::KeyRepeatTimer(Scheduler& scheduler) : scheduler_(scheduler) {}

void KeyRepeatTimer::setListener(KeyRepeatListener* listener) {
    // Stopping first keeps a tick meant for the old listener from reaching the new one.
    stop();
    firstDelayMs_ = kDefaultFirstDelayMs;
    mode_ = kQuarterMode;
    listener_ = listener;
}

void KeyRepeatTimer::setRepeatMode(int32_t baseIntervalMs, int32_t mode) {
    intervalMs_ = baseIntervalMs;
    firstDelayMs_ = baseIntervalMs;
    repeatDelayMs_ = -1;
    mode_ = mode;
}

void KeyRepeatTimer::start(int32_t key, int32_t firstDelayMs, int32_t repeatDelayMs) {
    // Every press starts afresh, a digit's press count included.
    stop();
    firstDelayMs_ = std::max(firstDelayMs, kMinDelayMs);
    repeatDelayMs_ = repeatDelayMs < 1 ? -1 : std::max(repeatDelayMs, kMinDelayMs);
    if (key >= kFirstDigit && key <= kLastDigit) {
        kind_ = kDigitPending;
    } else {
        kind_ = key == kSelectKey ? kSelectHeld : kKeyRepeat;
    }
    key_ = key;
    pressCount_ = 0;
    arm(firstDelayMs_);
}

void KeyRepeatTimer::startTick(int32_t intervalMs) {
    stop();
    kind_ = kTick;
    firstDelayMs_ = intervalMs;
    repeatDelayMs_ = -1;
    arm(intervalMs);
}

void KeyRepeatTimer::startHeld(int32_t key, int32_t delayMs) {
    // stop clears the key, so the pending one is taken first.
    const int32_t pending = key_;
    stop();
    if (key != pending) {
        return;
    }
    // stop leaves pressCount_ alone, so the report carries the ticks counted while the digit was
    // pending.
    kind_ = kDigitHeld;
    key_ = key;
    firstDelayMs_ = delayMs;
    arm(delayMs);
}

void KeyRepeatTimer::stop() {
    ++generation_;
    kind_ = kStopped;
    key_ = 0;
    scheduler_.cancelTimer(&timer_);
    armed_ = false;
}

void KeyRepeatTimer::resume() {
    // A timer still waiting to fire keeps its due time (arming it again changes nothing).
    if (armed_) {
        scheduler_.startTimer(timer_, *this, intervalMs_);
    }
}

void KeyRepeatTimer::arm(int32_t delayMs) {
    ++generation_;
    intervalMs_ = delayMs;
    scheduler_.startTimer(timer_, *this, delayMs);
    armed_ = true;
}

int32_t KeyRepeatTimer::onTimer(int32_t /*timerId*/) {
    if (kind_ == kStopped || (key_ == 0 && kind_ != kTick) || listener_ == nullptr) {
        return 0;
    }
    const uint32_t generation = generation_;
    bool goOn = false;
    switch (kind_) {
        case kTick:
            // startTick's stop cleared key_, so the value passed here is 0.
            listener_->timerTick(key_, kTick);
            break;
        case kKeyRepeat:
            goOn = listener_->keyRepeated(key_, kKeyRepeat) != 0;
            break;
        case kDigitPending:
            ++pressCount_;
            if (pressCount_ < kHeldPressCount) {
                goOn = true;  // keeps waiting for the third tick
            } else {
                listener_->digitHeld(key_ - kFirstDigit, pressCount_, secondDigit_ - kFirstDigit);
            }
            break;
        case kDigitHeld:
            listener_->digitHeld(key_ - kFirstDigit, pressCount_, secondDigit_ - kFirstDigit);
            break;
        case kSelectHeld:
            goOn = listener_->selectHeld(key_, kSelectHeld) != 0;
            break;
        default:
            break;
    }
    if (generation != generation_) {
        return 0;  // the listener started or stopped the timer itself
    }
    if (goOn) {
        if (repeatDelayMs_ >= 1) {
            intervalMs_ = repeatDelayMs_;
        } else if (mode_ == kQuarterMode) {
            // A quarter of the unchanging first delay gives a steady rate: 500 repeats every 125
            // ms. Halving works on the current interval instead: 500, 250, 125, 62, down to the
            // floor of 5.
            intervalMs_ = firstDelayMs_ / 4;
        } else if (mode_ == kHalvingMode) {
            intervalMs_ = intervalMs_ / 2;
        }
        intervalMs_ = std::max(intervalMs_, kMinIntervalMs);
    } else {
        // With the key forgotten, a later startHeld for it finds nothing pending and only stops.
        key_ = 0;
        secondDigit_ = 0;
        pressCount_ = 0;
    }
    armed_ = goOn;
    return 0;
}

}  // namespace kelvor
