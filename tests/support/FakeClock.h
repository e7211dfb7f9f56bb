// The clock and time of day that tests set and advance by hand: the scheduler's clock, and the
// time services of whatever takes them.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/String.h"
#include "platform/TimeServices.h"

namespace kelvor {

class FakeClock final : public TimeServices {
public:
    explicit FakeClock(uint32_t startMs = 0) : now_(startMs) {}

    uint32_t GetUptimeMillis() const override { return now_.load(); }
    void set(uint32_t ms) { now_.store(ms); }
    // Wraps like the real 32-bit clock.
    void advance(uint32_t ms) { now_.fetch_add(ms); }

    // Scripted answers.
    String dateText = String("Not implemented");
    String timeText = String("Not implemented");
    int32_t secondsOfDay = 0;

    void GetDateTimeText(String& date, String& time) override {
        date = dateText;
        time = timeText;
    }
    int32_t GetLocalSecondsOfDay() override { return secondsOfDay; }

private:
    std::atomic<uint32_t> now_;
};

}  // namespace kelvor
