#pragma once
// One candidate of the route tracker: a segment driven in one direction, with its graph record
// and polyline, links to the legs that may follow it, a reference count, and the best score it
// reached against the store's position and course for the current fix. Legs are made, lent and
// recycled by their RouteLegStore.

#include <cstdint>
#include <vector>

#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"

namespace kelvor {

class RouteLegStore;

class RouteLegEntry {
public:
    static constexpr int32_t kNoHeading = 0x7fffffff;
    // bestHeading of a junction score that earned no heading part.
    static constexpr int32_t kNoCourse = static_cast<int32_t>(0x80000000);
    static constexpr int32_t kNoOffset = 0x7fffffff;
    // What routeFlag adds to every score, and the full distance, heading and bonus parts.
    static constexpr int32_t kRouteScore = 1000;
    static constexpr int32_t kFullScore = 10000;
    static constexpr int32_t kJunctionHeadingScore = 9850;
    // A shape with more point slots than this gives them up on release.
    static constexpr int32_t kKeptPointSlots = 5;

    RouteLegEntry(RouteLegStore& store, int32_t tag);
    virtual ~RouteLegEntry();
    RouteLegEntry(const RouteLegEntry&) = delete;
    RouteLegEntry& operator=(const RouteLegEntry&) = delete;

    // Back to the store's free list once no parent holds it (refCount 0); a leg already
    // there is left alone.
    virtual void release();
    // 1 when a child of the same travelId is there already or leg took the first empty slot
    // (counting a reference, and with registerActive also entering the store's active list);
    // 0 when there is no empty slot, or the active list it should enter is full.
    virtual int32_t addChild(RouteLegEntry* leg, bool registerActive);
    // Empties slot i and drops the child's reference; a child no longer held leaves the active
    // list, has its own children removed and is released. The child, or null for an empty
    // slot or an i outside the slots.
    virtual RouteLegEntry* removeChild(int32_t i);
    virtual RouteLegEntry* findChild(int32_t travelId) const;
    // Scores every piece of the polyline against the store's position and course.
    virtual void scorePosition();
    // 1 (and the best fields updated) when reaching the position at this leg's end and
    // turning into child beats bestScore; else 0.
    virtual int32_t scoreJunction(const RouteLegEntry& child);
    // 1 when scoreJunction accepts any child, trying them in slot order.
    virtual int32_t anyChildAccepted();
    // 10000 at the position itself, falling linearly to 0 at the store's distance limit.
    virtual int32_t distanceScore(int64_t squaredDistance) const;
    // 10000 for no angle, 5625 at 30 degrees, 0 from 60 degrees on.
    static int32_t headingScore(int32_t angleDegrees);

    bool isReversed() const { return segment.travelId < 1; }
    bool isOnFreeList() const { return onFreeList_; }

    RouteLegStore* store;
    SegmentRecord segment;
    SegmentShape shape;
    std::vector<RouteLegEntry*> children;  // following legs; empty slots are null
    int32_t bestScore = -1;
    int32_t bestPiece = -1;
    int32_t bestHeading = kNoHeading;
    uint8_t routeFlag = 0;
    uint8_t bonusFlag = 0;
    // Route distance of the leg's start relative to the tracker's expected position.
    int32_t offset = kNoOffset;
    int32_t refCount = 0;
    int32_t length = 0;  // polyline length in metres
    int32_t tag;
    // The last of the tracker's walks over the children that reached this leg: the walks mark
    // the legs they reach here instead of collecting them in a set made per fix.
    uint64_t walkMark = 0;

private:
    friend class RouteLegStore;

    // Points that may be read: pointCount, but never past the arrays.
    int32_t usablePoints() const;
    // The total of a score's parts with the flags' additions.
    int32_t total(int32_t distancePart, int32_t headingPart, int32_t routePart) const;

    bool onFreeList_ = false;
    size_t storeIndex_ = 0;  // position among the store's legs
};

}  // namespace kelvor
