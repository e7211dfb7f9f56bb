/*
 * Manages the storage of a segment record so that it can be refilled with few allocations. The
 * three successor arrays share one size and one index, and successorCount tells how many entries
 * are in use. reset empties the record by zeroing that count, and copyTo calls
 * ensureSuccessorCapacity on its target before it writes there.
 */
#include "guidance/SegmentRecord.h"

#include <algorithm>

namespace kelvor {

namespace {
constexpr size_t kInitialCapacity = 4;
// A record that once held a large junction gives its arrays back on reset.
constexpr size_t kShrinkFrom = 9;
}  // namespace

SegmentRecord::SegmentRecord()
    : successors(kInitialCapacity, 0),
      successorFlag1(kInitialCapacity, 0),
      successorFlag2(kInitialCapacity, 0) {
    reset();
}

SegmentRecord::~SegmentRecord() = default;

void SegmentRecord::reset() {
    resolvedId = 0;
    travelId = 0;
    nextSegment = 0;
    // Old array entries may remain; a count of 0 takes them out of use.
    successorCount = 0;
    isPrimary = 0;
    flagD = 0;
    continues = 0;
    hasRemaining = 0;
    flagC = 0;
    remainingTime = -1;
    remainingDistance = -1;
    // Arrays of 9 or more entries drop to 4; assign alone would keep the memory, so shrink_to_fit
    // asks for its release.
    if (successors.size() >= kShrinkFrom) {
        successors.assign(kInitialCapacity, 0);
        successors.shrink_to_fit();
        successorFlag1.assign(kInitialCapacity, 0);
        successorFlag1.shrink_to_fit();
        successorFlag2.assign(kInitialCapacity, 0);
        successorFlag2.shrink_to_fit();
    }
}

void SegmentRecord::ensureSuccessorCapacity(int32_t n) {
    // The arrays grow together, so the size of one stands for all three.
    if (n > 0 && successors.size() < static_cast<size_t>(n)) {
        successors.resize(static_cast<size_t>(n), 0);
        successorFlag1.resize(static_cast<size_t>(n), 0);
        successorFlag2.resize(static_cast<size_t>(n), 0);
    }
}

void SegmentRecord::copyTo(SegmentRecord& other) const {
    if (&other == this) {
        return;
    }
    other.resolvedId = resolvedId;
    other.travelId = travelId;
    other.successorCount = successorCount;
    // The target needs its room now, because copy_n does not grow a vector.
    other.ensureSuccessorCapacity(successorCount);
    // A negative count copies nothing, and a count beyond the arrays stops at their size.
    const auto count = static_cast<std::ptrdiff_t>(
        std::min<size_t>(static_cast<size_t>(std::max(successorCount, 0)), successors.size()));
    std::copy_n(successors.begin(), count, other.successors.begin());
    std::copy_n(successorFlag1.begin(), count, other.successorFlag1.begin());
    std::copy_n(successorFlag2.begin(), count, other.successorFlag2.begin());
    other.nextSegment = nextSegment;
    other.remainingDistance = remainingDistance;
    other.remainingTime = remainingTime;
    other.flagD = flagD;
    other.continues = continues;
    other.hasRemaining = hasRemaining;
    other.flagC = flagC;
}

int32_t SegmentRecord::countSecondFlags() const {
    const auto count =
        std::min<size_t>(static_cast<size_t>(std::max(successorCount, 0)), successorFlag2.size());
    return static_cast<int32_t>(std::count_if(
        successorFlag2.begin(), successorFlag2.begin() + static_cast<std::ptrdiff_t>(count),
        [](uint8_t f) { return f != 0; }));
}

}  // namespace kelvor
