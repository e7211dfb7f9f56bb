#pragma once
// Map from integer id to integer value (screen ids and handler codes of the component registry).

#include <cstdint>

#include "foundation/HashMap.h"

namespace kelvor {

struct IntKeyPolicy {
    // ((3n + 1) XOR key) mod n, unsigned, so that a negative id still lands in [0, n).
    [[nodiscard]] static uint32_t bucket(int32_t key, const BucketDivisor& divisor) {
        return divisor.remainder((3u * divisor.count() + 1u) ^ static_cast<uint32_t>(key));
    }
    [[nodiscard]] static bool equal(int32_t a, int32_t b) { return a == b; }
};

using IntMap = HashMap<int32_t, int32_t, IntKeyPolicy>;

}  // namespace kelvor
