#include "guidance/ObjectSlotPool.h"

#include <algorithm>

namespace kelvor {

namespace {
constexpr size_t kRecordGrowth = 100;
constexpr size_t kShapeGrowth = 20;

// Lends the object at lowestFree and moves lowestFree to the next free object above it,
// creating one in the first empty slot, or in a new run of slots when there is none.
template <typename Pooled>
Pooled* take(std::vector<std::unique_ptr<Pooled>>& slots, int32_t& lowestFree, size_t growth) {
    auto lent = static_cast<size_t>(lowestFree);
    if (lent >= slots.size() || !slots[lent] || !slots[lent]->isFree) {
        // Cannot happen while the pool keeps its own invariant; recover by lending the lowest
        // free or empty slot.
        lent = 0;
        while (lent < slots.size() && slots[lent] && !slots[lent]->isFree) {
            ++lent;
        }
        if (lent == slots.size()) {
            slots.resize(slots.size() + growth);
        }
        if (!slots[lent]) {
            slots[lent] = std::make_unique<Pooled>(static_cast<int32_t>(lent));
        }
    }
    Pooled* object = slots[lent].get();
    object->isFree = 0;
    size_t next = lent + 1;
    while (next < slots.size() && slots[next] && !slots[next]->isFree) {
        ++next;
    }
    if (next == slots.size()) {
        slots.resize(slots.size() + growth);
    }
    if (!slots[next]) {
        slots[next] = std::make_unique<Pooled>(static_cast<int32_t>(next));
    }
    lowestFree = static_cast<int32_t>(next);
    return object;
}

// Makes a free object in each empty slot among the first count.
template <typename Pooled>
void fill(std::vector<std::unique_ptr<Pooled>>& slots, size_t count) {
    if (slots.size() < count) {
        slots.resize(count);
    }
    for (size_t at = 0; at < count; ++at) {
        if (!slots[at]) {
            slots[at] = std::make_unique<Pooled>(static_cast<int32_t>(at));
        }
    }
}

template <typename Pooled>
void give(std::vector<std::unique_ptr<Pooled>>& slots, int32_t& lowestFree, Pooled* object) {
    if (object == nullptr || object->slot < 0 ||
        static_cast<size_t>(object->slot) >= slots.size() ||
        slots[static_cast<size_t>(object->slot)].get() != object || object->isFree) {
        return;
    }
    object->isFree = 1;
    object->reset();
    lowestFree = std::min(lowestFree, object->slot);
}

template <typename Pooled>
void giveAll(std::vector<std::unique_ptr<Pooled>>& slots, int32_t& lowestFree) {
    for (const std::unique_ptr<Pooled>& object : slots) {
        if (object && !object->isFree) {
            object->isFree = 1;
            object->reset();
        }
    }
    if (!slots[0]) {
        slots[0] = std::make_unique<Pooled>(0);
    }
    lowestFree = 0;
}
}  // namespace

ObjectSlotPool::ObjectSlotPool(int32_t noSegmentId)
    : noSegmentId_(noSegmentId), recordSlots_(kRecordGrowth), shapeSlots_(kShapeGrowth) {
    recordSlots_[0] = std::make_unique<PooledSegmentRecord>(0);
    shapeSlots_[0] = std::make_unique<PooledSegmentShape>(0);
}

ObjectSlotPool::~ObjectSlotPool() = default;

SegmentRecord* ObjectSlotPool::takeRecord() {
    return take(recordSlots_, lowestFreeRecord_, kRecordGrowth);
}

SegmentShape* ObjectSlotPool::takeShape() {
    return take(shapeSlots_, lowestFreeShape_, kShapeGrowth);
}

void ObjectSlotPool::giveRecord(SegmentRecord* record) {
    give(recordSlots_, lowestFreeRecord_, record != nullptr ? record->asPooled() : nullptr);
}

void ObjectSlotPool::giveShape(SegmentShape* shape) {
    give(shapeSlots_, lowestFreeShape_, shape != nullptr ? shape->asPooled() : nullptr);
}

void ObjectSlotPool::reserve(int32_t records, int32_t shapes) {
    fill(recordSlots_, static_cast<size_t>(std::max(records, 0)));
    fill(shapeSlots_, static_cast<size_t>(std::max(shapes, 0)));
    // Room for names is only ever made in a shape without it, so a lent shape's names stay.
    for (const std::unique_ptr<PooledSegmentShape>& shape : shapeSlots_) {
        if (shape) {
            shape->makeElements(SegmentShape::kUsualNames);
        }
    }
}

void ObjectSlotPool::giveAllRecords() { giveAll(recordSlots_, lowestFreeRecord_); }

void ObjectSlotPool::giveAllShapes() { giveAll(shapeSlots_, lowestFreeShape_); }

}  // namespace kelvor
