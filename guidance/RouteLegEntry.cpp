/*
 * Scores a leg against the position and course held in its store, and links legs to the ones that
 * may follow them. scorePosition starts a new best result from the leg's own pieces; scoreJunction
 * and anyChildAccepted only replace it with a higher one, so for a new fix they have to run after
 * it. addChild and removeChild count the links, and dropping the last one sends a leg through
 * release back to the store's free list.
 */
#include "guidance/RouteLegEntry.h"

#include "foundation/PlaneGeometry.h"
#include "guidance/RouteLegStore.h"

#include <algorithm>
#include <cstdlib>

namespace kelvor {

RouteLegEntry::RouteLegEntry(RouteLegStore& owner, int32_t legTag) : store(&owner), tag(legTag) {}

RouteLegEntry::~RouteLegEntry() = default;

void RouteLegEntry::release() {
    if (refCount > 0 || onFreeList_) {
        return;
    }
    if (shape.pointCapacity() > kKeptPointSlots) {
        shape.xs = {};
        shape.ys = {};
        shape.zs = {};
        shape.pointCount = 0;
    }
    store->pushFree(this);
    refCount = 0;
}

int32_t RouteLegEntry::addChild(RouteLegEntry* leg, bool registerActive) {
    if (leg == nullptr) {
        return 0;
    }
    // The scan covers every slot before linking, because a child with the same travelId may sit
    // behind the first empty slot.
    RouteLegEntry** emptySlot = nullptr;
    for (RouteLegEntry*& child : children) {
        if (child == nullptr) {
            if (emptySlot == nullptr) {
                emptySlot = &child;
            }
        } else if (child->segment.travelId == leg->segment.travelId) {
            // The leg passed in gains no reference and does not enter the active list here, so a
            // separate object for the same travelId stays with the caller.
            return 1;
        }
    }
    if (emptySlot == nullptr) {
        return 0;
    }
    // A full active list would be written past its end; the child is not linked either, so
    // the caller sees the failure as a leg that could not be made.
    if (registerActive && store->activeFull()) {
        return 0;
    }
    *emptySlot = leg;
    ++leg->refCount;
    if (registerActive) {
        (void)store->pushActive(leg);  // room was checked above
    }
    return 1;
}

RouteLegEntry* RouteLegEntry::removeChild(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= children.size() ||
        children[static_cast<size_t>(i)] == nullptr) {
        return nullptr;
    }
    RouteLegEntry* child = children[static_cast<size_t>(i)];
    children[static_cast<size_t>(i)] = nullptr;
    --child->refCount;
    if (child->refCount > 0) {
        return child;
    }
    // By identity: another leg of the same segment and direction may be active as well.
    (void)store->removeActive(child);
    // The grandchildren lose their references before the child is released; otherwise they would
    // stay counted by a leg that is waiting for reuse.
    for (size_t j = 0; j < child->children.size(); ++j) {
        (void)child->removeChild(static_cast<int32_t>(j));
    }
    child->release();
    // This child is already on the free list, unlike one returned above that another parent still
    // holds; isOnFreeList tells them apart.
    return child;
}

RouteLegEntry* RouteLegEntry::findChild(int32_t travelId) const {
    for (RouteLegEntry* child : children) {
        if (child != nullptr && child->segment.travelId == travelId) {
            return child;
        }
    }
    return nullptr;
}

int32_t RouteLegEntry::usablePoints() const {
    return std::clamp(shape.pointCount, 0,
                      std::min(shape.pointCapacity(), static_cast<int32_t>(shape.ys.size())));
}

int32_t RouteLegEntry::total(int32_t distancePart, int32_t headingPart, int32_t routePart) const {
    // The weights are 45% heading, 20% distance and 10% route, so three full parts of 10000 give
    // 7500, and routeFlag lifts that to 8500 before the bonus.
    int32_t score = (45 * headingPart + 10 * (routePart + 2 * distancePart)) / 100;
    if (bonusFlag != 0) {
        score += store->bonusValue;
    }
    if (routeFlag != 0) {
        score += kRouteScore;
    }
    return score;
}

void RouteLegEntry::scorePosition() {
    bestScore = -1;
    bestPiece = -1;
    const int32_t n = usablePoints();
    const bool reversed = isReversed();
    const int64_t limit = store->lengthLimit;
    // Route distances in 64 bits: offset may be the 0x7fffffff of "no distance".
    int64_t a = offset;
    // Points are stored in one order only, so a leg driven backwards meets them from its far end:
    // with offset 100 and length 50, a starts at 150 and falls to about 100 at the last point.
    if (segment.travelId < 0) {
        a += length;
    }
    for (int32_t i = 0; i + 1 < n; ++i) {
        const int32_t x0 = shape.xs[static_cast<size_t>(i)];
        const int32_t y0 = shape.ys[static_cast<size_t>(i)];
        const int32_t x1 = shape.xs[static_cast<size_t>(i) + 1];
        const int32_t y1 = shape.ys[static_cast<size_t>(i) + 1];
        const int32_t m = distance(x0, y0, x1, y1);
        const int64_t b = a + (reversed ? -int64_t{m} : int64_t{m});
        const int64_t d2 =
            squaredDistanceToSegment(store->positionX, store->positionY, x0, y0, x1, y1);
        if (d2 <= RouteLegStore::kScoreRadiusSqM) {
            const int32_t s = distanceScore(d2);
            const int32_t heading =
                reversed ? headingBetween(x1, y1, x0, y0) : headingBetween(x0, y0, x1, y1);
            const int32_t h =
                store->course > -1 ? headingScore(angleDelta(heading, store->course)) : 0;
            int32_t routePart = 0;
            // The product catches a piece that spans 0 while both its ends lie outside the
            // allowance: with limit 10, a = -20 and b = 30 give -600.
            if (routeFlag != 0 && ((a >= 0 && a <= limit) || (b >= 0 && b <= limit) || a * b < 1)) {
                routePart = kFullScore;
            }
            const int32_t score = total(s, h, routePart);
            // With a known course, a piece 60 degrees or more off it can't become the best,
            // however near it is. On equal scores the earlier piece stays.
            if (score > bestScore && (h > 0 || store->course == -1)) {
                bestScore = score;
                bestPiece = i;
                bestHeading = heading;
            }
        }
        // This runs for pieces out of range too, since the route distance of later pieces is
        // summed from it.
        a = b;
    }
}

int32_t RouteLegEntry::scoreJunction(const RouteLegEntry& child) {
    const int32_t n = usablePoints();
    const int32_t childPoints = child.usablePoints();
    // Headings need a piece on either side of the junction.
    if (n < 2 || childPoints < 2) {
        return 0;
    }
    // The junction is the leg's end in driving direction, which is point 0 when the leg is
    // reversed; the heading there comes from the piece leading up to it.
    int32_t endX = 0, endY = 0, endHeading = 0;
    if (!isReversed()) {
        const auto last = static_cast<size_t>(n - 1), before = static_cast<size_t>(n - 2);
        endX = shape.xs[last];
        endY = shape.ys[last];
        endHeading = headingBetween(shape.xs[before], shape.ys[before], endX, endY);
    } else {
        endX = shape.xs[0];
        endY = shape.ys[0];
        endHeading = headingBetween(shape.xs[1], shape.ys[1], endX, endY);
    }
    const int64_t d2 = squaredDistance(store->positionX, store->positionY, endX, endY);
    if (d2 > RouteLegStore::kScoreRadiusSqM) {
        return 0;
    }
    const SegmentShape& cs = child.shape;
    int32_t childHeading = 0;
    if (!child.isReversed()) {
        childHeading = headingBetween(cs.xs[0], cs.ys[0], cs.xs[1], cs.ys[1]);
    } else {
        const auto last = static_cast<size_t>(childPoints - 1),
                   before = static_cast<size_t>(childPoints - 2);
        childHeading = headingBetween(cs.xs[last], cs.ys[last], cs.xs[before], cs.ys[before]);
    }
    const int32_t s = distanceScore(d2);
    int32_t h = 0;
    int32_t course = kNoCourse;
    if (store->course > -1) {
        // Turns measured clockwise: t the junction's turn, u what is left of it from the
        // course. The heading part goes to a vehicle that has begun the turn into the child.
        const int32_t t = clockwiseAngle(endHeading, childHeading);
        const int32_t u = clockwiseAngle(store->course, childHeading);
        // For a right turn from 0 to 90, t is 90 and a course of 30 leaves u = 60, so the turn has
        // begun. For a left turn from 0 to 270, t is 270 and a course of 330 gives u = 300, which
        // also counts.
        if ((t >= 180 && u > t) || (t < 180 && u < t)) {
            h = kJunctionHeadingScore;
            course = store->course;
        } else if (headingScore(angleDelta(endHeading, store->course)) == 0 &&
                   headingScore(angleDelta(childHeading, store->course)) == 0) {
            // A course that matches neither road at the junction, as the pieces' own course
            // test counts matching: a vehicle driving the route the wrong way is not on it.
            return 0;
        }
    }
    // Summed in 64 bits because offset may be 0x7fffffff. There is no lower bound, so a leg end
    // already behind the expected position still earns the route part.
    const int64_t reach = int64_t{length} + offset;
    const int32_t routePart = routeFlag != 0 && reach <= store->lengthLimit ? kFullScore : 0;
    const int32_t score = total(s, h, routePart);
    if (score <= bestScore) {
        return 0;
    }
    bestScore = score;
    bestHeading = course;
    // The last piece in driving direction: 0 when reversed, else n - 2, so 3 for five points.
    bestPiece = isReversed() ? 0 : n - 2;
    return 1;
}

int32_t RouteLegEntry::anyChildAccepted() {
    // The first accepted child ends the search, so a later child that would score higher is not
    // tried.
    for (RouteLegEntry* child : children) {
        if (child != nullptr && scoreJunction(*child) == 1) {
            return 1;
        }
    }
    return 0;
}

int32_t RouteLegEntry::distanceScore(int64_t squaredDistance) const {
    const int64_t limit = store->distanceLimit;
    // This also keeps a limit of 0 from reaching the division below. With a limit of 4900, a
    // position 35 m away (1225 squared) scores 7500.
    if (squaredDistance >= limit) {
        return 0;
    }
    return static_cast<int32_t>(kFullScore - squaredDistance * kFullScore / limit);
}

int32_t RouteLegEntry::headingScore(int32_t angleDegrees) {
    // Angles are sizes; a negative one counts by its size.
    if (angleDegrees <= -60 || angleDegrees >= 60) {
        return 0;
    }
    const int32_t a = std::abs(angleDegrees);
    // At 30 degrees v is 10000 - 2500 = 7500, and squaring it gives 5625. The early return keeps
    // these products within 32 bits.
    const int32_t v = kFullScore - (a * a * kFullScore) / 3600;
    return v * v / kFullScore;
}

}  // namespace kelvor
