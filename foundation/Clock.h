// The millisecond uptime clock: every pass, timer and reschedule of the scheduler reads it.
// The platform services implement it; tests use a settable one.
#pragma once

#include <cstdint>

namespace kelvor {

class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since the clock was made. The count wraps after about 49.7 days, so
    // callers compare times by unsigned difference, never with < or >.
    virtual uint32_t uptimeMs() const = 0;
};

}  // namespace kelvor
