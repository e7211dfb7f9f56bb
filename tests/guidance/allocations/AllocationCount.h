#pragma once
// Every allocation of the allocation suites through operator new is counted (AllocationCount.cpp
// replaces it), so that a test can tell how many a piece of work made.

#include <cstdint>

namespace kelvor::test {

int64_t allocationCount();

}  // namespace kelvor::test
