#pragma once
// The highest speed between consecutive route segments of a walk: for each pair, the fall of
// the remaining distance over the fall of the remaining time. The pairs are kept as fractions
// and compared exactly, so that the largest is found without a division per pair; its whole
// part is the value.

#include <cstdint>

namespace kelvor {

class SegmentRecord;

class HighestSpeed {
public:
    // Takes the pair of segment a followed by segment b into account. A segment without
    // remaining values (-1) gives no speed, and a time that does not fall gives no divisor.
    void consider(const SegmentRecord& a, const SegmentRecord& b);
    // Takes the highest of another set of pairs into account.
    void take(const HighestSpeed& other);
    // The whole metres per unit of time, 0 when no pair gave a speed above none.
    int32_t value() const;

private:
    void offer(int64_t distance, int64_t time);

    int64_t distance_ = 0;
    int64_t time_ = 1;
};

}  // namespace kelvor
