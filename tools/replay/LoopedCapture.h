#pragma once
// A capture of any length made of a short one: the valid fixes of its track, copy after copy,
// each copy laid beside the last (rows of kCopiesPerRow copies, running east and west in turn,
// kGapMicrodegrees apart), one fix (GGA and RMC sentences) a second. Long replays are measured on
// it without a long file.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/GpsFix.h"

namespace kelvor {

class LoopedCapture {
public:
    static constexpr int32_t kCopiesPerRow = 50;
    static constexpr int32_t kGapMicrodegrees = 3000;

    explicit LoopedCapture(std::span<const GpsFix> source);

    // The source's valid fixes: the fixes of one copy; 0 when there is nothing to loop.
    int64_t fixesPerCopy() const { return static_cast<int64_t>(fixes_.size()); }
    // The sentences of fix n (from 0), each with its line end; empty when there is nothing to
    // loop.
    std::string sentences(int64_t n) const;

private:
    // $body*checksum and the line end.
    static std::string sentence(const std::string& body);

    std::vector<GpsFix> fixes_;
    int32_t minLatitude_ = 0, minLongitude_ = 0;
    int32_t width_ = 0, height_ = 0;  // microdegrees
    int32_t startSecond_ = 0;
};

}  // namespace kelvor
