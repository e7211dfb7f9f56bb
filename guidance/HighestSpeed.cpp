/*
 * Finds the steepest fall of distance over time among pairs of segments, kept as the fraction
 * distance_ / time_ that consider and take both offer to.
 */
#include "guidance/HighestSpeed.h"

#include "guidance/SegmentRecord.h"

#include <algorithm>
#include <limits>

namespace kelvor {

void HighestSpeed::consider(const SegmentRecord& a, const SegmentRecord& b) {
    if (a.remainingDistance < 0 || b.remainingDistance < 0 || a.remainingTime < 0 ||
        b.remainingTime < 0) {
        return;
    }
    // The added 1 gives a divisor even to equal times: distances 500 and 400 with times 30 and 26
    // offer 100000 over 5, so 20000.
    const int64_t time = int64_t{a.remainingTime} - b.remainingTime + 1;
    if (time <= 0) {
        return;
    }
    offer((int64_t{a.remainingDistance} - b.remainingDistance) * 1000, time);
}

void HighestSpeed::take(const HighestSpeed& other) { offer(other.distance_, other.time_); }

void HighestSpeed::offer(int64_t distance, int64_t time) {
    // Both products stay below 2^74: distances below 2^41, times below 2^33.
    if (distance > 0 &&
        static_cast<__int128>(distance) * time_ > static_cast<__int128>(distance_) * time) {
        distance_ = distance;
        time_ = time;
    }
}

int32_t HighestSpeed::value() const {
    return static_cast<int32_t>(
        std::min<int64_t>(distance_ / time_, std::numeric_limits<int32_t>::max()));
}

}  // namespace kelvor
