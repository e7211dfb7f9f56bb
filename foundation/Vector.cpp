#include "foundation/Vector.h"

#include <cstdint>

namespace kelvor {

int32_t nextVectorCapacity(int32_t mode, int32_t need) {
    int64_t limit = 0;
    int64_t step = 0;
    switch (mode) {
        case kGrowSmall:
            limit = 100;
            step = 10;
            break;
        case kGrowLarge:
            limit = 1000000;
            step = 100;
            break;
        default:
            return need;
    }
    if (need < 1) {
        return 8;
    }
    // In 64 bits so that a need close to the 32-bit limit saturates instead of wrapping.
    const int64_t next =
        need < limit ? 2 * static_cast<int64_t>(need) : static_cast<int64_t>(need) + step;
    return next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
}

}  // namespace kelvor
