#include "guidance/PlainSegmentTable.h"

#include "guidance/ManeuverAnalyzer.h"
#include "guidance/ObjectSlotPool.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentLength.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>

namespace kelvor {

PlainSegmentTable::PlainSegmentTable() = default;

PlainSegmentTable::~PlainSegmentTable() = default;

void PlainSegmentTable::clear() {
    graph_ = nullptr;
    layoutRevision_ = 0;
    noSegmentId_ = 0;
    complete_ = false;
    nextSlot_ = 0;
    analyzer_.reset();
    length_.reset();
    pool_.reset();
    slots_.clear();
    blocks_.clear();
    count_ = 0;
    spans_.clear();
    places_.clear();
    records_.clear();
    ids_.clear();
    steps_.clear();
    tails_.clear();
}

bool PlainSegmentTable::isReadyFor(const RouteData& graph, int32_t noSegmentId) const {
    return complete_ && graph_ == &graph && layoutRevision_ == graph.layoutRevision() &&
           noSegmentId_ == noSegmentId;
}

void PlainSegmentTable::start(const RouteData& graph, int32_t noSegmentId) {
    clear();
    graph_ = &graph;
    layoutRevision_ = graph.layoutRevision();
    noSegmentId_ = noSegmentId;
    // Only primary records carry remaining values, so only they can be route segments.
    const int32_t primaries = std::max(graph.primaryCount() - 1, 0);
    slots_.assign(2 * static_cast<size_t>(primaries), 0);
    pool_ = std::make_unique<ObjectSlotPool>(noSegmentId);
    length_ = std::make_unique<SegmentLength>();
    analyzer_ = std::make_unique<ManeuverAnalyzer>(*pool_, graph, 0, *length_);
}

bool PlainSegmentTable::build(const RouteData& graph, int32_t noSegmentId, int32_t budget) {
    if (isReadyFor(graph, noSegmentId)) {
        return true;
    }
    if (complete_ || graph_ != &graph || layoutRevision_ != graph.layoutRevision() ||
        noSegmentId_ != noSegmentId || analyzer_ == nullptr) {
        if (holders_ > 0) {
            return false;
        }
        start(graph, noSegmentId);
    }
    for (int32_t spent = 0; spent < budget && nextSlot_ < slots_.size();) {
        const size_t slot = nextSlot_++;
        const auto absolute = static_cast<int32_t>(slot / 2 + 1);
        const int32_t id = slot % 2 == 0 ? absolute : -absolute;
        if (count_ == blocks_.size() * kBlock) {
            blocks_.push_back(std::make_unique<PlainSegment[]>(kBlock));
        }
        // Filled in place; a segment that is not plain leaves the entry to the next id.
        bool looked = false;
        if (analyzer_->passesThrough(id, entry(count_), looked)) {
            ++count_;
            slots_[slot] = static_cast<int32_t>(count_);
        }
        spent += looked ? kRouteSegmentCost : 1;
    }
    if (nextSlot_ < slots_.size()) {
        return false;
    }
    finish();
    return true;
}

void PlainSegmentTable::finish() {
    analyzer_.reset();
    length_.reset();
    pool_.reset();
    const std::less<const SegmentRecord*> before;
    for (size_t b = 0; b * kBlock < count_; ++b) {
        const size_t last = std::min(count_, (b + 1) * kBlock) - 1;
        spans_.push_back({&blocks_[b][0].record, &entry(last).record});
    }
    std::sort(spans_.begin(), spans_.end(),
              [&](const Span& x, const Span& y) { return before(x.first, y.first); });
    layRuns();
    complete_ = true;
}

void PlainSegmentTable::layRuns() {
    const auto count = static_cast<int32_t>(count_);
    // Each segment's plain next segment, by index, or -1; and whether any plain segment leads
    // into it. While the build goes on, a slot holds 1 + the index of its segment.
    std::vector<int32_t> nextOf(count_, -1);
    std::vector<uint8_t> entered(count_, 0);
    for (int32_t i = 0; i < count; ++i) {
        const int64_t slot = slotOf(entry(static_cast<size_t>(i)).record.nextSegment);
        if (slot >= 0 && slots_[static_cast<size_t>(slot)] != 0) {
            nextOf[static_cast<size_t>(i)] = slots_[static_cast<size_t>(slot)] - 1;
            entered[static_cast<size_t>(slots_[static_cast<size_t>(slot)] - 1)] = 1;
        }
    }
    places_.reserve(count_);
    records_.reserve(count_);
    ids_.reserve(count_);
    steps_.reserve(count_);
    tails_.resize(count_);
    std::vector<int32_t> placeOfEntry(count_, -1);
    // Runs start where no plain segment leads in; what is left lies on rings of plain segments,
    // each laid out from wherever it is met first.
    for (int32_t i = 0; i < count; ++i) {
        if (entered[static_cast<size_t>(i)] == 0) {
            layRun(i, nextOf, placeOfEntry);
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        if (placeOfEntry[static_cast<size_t>(i)] < 0) {
            layRun(i, nextOf, placeOfEntry);
        }
    }
    for (int32_t& slot : slots_) {
        if (slot != 0) {
            slot = placeOfEntry[static_cast<size_t>(slot - 1)] + 1;
        }
    }
}

// A run ends where its last segment's next is no plain segment or one already laid out: two
// runs that meet go on as one, and a ring closes on itself.
void PlainSegmentTable::layRun(int32_t first, const std::vector<int32_t>& nextOf,
                               std::vector<int32_t>& placeOfEntry) {
    const auto start = static_cast<int32_t>(places_.size());
    for (int32_t i = first; i >= 0 && placeOfEntry[static_cast<size_t>(i)] < 0;
         i = nextOf[static_cast<size_t>(i)]) {
        placeOfEntry[static_cast<size_t>(i)] = static_cast<int32_t>(places_.size());
        PlainSegment& plain = entry(static_cast<size_t>(i));
        WalkStep step;
        step.id = plain.record.travelId;
        step.remaining = plain.record.remainingDistance;
        step.roadClass = plain.roadClass;
        if (plain.leftSideRoad || plain.rightSideRoad) {
            step.atJunction = static_cast<int32_t>(std::clamp<int64_t>(
                int64_t{plain.record.remainingDistance} - plain.length,
                std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
            step.leftSideRoad = plain.leftSideRoad;
            step.rightSideRoad = plain.rightSideRoad;
        }
        places_.push_back(&plain);
        records_.push_back(&plain.record);
        ids_.push_back(step.id);
        steps_.push_back(step);
    }
    const auto end = static_cast<int32_t>(places_.size());
    for (int32_t p = start; p < end; ++p) {
        const auto at = static_cast<size_t>(p);
        const bool later = p > start;
        tails_[at].leftUpTo = steps_[at].leftSideRoad ? p : (later ? tails_[at - 1].leftUpTo : -1);
        tails_[at].rightUpTo =
            steps_[at].rightSideRoad ? p : (later ? tails_[at - 1].rightUpTo : -1);
    }
    for (int32_t p = end - 1; p >= start; --p) {
        const auto at = static_cast<size_t>(p);
        PlainRunTail& tail = tails_[at];
        tail.end = end;
        tail.length = places_[at]->length;
        tail.lowestRoadClass = steps_[at].roadClass;
        tail.lastLeft = steps_[at].leftSideRoad ? p : -1;
        tail.lastRight = steps_[at].rightSideRoad ? p : -1;
        if (p + 1 < end) {
            const PlainRunTail& after = tails_[at + 1];
            tail.length += after.length;
            tail.lowestRoadClass = std::min(tail.lowestRoadClass, after.lowestRoadClass);
            tail.lastLeft = after.lastLeft >= 0 ? after.lastLeft : tail.lastLeft;
            tail.lastRight = after.lastRight >= 0 ? after.lastRight : tail.lastRight;
            tail.highestSpeed = after.highestSpeed;
            tail.highestSpeed.consider(*records_[at], *records_[at + 1]);
        }
    }
}

bool PlainSegmentTable::owns(const SegmentRecord* record) const {
    if (spans_.empty() || record == nullptr) {
        return false;
    }
    // The last span that starts at or before the record.
    const std::less<const SegmentRecord*> before;
    const auto after = std::upper_bound(
        spans_.begin(), spans_.end(), record,
        [&](const SegmentRecord* r, const Span& span) { return before(r, span.first); });
    return after != spans_.begin() && !before(std::prev(after)->last, record);
}

size_t PlainSegmentTable::memoryBytes() const {
    size_t bytes =
        sizeof(*this) + slots_.capacity() * sizeof(int32_t) + spans_.capacity() * sizeof(Span) +
        places_.capacity() * sizeof(PlainSegment*) + records_.capacity() * sizeof(SegmentRecord*) +
        ids_.capacity() * sizeof(int32_t) + steps_.capacity() * sizeof(WalkStep) +
        tails_.capacity() * sizeof(PlainRunTail) + blocks_.size() * kBlock * sizeof(PlainSegment);
    for (const std::unique_ptr<PlainSegment[]>& block : blocks_) {
        for (size_t i = 0; i < kBlock; ++i) {
            const SegmentRecord& record = block[i].record;
            bytes += record.successors.capacity() * sizeof(int32_t) +
                     record.successorFlag1.capacity() + record.successorFlag2.capacity();
        }
    }
    return bytes;
}

}  // namespace kelvor
