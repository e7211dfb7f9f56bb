// A clock that tests set and advance by hand.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/Clock.h"

namespace kelvor {

class FakeClock final : public Clock {
public:
    explicit FakeClock(uint32_t startMs = 0) : now_(startMs) {}

    uint32_t uptimeMs() const override { return now_.load(); }
    void set(uint32_t ms) { now_.store(ms); }
    // Wraps like the real 32-bit clock.
    void advance(uint32_t ms) { now_.fetch_add(ms); }

private:
    std::atomic<uint32_t> now_;
};

}  // namespace kelvor
