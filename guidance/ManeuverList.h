#pragma once
// The result of one guidance computation: up to three maneuvers' guidance entries and the route
// segments the result covers, so that the main loop asks again only when the vehicle leaves them.

#include <cstdint>
#include <memory>
#include <vector>

#include "guidance/ManeuverRecord.h"

namespace kelvor {

class ManeuverList {
public:
    static constexpr int32_t kPreallocatedEntries = 10;
    static constexpr int32_t kWholeSegment = -1;

    ManeuverList();

    void reset();
    // Grows the entries so that index n - 1 exists; new slots get new records.
    void ensureEntries(int32_t n);
    ManeuverRecord& entry(int32_t index) { return *entries[static_cast<size_t>(index)]; }
    const ManeuverRecord& entry(int32_t index) const {
        return *entries[static_cast<size_t>(index)];
    }
    int32_t entryCapacity() const { return static_cast<int32_t>(entries.size()); }
    int32_t pieceCount() const { return static_cast<int32_t>(pieceIds.size()); }

    std::vector<std::unique_ptr<ManeuverRecord>> entries;
    int32_t used = 0;
    std::vector<int32_t> pieceIds;  // segment ids covered, in route order
    int32_t lastPieceLimit = kWholeSegment;
    int32_t maneuverPosition = -1;
    int32_t exitMargin = -1;
    int32_t maneuverCount = 0;
};

}  // namespace kelvor
