#pragma once
// The time services of a replayed drive: a clock that the replay steps fix by fix and a time
// of day that it sets. A replay needs no screen, files, network or phone.

#include <cstdint>

#include "foundation/String.h"
#include "platform/TimeServices.h"

namespace kelvor {

class ReplayServices final : public TimeServices {
public:
    explicit ReplayServices(uint32_t startMs = 0) : now_(startMs) {}

    void setUptime(uint32_t ms) { now_ = ms; }
    // Wraps like the real 32-bit clock.
    void advance(uint32_t ms) { now_ += ms; }
    void setSecondsOfDay(int32_t seconds) { secondsOfDay_ = seconds; }

    void GetDateTimeText(String& date, String& time) override {
        date = String("replay");
        time = String("replay");
    }
    uint32_t GetUptimeMillis() const override { return now_; }
    int32_t GetLocalSecondsOfDay() override { return secondsOfDay_; }

private:
    uint32_t now_;
    int32_t secondsOfDay_ = 0;
};

}  // namespace kelvor
