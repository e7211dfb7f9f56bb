/*
 * Appends segment ids to a vector whose size is the capacity, while count_ marks the filled part.
 * Searches and reads stay below count_, so ids left behind by clear are not found.
 */
#include "guidance/IdHistory.h"

#include <algorithm>

namespace kelvor {

namespace {
constexpr size_t kInitialCapacity = 100;

// -id without overflow: the negative of the most negative id is itself.
int32_t negated(int32_t id) { return static_cast<int32_t>(0u - static_cast<uint32_t>(id)); }
}  // namespace

IdHistory::IdHistory() : ids_(kInitialCapacity, 0) {}

void IdHistory::add(int32_t id) {
    if (static_cast<size_t>(count_) >= ids_.size()) {
        // A full list of 100 grows to 150, then 225, then 337; the minimum of one more entry
        // guarantees room whatever the rounding gives.
        const int64_t grown = static_cast<int64_t>(count_) * 150 / 100;
        ids_.resize(std::max<size_t>(ids_.size() + 1, static_cast<size_t>(grown)), 0);
    }
    ids_[static_cast<size_t>(count_)] = id;
    ++count_;
}

bool IdHistory::containsRecent(int32_t id, int32_t exact, int32_t n) const {
    // A negative n searches nothing, and one above the count searches the whole list.
    const int32_t window = std::clamp(n, 0, count_);
    const int32_t reversed = negated(id);
    for (int32_t i = count_ - window; i < count_; ++i) {
        const int32_t entry = ids_[static_cast<size_t>(i)];
        if (entry == id || (exact == 0 && entry == reversed)) {
            return true;
        }
    }
    return false;
}

bool IdHistory::contains(int32_t id, int32_t exact) const {
    return containsRecent(id, exact, count_);
}

int32_t IdHistory::first() const { return count_ > 0 ? ids_[0] : 0; }

int32_t IdHistory::last() const { return count_ > 0 ? ids_[static_cast<size_t>(count_ - 1)] : 0; }

int32_t IdHistory::at(int32_t i) const {
    return (i >= 0 && i < count_) ? ids_[static_cast<size_t>(i)] : 0;
}

}  // namespace kelvor
