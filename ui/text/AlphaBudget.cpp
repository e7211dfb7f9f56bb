/*
 * Keeps the bytes of loaded alpha planes under one limit by freeing planes of attached ranges; the
 * ranges are held as plain pointers, so each must be detached before it moves or dies.
 */
#include "ui/text/AlphaBudget.h"

#include <algorithm>

#include "ui/text/GlyphRange.h"

namespace kelvor {

void AlphaBudget::attach(GlyphRange& range) {
    if (std::find(ranges_.begin(), ranges_.end(), &range) == ranges_.end()) {
        ranges_.push_back(&range);
    }
}

void AlphaBudget::detach(GlyphRange& range) {
    release(range);
    ranges_.erase(std::remove(ranges_.begin(), ranges_.end(), &range), ranges_.end());
}

void AlphaBudget::makeRoom(const GlyphRange& range, uint32_t nowMs) {
    if (range.planeLoaded()) return;
    // Reaching the limit already counts as full: with 60000 bytes loaded, a plane of 40000 makes
    // 100000, so one is freed first.
    while (static_cast<int64_t>(total_) + range.planeBytes >= kLimitBytes) {
        GlyphRange* oldest = nullptr;
        for (GlyphRange* candidate : ranges_) {
            if (!candidate->planeLoaded()) continue;
            if (oldest == nullptr || nowMs - candidate->lastUseMs > nowMs - oldest->lastUseMs) {
                oldest = candidate;
            }
        }
        if (oldest == nullptr) return;
        release(*oldest);
    }
}

void AlphaBudget::noteLoaded(const GlyphRange& range) {
    total_ += range.planeBytes;
    peak_ = std::max(peak_, total_);
    ++loads_;
}

void AlphaBudget::release(GlyphRange& range) {
    if (!range.planeLoaded()) return;
    total_ -= range.planeBytes;
    // clear alone would keep the vector's capacity.
    range.plane.clear();
    range.plane.shrink_to_fit();
}

}  // namespace kelvor
