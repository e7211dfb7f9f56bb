// The platform's clock and time of day: the scheduler's clock, fix ages, request budgets, the
// route's age and the log header's date. The replay and the tests set one by hand.
#pragma once

#include <cstdint>

#include "foundation/Clock.h"

namespace kelvor {

class String;

class TimeServices : public Clock {
public:
    ~TimeServices() override = default;

    // Clock of the scheduler: the same as GetUptimeMillis.
    uint32_t uptimeMs() const final { return GetUptimeMillis(); }

    // Date and time texts for the log header.
    virtual void GetDateTimeText(String& date, String& time) = 0;
    // Milliseconds since the services object was made; wraps after about 49.7 days, so times
    // are compared by unsigned difference.
    virtual uint32_t GetUptimeMillis() const = 0;
    // Seconds since local midnight.
    virtual int32_t GetLocalSecondsOfDay() = 0;
};

}  // namespace kelvor
