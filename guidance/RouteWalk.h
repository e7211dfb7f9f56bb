#pragma once
// The one bounded way to follow the route from segment to segment (next segment, successor,
// ring and run-out walks): a step cap and revisit detection, so that corrupt route data (a
// cycle, a chain without end) ends a walk instead of hanging the program.

#include <array>
#include <cstdint>
#include <vector>

#include "guidance/RouteData.h"
#include "guidance/SegmentRecord.h"

namespace kelvor {

class RouteWalk {
public:
    enum class Step {
        kNew,        // first visit: the walk goes on
        kRevisit,    // the id was visited before (a ring closes, or the data loops)
        kCapReached  // the step cap is used up
    };

    enum class End {
        kRouteEnd,      // a segment without a next segment
        kLookupFailed,  // a segment that the graph cannot fill
        kRevisit,
        kCapReached,
        kStopped  // the visitor asked to stop
    };

    // Signed ids travel as 16 bits, so no honest walk has more steps than there are signed ids.
    static constexpr int32_t kDefaultStepCap = 65536;

    explicit RouteWalk(int32_t stepCap = kDefaultStepCap);

    // Records a step onto the signed segment id (the same segment driven the other way is a
    // different step). A step that is not kNew is not counted and the walk must end.
    Step visit(int32_t segmentId);
    bool hasVisited(int32_t segmentId) const;
    // Counts steps onto segments whose revisits the caller tells apart itself (a stretch whose
    // ids are known to differ from every other one). False, counting none, when they would take
    // the walk past its cap.
    bool addSteps(int32_t count);
    int32_t steps() const { return steps_; }
    int32_t stepCap() const { return stepCap_; }
    // Forgets every visit for a new walk; keeps the cap and the storage.
    void restart();

    // Follows next-segment links from startId: fills `record` for each segment and hands it to
    // visitor(const SegmentRecord&) -> bool (false stops the walk).
    template <typename Visitor>
    End followNext(const RouteData& graph, int32_t startId, SegmentRecord& record,
                   Visitor&& visitor) {
        int32_t id = startId;
        for (;;) {
            const Step step = visit(id);
            if (step == Step::kRevisit) {
                return End::kRevisit;
            }
            if (step == Step::kCapReached) {
                return End::kCapReached;
            }
            if (graph.fillSegment(id, record) != RouteData::kFound) {
                return End::kLookupFailed;
            }
            if (!visitor(static_cast<const SegmentRecord&>(record))) {
                return End::kStopped;
            }
            id = record.nextSegment;
            if (id == 0) {
                return End::kRouteEnd;
            }
        }
    }

private:
    // Most walks are short: their ids fit in slots of the walk's own, and only a longer walk
    // takes memory for them.
    static constexpr size_t kOwnSlots = 64;

    void insert(int32_t id);
    void grow();
    int32_t* slots() { return heapSlots_.empty() ? ownSlots_.data() : heapSlots_.data(); }
    const int32_t* slots() const {
        return heapSlots_.empty() ? ownSlots_.data() : heapSlots_.data();
    }
    size_t slotCount() const { return heapSlots_.empty() ? kOwnSlots : heapSlots_.size(); }

    int32_t stepCap_;
    int32_t steps_ = 0;
    // The ids in the slots (steps added by addSteps are counted, not stored).
    int32_t stored_ = 0;
    // Open-addressing set of visited ids, in ownSlots_ until it outgrows them; kEmpty marks a
    // free slot, and the one id equal to kEmpty is kept in its own flag.
    std::array<int32_t, kOwnSlots> ownSlots_;
    std::vector<int32_t> heapSlots_;
    bool visitedEmptyKey_ = false;
};

}  // namespace kelvor
