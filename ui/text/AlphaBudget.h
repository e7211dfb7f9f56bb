// The memory budget that all bitmap fonts' alpha planes share: the bytes loaded, their peak
// and the number of loads. Before a plane is loaded, the least recently used planes are freed
// until the new one fits.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvor {

struct GlyphRange;

class AlphaBudget {
public:
    static constexpr int32_t kLimitBytes = 100000;

    AlphaBudget() = default;
    AlphaBudget(const AlphaBudget&) = delete;
    AlphaBudget& operator=(const AlphaBudget&) = delete;

    int32_t totalBytes() const { return total_; }
    int32_t peakBytes() const { return peak_; }
    int32_t loadCount() const { return loads_; }

    // Ranges whose planes the budget may evict; a font attaches its ranges while it has them.
    void attach(GlyphRange& range);
    // Frees the range's plane (if loaded) and forgets the range.
    void detach(GlyphRange& range);

    // For a range without a plane: while its plane plus the total reaches the limit, frees
    // the loaded plane used longest ago (measured back from nowMs, so a wrapping clock keeps
    // the order), until it fits or nothing is left to free.
    void makeRoom(const GlyphRange& range, uint32_t nowMs);
    // Counts a plane that was read whole.
    void noteLoaded(const GlyphRange& range);
    // Frees a loaded plane and takes its bytes off the total.
    void release(GlyphRange& range);

private:
    std::vector<GlyphRange*> ranges_;
    int32_t total_ = 0;
    int32_t peak_ = 0;
    int32_t loads_ = 0;
};

}  // namespace kelvor
