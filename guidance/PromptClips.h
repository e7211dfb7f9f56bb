#pragma once
// Builds the sound ids of one maneuver prompt: the phrase of the sound pack chosen by a key of
// maneuver, transition, side, distance and destination, then the exit sign and the road name.
//
// Fixed prompt clips used: 0 connector before a road name, 42 the connector when a fork keeps
// its road, 1 the word before a number-only road, 2 the linking word of a following maneuver,
// 3 the dead-end U-turn, 4 and 5 the words for names that begin with "HWY" and "RT", 9, 8, 7, 6
// the direction words of directions 1..4. A road name recorded in the route is sound id
// ((element kind | 0x100) << 16) | the segment id's low 16 bits.

#include <cstdint>
#include <vector>

#include "foundation/CountedArray.h"

namespace kelvor {

class ManeuverAnalyzer;
class NameElement;
class String;
struct LabelRecord;
class RouteData;
class SoundTable;

class PromptClips {
public:
    static constexpr int32_t kConnector = 0;
    static constexpr int32_t kNumberWord = 1;
    static constexpr int32_t kThenWord = 2;
    static constexpr int32_t kDeadEndUTurn = 3;
    static constexpr int32_t kHighwayWord = 4;
    static constexpr int32_t kRouteWord = 5;
    static constexpr int32_t kSameRoadConnector = 42;
    // The direction words of a numbered road's directions 1..4.
    static constexpr int32_t kNorthWord = 9;
    static constexpr int32_t kSouthWord = 8;
    static constexpr int32_t kWestWord = 7;
    static constexpr int32_t kEastWord = 6;

    // Prompt types: 1 at the maneuver, 2 half the near distance, 3/4/6 metric 200/500/2000,
    // 7/8/10 imperial near/644/3218.
    static constexpr int32_t kAtManeuver = 1;

    explicit PromptClips(const SoundTable& sounds) : sounds_(sounds) {}

    // Fills (or, in the then-form, extends) clips for the maneuver with the label record filled
    // for it. destinationSide is the route's end value for the destination.
    void fillPromptClips(const RouteData& graph, const ManeuverAnalyzer& maneuver,
                         const LabelRecord& labels, int32_t promptType, bool thenForm,
                         int32_t destinationSide, std::vector<int32_t>& clips) const;
    static int32_t phraseKey(int32_t kind, int32_t transition, int32_t side, int32_t promptType,
                             bool thenForm, int32_t destinationSide);
    // Appends the spoken name of a numbered road: its prefix word, the number and letters, and
    // the direction word.
    void spokenRoadName(const NameElement& element1, const NameElement* element2,
                        std::vector<int32_t>& clips) const;
    static int32_t roadNameSoundId(int32_t elementKind, int32_t segmentId);

private:
    void appendFixed(int32_t index, std::vector<int32_t>& clips) const;
    void appendText(const String& text, std::vector<int32_t>& clips) const;

    const SoundTable& sounds_;
    mutable IntArray scratch_;
};

}  // namespace kelvor
