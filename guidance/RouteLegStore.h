#pragma once
// The keeper of the route tracker's candidate legs: it owns every leg it makes, lends legs out
// through takeRouteLeg and loadRouteLeg, takes released ones back onto a free list of fixed
// capacity for reuse, and holds the active list and the values (position, course, limits) that
// the legs score against. The route tracker derives from it.
//
// The tracker names the same things otherwise; the mapping is:
//   here (store and leg)        the tracker
//   free list (capacity)        the pool of all candidate legs (capacity 150)
//   active list (capacity)      the active list (capacity 20)
//   (none)                      the waiting list (capacity 100): the tracker's own, for legs
//                               that are linked as children but not active
//   positionX, positionY        the position of the fix in metres
//   distanceLimit               searchRadiusSquared
//   course                      lastCourse (-1 until a course is trusted)
//   lengthLimit                 the travel allowance of scoreCandidates
//   bonusValue                  confidenceMargin, as the score change of legs with the route-
//                               next flag (the margin-adjusted ranking subtracts it from them)
//   (none)                      standing: legs do not read it
//   leg routeFlag               the on-route flag
//   leg bonusFlag               the route-next flag
//   leg offset                  the candidate's distance (0x7fffffff after clearMarks)

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvor {

class RouteData;
class RouteLegEntry;

class RouteLegStore {
public:
    static constexpr int32_t kDefaultFreeCapacity = 150;
    static constexpr int32_t kDefaultActiveCapacity = 20;
    // The nearest a position must lie to a piece or a leg end to score at all (70 m, squared).
    static constexpr int64_t kScoreRadiusSqM = 4900;

    // Capacities below 1 are taken as 1.
    explicit RouteLegStore(int32_t freeCapacity = kDefaultFreeCapacity,
                           int32_t activeCapacity = kDefaultActiveCapacity);
    virtual ~RouteLegStore();
    RouteLegStore(const RouteLegStore&) = delete;
    RouteLegStore& operator=(const RouteLegStore&) = delete;

    // What the legs read: the map graph, the position and course to score against, and the
    // limits and bonus of the scores.
    const RouteData* graph = nullptr;
    int32_t positionX = 0;
    int32_t positionY = 0;
    int32_t bonusValue = 0;
    int32_t distanceLimit = static_cast<int32_t>(kScoreRadiusSqM);  // squared metres
    int32_t course = -1;  // degrees; negative when unknown
    int32_t lengthLimit = 0;

    // The free list: released legs waiting for reuse; the top is the last released.
    int32_t freeCapacity() const { return static_cast<int32_t>(freeList_.size()); }
    int32_t freeTop() const { return freeTop_; }  // -1 when empty
    RouteLegEntry* freeAt(int32_t i) const;
    // Takes the top leg off the free list; null when it is empty.
    RouteLegEntry* popFree();
    // Puts a released leg on top; when the list is full the leg on top is destroyed first.
    void pushFree(RouteLegEntry* leg);

    // The active list.
    int32_t activeCapacity() const { return static_cast<int32_t>(activeList_.size()); }
    int32_t activeTop() const { return activeTop_; }  // -1 when empty
    RouteLegEntry* activeAt(int32_t i) const;
    bool activeFull() const { return activeTop_ >= activeCapacity() - 1; }
    // False (nothing changed) when the list is full or the leg is null.
    bool pushActive(RouteLegEntry* leg);
    // Removes that very leg (the top entry takes its place); false when it is not there.
    bool removeActive(const RouteLegEntry* leg);
    // Removes entry i the same way; false when i lies outside the list.
    bool removeActiveAt(int32_t i);

    // A new leg that the store owns until it destroys it.
    RouteLegEntry* makeLeg(int32_t tag);
    // Number of legs the store owns (lent out, active or free).
    int32_t legCount() const { return static_cast<int32_t>(legs_.size()); }

private:
    void destroyLeg(RouteLegEntry* leg);

    std::vector<RouteLegEntry*> freeList_;
    int32_t freeTop_ = -1;
    std::vector<RouteLegEntry*> activeList_;
    int32_t activeTop_ = -1;
    std::vector<std::unique_ptr<RouteLegEntry>> legs_;  // every leg made; each knows its index
};

// A leg to fill: the top of the free list (it keeps its old tag), else a new one with tag.
RouteLegEntry* takeRouteLeg(RouteLegStore& store, int32_t tag);
// A leg filled for the signed segment id from the store's graph, with an empty child array of
// at least as many slots as the segment has flagged successors (3 at least when made anew);
// null, with the taken leg released, when the graph cannot fill the segment.
RouteLegEntry* loadRouteLeg(RouteLegStore& store, int32_t segmentId, int32_t tag);

}  // namespace kelvor
