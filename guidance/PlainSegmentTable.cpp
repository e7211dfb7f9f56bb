/*
 * Builds a lookup from a signed segment id to its place among the plain segments, in slices of
 * bounded work. First the analyzer looks at the ids slot by slot and the plain ones are stored in
 * blocks; then the layout links them, orders them into runs and works out what the rest of a run
 * adds. Both stages keep their position in members, so build is called again with the same
 * arguments until it returns true. The slots hold entry indexes until the layout's last phase
 * turns them into places, which is why lookups answer nothing before complete_ is set.
 */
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

// Defaulted here rather than in the header, where the three helper classes are only declared:
// unique_ptr needs their full types to destroy them.
PlainSegmentTable::PlainSegmentTable() = default;

// Members are destroyed in reverse order of declaration, so analyzer_ goes before the pool_ and
// length_ it was given by reference. Keep that order of the fields in the header.
PlainSegmentTable::~PlainSegmentTable() = default;

// Frees the records without looking at holders_; that check is made in build. The hold count is
// kept, so whoever called hold still has to call letGo. As in the destructor, the analyzer goes
// before the helpers it refers to.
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
    layout_ = Layout::kLinks;
    layoutAt_ = 0;
    laying_ = -1;
    nextOf_.clear();
    entered_.clear();
    placeOfEntry_.clear();
    runStarts_.clear();
}

// The route data is told apart by address, so a change made in place to the same object is noticed
// only through its layout revision.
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
    // Two slots per primary id, forward and reverse. A primaryCount of 4 gives ids 1 to 3 and six
    // slots, for 1, -1, 2, -2, 3, -3.
    slots_.assign(2 * static_cast<size_t>(primaries), 0);
    pool_ = std::make_unique<ObjectSlotPool>(noSegmentId);
    length_ = std::make_unique<SegmentLength>();
    analyzer_ = std::make_unique<ManeuverAnalyzer>(*pool_, graph, 0, *length_);
}

bool PlainSegmentTable::build(const RouteData& graph, int32_t noSegmentId, int32_t budget) {
    if (isReadyFor(graph, noSegmentId)) {
        return true;
    }
    // A complete table that gets here was built for something else. A missing analyzer means that
    // no build is in progress: it lives from start until finish, so a build paused in the layout
    // still has it and goes on.
    if (complete_ || graph_ != &graph || layoutRevision_ != graph.layoutRevision() ||
        noSegmentId_ != noSegmentId || analyzer_ == nullptr) {
        if (holders_ > 0) {
            return false;
        }
        start(graph, noSegmentId);
    }
    int32_t spent = 0;
    for (; spent < budget && nextSlot_ < slots_.size();) {
        const size_t slot = nextSlot_++;
        // The inverse of slotOf: slot 4 is id 3 and slot 5 is id -3.
        const auto absolute = static_cast<int32_t>(slot / 2 + 1);
        const int32_t id = slot % 2 == 0 ? absolute : -absolute;
        // Adding a block moves only the pointers to the blocks, so addresses of entries already
        // filled stay valid for places_ and records_.
        if (count_ == blocks_.size() * kBlock) {
            blocks_.push_back(std::make_unique<PlainSegment[]>(kBlock));
        }
        // Filled in place; a segment that is not plain leaves the entry to the next id.
        bool looked = false;
        if (analyzer_->passesThrough(id, entry(count_), looked)) {
            ++count_;
            // count_ is already raised, so this is 1 + the entry's index, and 0 stays free to mean
            // not plain.
            slots_[slot] = static_cast<int32_t>(count_);
        }
        spent += looked ? kRouteSegmentCost : 1;
    }
    if (nextSlot_ < slots_.size()) {
        return false;
    }
    // The layout's steps are a few dozen instructions each: sixteen of them to a unit of the
    // budget that is left.
    constexpr int64_t kLayoutStepsPerUnit = 16;
    // The last id looked at can use up the budget or more, so at least one unit, 16 steps, is
    // granted. Without it, such a call would not move the layout on.
    if (!layOut(std::max<int64_t>(budget - spent, 1) * kLayoutStepsPerUnit)) {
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
    // Testing against count_ skips a last block that was added but got no plain segment. With 300
    // segments the spans cover entries 0 to 127, 128 to 255 and 256 to 299.
    for (size_t b = 0; b * kBlock < count_; ++b) {
        const size_t last = std::min(count_, (b + 1) * kBlock) - 1;
        spans_.push_back({&blocks_[b][0].record, &entry(last).record});
    }
    // The blocks are separate allocations, for which a plain < on pointers gives no dependable
    // order; std::less does. The binary search in owns needs the spans sorted by that same order.
    std::sort(spans_.begin(), spans_.end(),
              [&](const Span& x, const Span& y) { return before(x.first, y.first); });
    complete_ = true;
}

bool PlainSegmentTable::layOut(int64_t steps) {
    const auto count = static_cast<int32_t>(count_);
    // One pass is one small piece of work or one change of phase. The state is in layout_,
    // layoutAt_ and laying_, so the loop can stop after any pass.
    for (; steps > 0 && layout_ != Layout::kDone; --steps) {
        switch (layout_) {
            case Layout::kLinks:
                if (layoutAt_ == 0) {
                    nextOf_.assign(count_, -1);
                    entered_.assign(count_, 0);
                }
                if (layoutAt_ < count_) {
                    // While the layout goes on, a slot holds 1 + the index of its segment.
                    const int64_t slot = slotOf(entry(layoutAt_).record.nextSegment);
                    // A next segment outside the slots or not plain leaves nextOf_ at -1, and the
                    // run ends there.
                    if (slot >= 0 && slots_[static_cast<size_t>(slot)] != 0) {
                        const int32_t next = slots_[static_cast<size_t>(slot)] - 1;
                        nextOf_[layoutAt_] = next;
                        entered_[static_cast<size_t>(next)] = 1;
                    }
                    ++layoutAt_;
                    break;
                }
                // The -1 marks a segment as not yet laid out, which layStep tests. The tails are
                // sized at once because they are filled from the back.
                placeOfEntry_.assign(count_, -1);
                runStarts_.assign(count_, 0);
                places_.reserve(count_);
                records_.reserve(count_);
                ids_.reserve(count_);
                steps_.reserve(count_);
                tails_.resize(count_);
                layout_ = Layout::kStarts;
                layoutAt_ = 0;
                break;
            case Layout::kStarts:
            case Layout::kRings:
                layStep(layout_ == Layout::kRings);
                break;
            case Layout::kTails:
                if (layoutAt_ < count_) {
                    // Goes from the last place down to 0, as a tail is built from the one after
                    // it.
                    workOutTail(count - 1 - static_cast<int32_t>(layoutAt_++));
                    break;
                }
                layout_ = Layout::kUpTo;
                layoutAt_ = 0;
                break;
            case Layout::kUpTo:
                if (layoutAt_ < count_) {
                    workOutUpTo(static_cast<int32_t>(layoutAt_++));
                    break;
                }
                layout_ = Layout::kSlots;
                layoutAt_ = 0;
                break;
            case Layout::kSlots:
                if (layoutAt_ < slots_.size()) {
                    int32_t& slot = slots_[layoutAt_++];
                    if (slot != 0) {
                        // The rings phase has laid out whatever the starts phase left, so an
                        // entry's place is known here. Entry 4 at place 0 turns its slot from 5
                        // into 1.
                        slot = placeOfEntry_[static_cast<size_t>(slot - 1)] + 1;
                    }
                    break;
                }
                nextOf_ = {};
                entered_ = {};
                placeOfEntry_ = {};
                runStarts_ = {};
                layout_ = Layout::kDone;
                break;
            case Layout::kDone:
                break;
        }
    }
    return layout_ == Layout::kDone;
}

// Runs start where no plain segment leads in; what is left lies on rings of plain segments,
// each laid out from wherever it is met first. A run ends where its last segment's next is no
// plain segment or one already laid out: two runs that meet go on as one, and a ring closes on
// itself.
void PlainSegmentTable::layStep(bool rings) {
    // Continues the run in hand, one segment per step. With links A to B, B to C and D to B, and A
    // met first, the run A, B, C is laid; D then forms a run of its own, because B already has a
    // place.
    if (laying_ >= 0) {
        const int32_t index = laying_;
        layEntry(index);
        const int32_t next = nextOf_[static_cast<size_t>(index)];
        laying_ = next >= 0 && placeOfEntry_[static_cast<size_t>(next)] < 0 ? next : -1;
        return;
    }
    if (layoutAt_ < count_) {
        const size_t index = layoutAt_++;
        // In a ring each segment is entered from another or from itself, so the first scan finds
        // no start there; the second takes the first one not yet laid.
        if (placeOfEntry_[index] < 0 && (rings || entered_[index] == 0)) {
            // The next step's layEntry gives this segment the place places_.size(), so the mark is
            // set for that place in advance.
            runStarts_[places_.size()] = 1;
            laying_ = static_cast<int32_t>(index);
        }
        return;
    }
    layout_ = rings ? Layout::kTails : Layout::kRings;
    layoutAt_ = 0;
}

void PlainSegmentTable::layEntry(int32_t index) {
    placeOfEntry_[static_cast<size_t>(index)] = static_cast<int32_t>(places_.size());
    PlainSegment& plain = entry(static_cast<size_t>(index));
    WalkStep step;
    step.id = plain.record.travelId;
    step.remaining = plain.record.remainingDistance;
    step.roadClass = plain.roadClass;
    if (plain.leftSideRoad || plain.rightSideRoad) {
        // What remains once the segment is passed: 500 remaining and a length of 120 give 380.
        // Worked out in 64 bits and clamped, so that extreme values do not wrap.
        step.atJunction = static_cast<int32_t>(std::clamp<int64_t>(
            int64_t{plain.record.remainingDistance} - plain.length,
            std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        step.leftSideRoad = plain.leftSideRoad;
        step.rightSideRoad = plain.rightSideRoad;
    }
    // The four arrays grow together, so one place indexes the same segment in each of them.
    places_.push_back(&plain);
    records_.push_back(&plain.record);
    ids_.push_back(step.id);
    steps_.push_back(step);
}

// From the run's end backwards: each place's tail is its own segment and the next place's tail.
void PlainSegmentTable::workOutTail(int32_t place) {
    const auto at = static_cast<size_t>(place);
    // Places 4, 5 and 6 as one run with lengths 100, 50 and 70 get tail lengths 220, 120 and 70,
    // and all three have end 7.
    const bool last = at + 1 == count_ || runStarts_[at + 1] != 0;
    PlainRunTail& tail = tails_[at];
    tail.end = place + 1;
    tail.length = places_[at]->length;
    tail.lowestRoadClass = steps_[at].roadClass;
    tail.lastLeft = steps_[at].leftSideRoad ? place : -1;
    tail.lastRight = steps_[at].rightSideRoad ? place : -1;
    if (!last) {
        const PlainRunTail& after = tails_[at + 1];
        tail.end = after.end;
        tail.length += after.length;
        tail.lowestRoadClass = std::min(tail.lowestRoadClass, after.lowestRoadClass);
        // The side road further along wins; this place's own counts only when none follows in the
        // run.
        tail.lastLeft = after.lastLeft >= 0 ? after.lastLeft : tail.lastLeft;
        tail.lastRight = after.lastRight >= 0 ? after.lastRight : tail.lastRight;
        tail.highestSpeed = after.highestSpeed;
        // Adds the pair formed with the next segment. A run's last place has no pair and keeps the
        // default.
        tail.highestSpeed.consider(*records_[at], *records_[at + 1]);
    }
}

// From the run's start forwards: the last side roads up to each place.
void PlainSegmentTable::workOutUpTo(int32_t place) {
    // Place 0 starts a run, so at - 1 is read only where a place of the same run lies before it.
    const auto at = static_cast<size_t>(place);
    const bool first = runStarts_[at] != 0;
    PlainRunTail& tail = tails_[at];
    tail.leftUpTo = steps_[at].leftSideRoad ? place : (first ? -1 : tails_[at - 1].leftUpTo);
    tail.rightUpTo = steps_[at].rightSideRoad ? place : (first ? -1 : tails_[at - 1].rightUpTo);
}

bool PlainSegmentTable::owns(const SegmentRecord* record) const {
    // The spans are filled in finish, so a table still being built owns nothing.
    if (spans_.empty() || record == nullptr) {
        return false;
    }
    // The last span that starts at or before the record.
    const std::less<const SegmentRecord*> before;
    const auto after = std::upper_bound(
        spans_.begin(), spans_.end(), record,
        [&](const SegmentRecord* r, const Span& span) { return before(r, span.first); });
    // The last address is included, and a record beyond the filled entries of a block is not
    // owned.
    return after != spans_.begin() && !before(std::prev(after)->last, record);
}

// Counts capacities and whole blocks, so unfilled entries of the last block are included. The loop
// adds only the successor arrays, as the records themselves are part of the blocks.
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
