/*
 * Keeps the visited segment ids in an open-addressing hash table, with the step count beside it.
 * visit looks an id up with hasVisited and stores a new one with insert, which calls grow when the
 * table would pass half full. Probes run linearly from slotOf and wrap with a mask, so the slot
 * count must stay a power of two.
 */
#include "guidance/RouteWalk.h"

#include <algorithm>
#include <limits>

namespace kelvor {

namespace {
constexpr int32_t kEmpty = std::numeric_limits<int32_t>::min();
size_t slotOf(int32_t id, size_t mask) {
    // Multiplicative hashing spreads neighbouring ids over the table.
    return (static_cast<uint32_t>(id) * 2654435761u) & mask;
}
}  // namespace

// A negative cap becomes 0, so the first visit already reports kCapReached.
RouteWalk::RouteWalk(int32_t stepCap) : stepCap_(std::max(stepCap, 0)) { ownSlots_.fill(kEmpty); }

RouteWalk::Step RouteWalk::visit(int32_t segmentId) {
    // Tested before the cap, so a ring that closes just as the steps run out still reports
    // kRevisit.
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
    // Subtracting from the cap cannot overflow, whereas steps_ + count could.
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
    const int32_t* slots = this->slots();
    const size_t mask = slotCount() - 1;
    for (size_t i = slotOf(segmentId, mask);; i = (i + 1) & mask) {
        if (slots[i] == segmentId) {
            return true;
        }
        if (slots[i] == kEmpty) {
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
    if (static_cast<size_t>(stored_ + 1) * 2 > slotCount()) {
        // With 64 slots the 33rd id makes the table double to 128.
        grow();
    }
    int32_t* slots = this->slots();
    const size_t mask = slotCount() - 1;
    size_t i = slotOf(id, mask);
    while (slots[i] != kEmpty) {
        i = (i + 1) & mask;
    }
    slots[i] = id;
    ++stored_;
}

void RouteWalk::grow() {
    std::vector<int32_t> grown(slotCount() * 2, kEmpty);
    const size_t mask = grown.size() - 1;
    // The mask has changed, so each id is placed anew; old points into the current storage until
    // the swap.
    const int32_t* old = slots();
    for (size_t k = 0; k < slotCount(); ++k) {
        const int32_t id = old[k];
        if (id != kEmpty) {
            size_t i = slotOf(id, mask);
            while (grown[i] != kEmpty) {
                i = (i + 1) & mask;
            }
            grown[i] = id;
        }
    }
    heapSlots_.swap(grown);
}

void RouteWalk::restart() {
    steps_ = 0;
    stored_ = 0;
    visitedEmptyKey_ = false;
    std::fill(slots(), slots() + slotCount(), kEmpty);
}

}  // namespace kelvor
