#include "guidance/RouteWalk.h"

#include <algorithm>
#include <limits>

namespace kelvor {

namespace {
constexpr int32_t kEmpty = std::numeric_limits<int32_t>::min();
constexpr size_t kInitialSlots = 64;

size_t slotOf(int32_t id, size_t mask) {
    // Multiplicative hashing spreads neighbouring ids over the table.
    return (static_cast<uint32_t>(id) * 2654435761u) & mask;
}
}  // namespace

RouteWalk::RouteWalk(int32_t stepCap)
    : stepCap_(std::max(stepCap, 0)), slots_(kInitialSlots, kEmpty) {}

RouteWalk::Step RouteWalk::visit(int32_t segmentId) {
    if (hasVisited(segmentId)) {
        return Step::kRevisit;
    }
    if (steps_ >= stepCap_) {
        return Step::kCapReached;
    }
    insert(segmentId);
    ++steps_;
    return Step::kNew;
}

bool RouteWalk::addSteps(int32_t count) {
    if (count < 0 || count > stepCap_ - steps_) {
        return false;
    }
    steps_ += count;
    return true;
}

bool RouteWalk::hasVisited(int32_t segmentId) const {
    if (segmentId == kEmpty) {
        return visitedEmptyKey_;
    }
    const size_t mask = slots_.size() - 1;
    for (size_t i = slotOf(segmentId, mask);; i = (i + 1) & mask) {
        if (slots_[i] == segmentId) {
            return true;
        }
        if (slots_[i] == kEmpty) {
            return false;
        }
    }
}

void RouteWalk::insert(int32_t id) {
    if (id == kEmpty) {
        visitedEmptyKey_ = true;
        return;
    }
    // Kept at most half full, so a probe always meets a free slot.
    if (static_cast<size_t>(stored_ + 1) * 2 > slots_.size()) {
        grow();
    }
    const size_t mask = slots_.size() - 1;
    size_t i = slotOf(id, mask);
    while (slots_[i] != kEmpty) {
        i = (i + 1) & mask;
    }
    slots_[i] = id;
    ++stored_;
}

void RouteWalk::grow() {
    std::vector<int32_t> old(slots_.size() * 2, kEmpty);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (int32_t id : old) {
        if (id != kEmpty) {
            size_t i = slotOf(id, mask);
            while (slots_[i] != kEmpty) {
                i = (i + 1) & mask;
            }
            slots_[i] = id;
        }
    }
}

void RouteWalk::restart() {
    steps_ = 0;
    stored_ = 0;
    visitedEmptyKey_ = false;
    std::fill(slots_.begin(), slots_.end(), kEmpty);
}

}  // namespace kelvor
