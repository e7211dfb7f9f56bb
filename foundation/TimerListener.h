// What a Timer calls when it fires.
#pragma once

#include <cstdint>

namespace kelvor {

class TimerListener {
public:
    virtual ~TimerListener() = default;

    // Called with the id of the timer that fired; a non-zero answer keeps the timer
    // running for another period, 0 leaves it stopped.
    virtual int32_t onTimer(int32_t timerId) = 0;
};

}  // namespace kelvor
