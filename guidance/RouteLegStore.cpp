/*
 * Owns the legs in legs_, while the free and active lists only point at them. loadRouteLeg gets a
 * leg from takeRouteLeg, which reuses the top of the free list before makeLeg adds a new one, and
 * then fills it from the graph; pushFree takes released legs back. Both lists are stacks in arrays
 * of fixed size.
 */
#include "guidance/RouteLegStore.h"

#include "guidance/Polyline.h"
#include "guidance/RouteData.h"
#include "guidance/RouteLegEntry.h"

#include <algorithm>

namespace kelvor {

RouteLegStore::RouteLegStore(int32_t freeCapacity, int32_t activeCapacity)
    : freeList_(static_cast<size_t>(std::max(freeCapacity, 1)), nullptr),
      activeList_(static_cast<size_t>(std::max(activeCapacity, 1)), nullptr) {}

RouteLegStore::~RouteLegStore() = default;

RouteLegEntry* RouteLegStore::freeAt(int32_t i) const {
    return i >= 0 && i <= freeTop_ ? freeList_[static_cast<size_t>(i)] : nullptr;
}

RouteLegEntry* RouteLegStore::popFree() {
    if (freeTop_ < 0) {
        return nullptr;
    }
    RouteLegEntry* leg = freeList_[static_cast<size_t>(freeTop_)];
    freeList_[static_cast<size_t>(freeTop_)] = nullptr;
    --freeTop_;
    leg->onFreeList_ = false;
    return leg;
}

void RouteLegStore::pushFree(RouteLegEntry* leg) {
    if (leg == nullptr || leg->onFreeList_) {
        return;
    }
    // popFree clears the slot and lowers the top before the leg is destroyed, so the list keeps no
    // pointer to it and has room for the new one.
    if (freeTop_ == freeCapacity() - 1) {
        destroyLeg(popFree());
    }
    ++freeTop_;
    freeList_[static_cast<size_t>(freeTop_)] = leg;
    leg->onFreeList_ = true;
}

RouteLegEntry* RouteLegStore::activeAt(int32_t i) const {
    return i >= 0 && i <= activeTop_ ? activeList_[static_cast<size_t>(i)] : nullptr;
}

bool RouteLegStore::pushActive(RouteLegEntry* leg) {
    if (leg == nullptr || activeFull()) {
        return false;
    }
    ++activeTop_;
    activeList_[static_cast<size_t>(activeTop_)] = leg;
    return true;
}

bool RouteLegStore::removeActive(const RouteLegEntry* leg) {
    for (int32_t i = 0; i <= activeTop_; ++i) {
        if (activeList_[static_cast<size_t>(i)] == leg) {
            return removeActiveAt(i);
        }
    }
    return false;
}

bool RouteLegStore::removeActiveAt(int32_t i) {
    if (i < 0 || i > activeTop_) {
        return false;
    }
    // The former top entry now sits at i, so a caller walking upwards while removing has to look
    // at i again. If i is the top itself, the next line clears it.
    activeList_[static_cast<size_t>(i)] = activeList_[static_cast<size_t>(activeTop_)];
    activeList_[static_cast<size_t>(activeTop_)] = nullptr;
    --activeTop_;
    return true;
}

RouteLegEntry* RouteLegStore::makeLeg(int32_t tag) {
    auto leg = std::make_unique<RouteLegEntry>(*this, tag);
    leg->storeIndex_ = legs_.size();
    legs_.push_back(std::move(leg));
    return legs_.back().get();
}

void RouteLegStore::destroyLeg(RouteLegEntry* leg) {
    if (leg == nullptr || leg->storeIndex_ >= legs_.size() ||
        legs_[leg->storeIndex_].get() != leg) {
        return;
    }
    // A leg that is destroyed must not stay reachable from the active list.
    while (removeActive(leg)) {
    }
    const size_t index = leg->storeIndex_;
    std::swap(legs_[index], legs_.back());
    // The moved leg must learn its new index before the pop, or a later destroyLeg would not find
    // it. If the leg was already last, the slot still exists at this point.
    legs_[index]->storeIndex_ = index;
    legs_.pop_back();
}

RouteLegEntry* takeRouteLeg(RouteLegStore& store, int32_t tag) {
    RouteLegEntry* leg = store.popFree();
    return leg != nullptr ? leg : store.makeLeg(tag);
}

RouteLegEntry* loadRouteLeg(RouteLegStore& store, int32_t segmentId, int32_t tag) {
    RouteLegEntry* leg = takeRouteLeg(store, tag);
    const RouteData* graph = store.graph;
    if (graph == nullptr || graph->fillSegment(segmentId, leg->segment) != RouteData::kFound ||
        graph->fillShape(segmentId, leg->shape) != RouteData::kFound) {
        // A taken leg is off the free list with its flag cleared, so release can put it back.
        leg->release();
        return nullptr;
    }
    const auto flagged = static_cast<size_t>(std::max(leg->segment.countSecondFlags(), 0));
    // Slots are reused when they suffice: five slots for two flagged successors stay five, three
    // slots for four become four, and a leg without slots gets at least three.
    if (!leg->children.empty() && leg->children.size() >= flagged) {
        std::fill(leg->children.begin(), leg->children.end(), nullptr);
    } else {
        leg->children.assign(std::max<size_t>(flagged, 3), nullptr);
    }
    leg->length = Polyline::length(&leg->shape);
    return leg;
}

}  // namespace kelvor
