/*
 * Empties a guidance entry for reuse while its clip list keeps its room.
 */
#include "guidance/ManeuverRecord.h"

namespace kelvor {

ManeuverRecord::ManeuverRecord() {
    clips.reserve(20);
    reset();
}

void ManeuverRecord::reset() {
    // The widest range: until limits are set, no remaining distance is excluded.
    validFrom = kNoUpperBound;
    validTo = kNoLowerBound;
    triggerAt = -1;
    leadTime = -1;
    playTime = -1;
    symbol = -1;
    signValue = -1;
    signKind = -1;
    entryKind = 0;
    voiceClass = 0;
    exitCount = 255;
    active = 1;
    superseded = 0;
    text = String();
    clips.clear();
    points.reset();
}

}  // namespace kelvor
