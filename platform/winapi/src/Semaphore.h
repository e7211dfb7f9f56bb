#pragma once
// A semaphore that WaitForSingleObject takes one count of and ReleaseSemaphore gives counts back
// to: kept in the process when unnamed (LocalSemaphore), in the device folder when named
// (NamedSemaphore).

#include "platform/winapi/src/KernelObject.h"

namespace kelvor {

class Semaphore : public WaitTarget {
public:
    // Adds count; false with ERROR_TOO_MANY_POSTS when that would pass the maximum.
    virtual bool release(LONG count, LONG& previous) = 0;
};

}  // namespace kelvor
