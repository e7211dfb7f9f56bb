#pragma once
// Names a maneuver: fills the label record from the sign and road names of the junction's
// segments, and builds the road text that the screens show from it.
//
// Name element kinds: 0 and 1 road names, 2 a major road's second name, 3 an exit sign, 4..15
// sign names in four groups of three (A 4-6, B 7-9, C 10-12, D 13-15): in each group the first
// kind holds in both directions, the second when the segment is driven forwards, the third
// when driven backwards. An element's `small` is its road suffix code, `namePosition` its name.

#include <array>
#include <cstdint>

#include "foundation/String.h"
#include "foundation/StringBuffer.h"
#include "guidance/LabelRecord.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"

namespace kelvor {

class ManeuverAnalyzer;
class NameElement;
class RouteData;
class TextSource;

class RoadLabels {
public:
    // Mode bits of the entries the labels are wanted for.
    static constexpr int32_t kTextMode = 1;
    static constexpr int32_t kVoiceMode = 2;
    static constexpr int32_t kSignMode = 32;

    // Text ids.
    static constexpr int32_t kNumberedRoadText = 591;  // "<target>" stands for the number
    static constexpr int32_t kTowardsText = 592;
    static constexpr int32_t kDestinationText = 581;

    static constexpr int32_t kSuffixWordCount = 54;

    RoadLabels();
    RoadLabels(const RoadLabels&) = delete;
    RoadLabels& operator=(const RoadLabels&) = delete;

    // Resets the record and fills it for the maneuver; the elements stay valid until the next
    // fill.
    void fillLabels(const RouteData& graph, const ManeuverAnalyzer& maneuver, int32_t mode,
                    const TextSource& texts);
    const LabelRecord& record() const { return record_; }

    static String roadName(const String& name, int32_t elementKind, const TextSource& texts);
    static void buildRoadLabel(const NameElement* element, StringBuffer& buffer,
                               const TextSource& texts);
    static String maneuverRoadText(const NameElement* road1, const NameElement* road2,
                                   const String& towards, const TextSource& texts);
    // maneuverRoadText of the record's roads and towards, built in a buffer kept for it; a
    // text like one of the last few is that one again, shared, not a new one.
    String roadText(const TextSource& texts);
    static String roadSuffixWord(const NameElement& element);
    static String suffixWord(int32_t code);
    // Text id of a direction code 1..4; 0 for others.
    static int32_t directionTextId(int32_t direction);
    static bool hasName(const NameElement* element);

private:
    static void appendRoadText(StringBuffer& buffer, const NameElement* road1,
                               const NameElement* road2, const String& towards,
                               const TextSource& texts);
    // False when the sign variant found no usable sign group.
    bool fillFromSigns(const RouteData& graph, const ManeuverAnalyzer& maneuver, int32_t mode,
                       const TextSource& texts);
    void fillPlain(const RouteData& graph, const ManeuverAnalyzer& maneuver, int32_t mode);
    // The road label element of a shape: kind 1 before kind 0 when preferMajor, else 0 before 1.
    static const NameElement* labelElement(const SegmentShape& shape, bool preferMajor);

    LabelRecord record_;
    SegmentShape approachShape_;
    SegmentShape exitShape_;
    SegmentShape plainShape_;
    SegmentShape sameRoadShape_;
    SegmentRecord walkRecord_;
    StringBuffer text_;
    std::array<String, 4> recentTexts_;
    int32_t nextRecent_ = 0;
};

}  // namespace kelvor
