#pragma once
// Turns the route ahead of the vehicle into a maneuver list: up to three chained maneuvers and
// their guidance entries (road texts, voice prompts with their announcement points, a maneuver
// picture, symbols, arrival and signs), each with the remaining distance at which it applies.
// Distances are remaining distances along the route in metres: they fall as the vehicle goes.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/String.h"
#include "guidance/ObjectSlotPool.h"
#include "guidance/PromptClips.h"
#include "guidance/RoadLabels.h"
#include "guidance/RouteMark.h"
#include "guidance/RoutePiece.h"
#include "guidance/SegmentLength.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"

namespace kelvor {

class GuidanceContext;
class ManeuverAnalyzer;
class ManeuverList;
class ManeuverRecord;
class PlainSegmentTable;
class ProjectionHelper;
class RouteData;
struct ManeuverPicture;

class GuidanceEngine {
public:
    // compute results.
    static constexpr int32_t kDone = 1;
    static constexpr int32_t kCovered = 0;
    static constexpr int32_t kBadPieceKind = -2;
    static constexpr int32_t kWalkFailed = -3;
    static constexpr int32_t kNoRouteData = -4;

    // Mode bits: the entry kinds to produce.
    static constexpr int32_t kTextEntries = 1;
    static constexpr int32_t kVoiceEntries = 2;
    static constexpr int32_t kPictureEntries = 4;
    static constexpr int32_t kSymbolEntries = 8;
    static constexpr int32_t kArrivalEntries = 16;
    static constexpr int32_t kSignEntries = 32;
    static constexpr int32_t kAllEntries = 63;

    static constexpr int32_t kMaxChain = 3;

    // Warnings before an event on the route: at 100 m, and 800 m and 400 m ahead (metric) or
    // half and a quarter of a mile ahead (imperial).
    static constexpr int32_t kSoundEventAhead = 17;
    static constexpr int32_t kSoundEvent800M = 18;
    static constexpr int32_t kSoundEvent400M = 19;
    static constexpr int32_t kSoundEventHalfMile = 20;
    static constexpr int32_t kSoundEventQuarterMile = 21;

    // Two consecutive maneuvers as the U-turn pair test reads them.
    struct PairPart {
        int32_t kind = 0;
        int32_t side = 0;
        int32_t junctionRemaining = 0;
        int32_t lowestRoadClass = 0;
        bool valid = false;
        int32_t junctionAngle = 0;
        int32_t sideRoadDistance = 0;
        int32_t startRemaining = 0;
    };

    GuidanceEngine(GuidanceContext& context, ProjectionHelper& projectionHelper,
                   const String& languageCode);
    virtual ~GuidanceEngine();
    GuidanceEngine(const GuidanceEngine&) = delete;
    GuidanceEngine& operator=(const GuidanceEngine&) = delete;

    virtual void setRouteData(const RouteData* graph);
    [[nodiscard]] virtual int32_t compute(const RoutePiece& piece, const ManeuverList& previous,
                                          ManeuverList& result, bool metric, bool chain,
                                          int32_t mode);
    virtual bool isPieceDone(const RoutePiece& piece, const ManeuverList& list) const;

    // Two maneuvers close together that turn the same way, towards the side a U-turn takes,
    // by about 180 degrees together, drive as one U-turn.
    static bool formsUTurnPair(const PairPart& a, const PairPart& b, bool flag31);
    static PairPart pairPartOf(const ManeuverAnalyzer& maneuver);
    // How far past a maneuver the chain looks for the next one.
    static int32_t lookAhead(const ManeuverAnalyzer& maneuver);

    // While the vehicle moves along the stretch before the first maneuver, the last walk to it is
    // reused and only what depends on the position is worked out again (on unless turned off).
    void setWalkReuse(bool on);
    // Walks read the segments they pass straight through from a table of the route's plain
    // segments, built when the route data is set (on unless turned off). When the route's
    // segments change while guidance runs, the table is built again a slice per computation,
    // and the walks look at every segment until it is complete.
    void setPlainTable(bool on);
    const PlainSegmentTable& plainTable() const { return *plainTable_; }

    const String& languageCode() const { return language_; }
    // The main loop's projection, lent to the engine for the route's local frame.
    ProjectionHelper& projectionHelper() const { return projection_; }
    const std::vector<int32_t>& pictureSegments() const { return pictureSegments_; }

private:
    // The sign codes of a turn and of a major road's exit, left and right.
    static constexpr int32_t kTurnLeftCode = 1;
    static constexpr int32_t kTurnRightCode = 2;
    static constexpr int32_t kExitLeftCode = 24;
    static constexpr int32_t kExitRightCode = 25;
    // The sign of a maneuver: its code, but a turn's for an exit that leaves at a clear angle.
    static int32_t signCode(const ManeuverAnalyzer& m, bool alternateSet);

    struct Sequence;

    // The chain of maneuvers ahead of the piece, built afresh or from the last walk; count is the
    // number of maneuvers in it.
    std::unique_ptr<ManeuverAnalyzer> walkToManeuvers(const RoutePiece& piece, bool chain,
                                                      int32_t& count, int32_t& status);
    // Builds the table whole for the route data, or leaves it empty when it is off.
    void buildPlainTable();
    // Goes on with a plain-segment table that no longer answers for the route data.
    void keepPlainTable();
    PlainSegmentTable* readyPlainTable();
    // An analyzer for a walk afresh: the kept walk's first, emptied, when it was made for this
    // route data and pool parameter, or a new one.
    std::unique_ptr<ManeuverAnalyzer> recycledAnalyzer();
    std::unique_ptr<ManeuverAnalyzer> reuseWalk(const RoutePiece& piece, bool chain,
                                                int32_t& count);
    // An analyzer for a maneuver after the first: one kept from an earlier chain when there is
    // one for this route data and pool parameter, or a new one.
    std::unique_ptr<ManeuverAnalyzer> spareAnalyzer();
    std::unique_ptr<ManeuverAnalyzer> madeAnalyzer();
    // Keeps an analyzer, emptied, for the next chain.
    void keepSpare(std::unique_ptr<ManeuverAnalyzer> analyzer);
    // Keeps the last walk's analyzers, emptied, for walks afresh: it is not to be reused.
    void parkLastWalk();
    // Empties the first analyzer of a chain and keeps the others for the next chain.
    void releaseChain(ManeuverAnalyzer& first);

    // The remaining distance from which a maneuver's entries apply.
    int32_t entryDistance(const ManeuverAnalyzer& maneuver, const ManeuverList& previous,
                          bool withExitMargin) const;
    int32_t junctionSizeAddition(const ManeuverAnalyzer& maneuver) const;
    void runOut(const ManeuverAnalyzer& first, ManeuverList& result);
    int32_t segmentLength(const SegmentRecord& record);

    // Picture.
    void addPicture(const ManeuverAnalyzer& first, const ManeuverList& previous,
                    ManeuverList& result, int32_t& index);
    void describePicture(const ManeuverAnalyzer& first, ManeuverPicture& picture);
    // Ring segments of a roundabout maneuver beyond its own, followed until the ring closes.
    void collectRing(const ManeuverAnalyzer& maneuver, std::vector<int32_t>& ring);
    bool pictureCentre(const ManeuverAnalyzer& first, int32_t& x, int32_t& y);

    // Announcement points.
    int32_t addManeuverEntries(const ManeuverAnalyzer& maneuver, int32_t count, bool metric,
                               int32_t mode, const ManeuverList& previous, ManeuverList& list,
                               int32_t index);
    int32_t addDistanceAnnouncements(const ManeuverAnalyzer& maneuver, ManeuverList& list,
                                     int32_t index, bool metric);
    int32_t addManeuverPrompt(ManeuverList& list, int32_t index, bool metric, bool isFirst,
                              int32_t count, const ManeuverAnalyzer& maneuver);
    int32_t addEventWarnings(int32_t fromPosition, int32_t toPosition, int32_t startPosition,
                             ManeuverList& list, int32_t index, bool metric);
    void addVoiceEntry(ManeuverList& list, const ManeuverAnalyzer& maneuver, int32_t promptType,
                       bool thenForm, int32_t triggerAt, int32_t leadTime, int32_t leadBase,
                       int32_t priority, int32_t index);
    void addWarningEntry(ManeuverList& list, int32_t soundIndex, int32_t triggerAt,
                         int32_t priority, int32_t index);
    void addTextEntry(ManeuverList& list, const String& text, int32_t triggerAt, int32_t index);

    GuidanceContext& context_;
    ProjectionHelper& projection_;
    std::vector<int32_t> pictureSegments_;
    const RouteData* graph_ = nullptr;
    SegmentLength segmentLength_;
    ObjectSlotPool pool_;
    RoadLabels labels_;
    PromptClips prompts_;
    int32_t approachLength_ = 0;
    bool farDone_ = false;
    bool nowDone_ = false;
    String language_;
    int32_t graphCounter_ = 1;
    // Scratch for the picture and the walks along the route.
    SegmentRecord walkRecord_;
    SegmentShape shape_;
    std::vector<int32_t> ring_;
    std::unique_ptr<Sequence> line_;
    std::unique_ptr<Sequence> back_;
    std::vector<int32_t> pieceStarts_;
    std::vector<RouteMark> marks_;
    // A computation holds at most its chain and the walk it tries next.
    static constexpr size_t kKeptAnalyzers = static_cast<size_t>(kMaxChain) + 1;
    // Analyzers, emptied, for the walks to come; with the last walk's, all the engine has made.
    std::vector<std::unique_ptr<ManeuverAnalyzer>> spares_;
    // The last computation's chain, kept for reuse, and what it was built from.
    struct LastWalk {
        std::unique_ptr<ManeuverAnalyzer> chain;
        const RouteData* graph = nullptr;
        uint64_t revision = 0;
        int32_t contextValue = 0;
        bool chained = false;
        int32_t mode31 = 0;
        int32_t lookAhead = 0;
        int32_t count = 0;
        int32_t counter = 0;
    };
    // Declared before last_, so that no walk still holds its records when it goes.
    std::unique_ptr<PlainSegmentTable> plainTable_;
    bool plainTableOn_ = true;
    LastWalk last_;
    bool walkReuse_ = true;
};

}  // namespace kelvor
