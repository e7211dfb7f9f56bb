#include "guidance/PlainSegmentTable.h"

#include "guidance/ManeuverAnalyzer.h"
#include "guidance/ObjectSlotPool.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentLength.h"

#include <algorithm>
#include <functional>
#include <iterator>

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
    complete_ = true;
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
    size_t bytes = sizeof(*this) + slots_.capacity() * sizeof(int32_t) +
                   spans_.capacity() * sizeof(Span) +
                   blocks_.size() * kBlock * sizeof(PlainSegment);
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
