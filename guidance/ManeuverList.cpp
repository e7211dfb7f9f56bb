/*
 * Reuses one growing set of guidance entries from result to result: a reset empties the records
 * but keeps them allocated.
 */
#include "guidance/ManeuverList.h"

namespace kelvor {

ManeuverList::ManeuverList() {
    ensureEntries(kPreallocatedEntries);
    pieceIds.reserve(20);
}

void ManeuverList::reset() {
    used = 0;
    pieceIds.clear();
    for (const std::unique_ptr<ManeuverRecord>& record : entries) {
        record->reset();
    }
    lastPieceLimit = kWholeSegment;
    maneuverPosition = -1;
    exitMargin = -1;
    maneuverCount = 0;
}

// Never shrinks the list: with 10 entries, n = 4 adds nothing.
void ManeuverList::ensureEntries(int32_t n) {
    while (static_cast<int32_t>(entries.size()) < n) {
        entries.push_back(std::make_unique<ManeuverRecord>());
    }
}

}  // namespace kelvor
