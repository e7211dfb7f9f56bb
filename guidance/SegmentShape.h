#pragma once
// The caller-owned, reusable picture of one road segment: its polyline and its road names.
// RouteData::fillShape and RouteData::fillNameElements overwrite it; users keep one as scratch
// and refill it per segment instead of allocating.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "guidance/NameElement.h"

namespace kelvor {

class PooledSegmentShape;
class RouteData;

class SegmentShape {
public:
    SegmentShape();
    virtual ~SegmentShape();
    SegmentShape(const SegmentShape&) = delete;
    SegmentShape& operator=(const SegmentShape&) = delete;

    // Clears the picture; arrays and name elements are kept for reuse.
    void reset();
    // The first of the first elementCount elements of that kind; null when none.
    NameElement* findElement(int32_t kind) const;
    static bool isMajorRoad(int32_t roadClass) { return roadClass < 3; }
    // The element to label the road with: among elements with a name and a kind, the first of
    // kind 1 on a major road (else kind 0); failing that, the last of the other kind.
    NameElement* preferredNameElement() const;
    // Copies the picture and its names into other (graph and isPrimary stay the target's).
    void copyTo(SegmentShape& other) const;

    // Grows the three coordinate arrays to at least n entries (never shrinks).
    void ensurePointCapacity(int32_t n);
    int32_t pointCapacity() const { return static_cast<int32_t>(xs.size()); }
    // Makes room for n elements: a smaller element array is freed and reallocated.
    void ensureElementCapacity(int32_t n);
    // Makes room for n elements and an element in each, so that filling in up to n names
    // makes nothing.
    void makeElements(int32_t n);
    // The names a road seldom has more of: what shapes made ahead of a fix make room for.
    static constexpr int32_t kUsualNames = 1;
    int32_t elementCapacity() const { return static_cast<int32_t>(elements.size()); }
    // The shape as an ObjectSlotPool lent it; null for a shape of any other owner.
    virtual PooledSegmentShape* asPooled() { return nullptr; }

    int32_t id = 0;     // absolute segment id of the last fill
    int32_t word2 = 0;  // kept for the caller
    int32_t roadType = -1;
    const RouteData* graph = nullptr;
    // The arrays' sizes are their capacities; the first pointCount entries are the points.
    std::vector<int32_t> xs, ys, zs;
    int32_t pointCount = 0;
    std::vector<std::unique_ptr<NameElement>> elements;  // a slot may be empty
    int16_t elementCount = 0;
    int16_t nameListIndex = -1;
    // The filling route's name and extra bytes (not owned; valid while that route is unchanged).
    std::span<const uint8_t> nameBytes;
    std::span<const uint8_t> extraBytes;
    uint8_t isPrimary = 0;
    int32_t roadClass = -1;
    uint8_t wantHeights = 0;
};

}  // namespace kelvor
