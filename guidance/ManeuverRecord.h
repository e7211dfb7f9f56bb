#pragma once
// One guidance entry of a maneuver list: a road text, a voice prompt, a maneuver picture or
// symbol, an arrival or a sign, with the remaining distances at which it applies.

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "guidance/ManeuverPicture.h"

namespace kelvor {

class ManeuverRecord {
public:
    // Entry kinds.
    static constexpr int32_t kRoadText = 1;
    static constexpr int32_t kVoice = 2;
    static constexpr int32_t kPicture = 4;
    static constexpr int32_t kSymbol = 8;
    static constexpr int32_t kArrival = 16;
    static constexpr int32_t kSign = 32;
    // Voice classes.
    static constexpr int32_t kManeuverPrompt = 1;
    static constexpr int32_t kEventWarning = 2;

    static constexpr int32_t kNoUpperBound = 0x7fffffff;
    static constexpr int32_t kNoLowerBound = static_cast<int32_t>(0x80000000u);

    ManeuverRecord();

    // Back to an unused entry; leadBase and priority keep their values.
    void reset();
    void addClip(int32_t soundId) { clips.push_back(soundId); }

    int32_t validFrom = kNoUpperBound;  // the largest remaining distance at which it may be used
    int32_t validTo = kNoLowerBound;    // the smallest
    int32_t triggerAt = -1;
    int32_t leadTime = -1;  // ms before the maneuver at the current speed; -1 none
    int32_t leadBase = -1;
    int32_t entryKind = 0;
    int32_t voiceClass = 0;
    String text;
    std::vector<int32_t> clips;  // sound ids
    int32_t playTime = -1;       // ms, the main loop's
    ManeuverPicture points;
    int32_t symbol = -1;
    uint8_t exitCount = 255;  // a roundabout's exit count; 255 none
    int32_t signValue = -1;
    int32_t signKind = -1;
    int32_t priority = 0;  // of a voice entry; higher wins
    uint8_t active = 1;
    uint8_t superseded = 0;
};

}  // namespace kelvor
