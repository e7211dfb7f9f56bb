#pragma once
// The remainder of a 32-bit hash by a hash map's bucket count, without a division: a map looks
// a key up far more often than it changes its bucket count, and a division costs more than
// the rest of a lookup. The reciprocal is fixed point, 64 bits below the point, rounded up,
// which makes every remainder exact.

#include <cstdint>

namespace kelvor {

class BucketDivisor {
public:
    BucketDivisor() = default;
    // count > 0.
    explicit BucketDivisor(uint32_t count) : count_(count), reciprocal_(UINT64_MAX / count + 1) {}

    [[nodiscard]] uint32_t count() const { return count_; }

    // value % count: the fraction value / count, below the point, times count.
    [[nodiscard]] uint32_t remainder(uint32_t value) const {
        const uint64_t fraction = reciprocal_ * value;
        // The high 64 bits of the 96-bit product fraction x count.
        const uint64_t low = (fraction & 0xFFFFFFFFu) * count_;
        const uint64_t high = (fraction >> 32) * count_ + (low >> 32);
        return static_cast<uint32_t>(high >> 32);
    }

private:
    uint32_t count_ = 1;
    uint64_t reciprocal_ = 0;
};

}  // namespace kelvor
