/*
 * Holds a rectangle query and its hits in two parallel arrays, where one index names an id and its
 * flag word and the first count_ entries are live. A caller sets the rectangle and then the kind,
 * which drops earlier hits; a filler appends; readers then look entries up by id or walk them by
 * kind and mark them through setFlags. Lookup is a binary search, so it relies on the ids having
 * been appended in ascending order.
 */
#include "foundation/MapAreaQuery.h"

#include <cstdint>
#include <utility>

namespace kelvor {

MapAreaQuery::MapAreaQuery() : ids_(kKeptResultCapacity), flags_(kKeptResultCapacity) {}

void MapAreaQuery::setRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
}

void MapAreaQuery::setKind(int32_t kind, int32_t level) {
    kind_ = kind;
    level_ = level;
    clearResults();
}

bool MapAreaQuery::isValid() const { return left_ <= right_ && top_ <= bottom_ && kind_ != 0; }

// Only count_ is reset when the storage is kept; old entries stay behind it, hidden by the index
// checks against count_.
void MapAreaQuery::clearResults() {
    count_ = 0;
    if (ids_.count() > kShrinkAboveCapacity) {
        ids_ = IntArray(kKeptResultCapacity);
        flags_ = IntArray(kKeptResultCapacity);
    }
}

void MapAreaQuery::reserveResults(int32_t n) {
    if (n <= ids_.count()) {
        return;
    }
    IntArray ids(n);
    IntArray flags(n);
    for (int32_t i = 0; i < count_; ++i) {
        ids[i] = ids_[i];
        flags[i] = flags_[i];
    }
    ids_ = std::move(ids);
    flags_ = std::move(flags);
}

void MapAreaQuery::appendResult(int32_t id, int32_t flags) {
    if (count_ >= ids_.count()) {
        // Starting from 50, capacity doubles to 100 and then 200; clearResults keeps 100 but drops
        // 200.
        reserveResults(count_ < kKeptResultCapacity ? kKeptResultCapacity : count_ * 2);
    }
    ids_[count_] = id;
    flags_[count_] = flags;
    ++count_;
}

int32_t MapAreaQuery::findId(int32_t id) const {
    // The magnitude in 64 bits: -INT32_MIN has no 32-bit value.
    const int64_t wanted = id < 0 ? -static_cast<int64_t>(id) : id;
    if (wanted == 0) {
        return -1;
    }
    int32_t low = 0;
    int32_t high = count_ - 1;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        // wanted is positive, so an id stored as a negative number is never matched.
        const int64_t value = ids_[mid];
        if (value == wanted) {
            return mid;
        }
        if (value < wanted) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return -1;
}

// Does not check i, so callers pass an index below count_. A kind above 15 matches nothing, since
// only four bits are compared.
bool MapAreaQuery::isUnusedOfKind(int32_t i, int32_t kind) const {
    const int32_t flags = flags_[i];
    return (flags & kKindMask) == kind && (flags & kUsedFlag) == 0;
}

int32_t MapAreaQuery::findIdOfKind(int32_t id, int32_t kind) const {
    const int32_t i = findId(id);
    return i >= 0 && isUnusedOfKind(i, kind) ? i : -1;
}

// To visit all entries of a kind, pass the last answer plus 1 as the next start.
int32_t MapAreaQuery::nextOfKind(int32_t start, int32_t kind) const {
    for (int32_t i = start < 0 ? 0 : start; i < count_; ++i) {
        if (isUnusedOfKind(i, kind)) {
            return i;
        }
    }
    return -1;
}

// Bits are only ever added; an entry marked used stays so until the result is cleared.
void MapAreaQuery::setFlags(int32_t i, int32_t bits) {
    if (inRange(i)) {
        flags_[i] |= bits;
    }
}

bool MapAreaQuery::testFlags(int32_t i, int32_t bits) const {
    return inRange(i) && (flags_[i] & bits) != 0;
}

int32_t MapAreaQuery::idAt(int32_t i) const { return inRange(i) ? ids_[i] : 0; }

int32_t MapAreaQuery::flagsAt(int32_t i) const { return inRange(i) ? flags_[i] : 0; }

}  // namespace kelvor
