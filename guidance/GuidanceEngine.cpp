/*
 * Computes what the driver is to see and hear for a place on the route. compute walks from there
 * to the next maneuver and those close behind it, then fills a ManeuverList with the entries that
 * mode selects. Positions count down along the route, so a larger one comes earlier. setRouteData
 * must supply a route before compute can walk. The last walk's analyzers stay in last_ for the
 * next computation, which goes on with them or walks afresh, and idle ones wait in spares_.
 */
#include "guidance/GuidanceEngine.h"

#include "foundation/PlaneGeometry.h"
#include "foundation/TextSource.h"
#include "guidance/GuidanceContext.h"
#include "guidance/ManeuverAnalyzer.h"
#include "guidance/ManeuverList.h"
#include "guidance/ManeuverRecord.h"
#include "guidance/PlainSegmentTable.h"
#include "guidance/Polyline.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "guidance/RouteMark.h"
#include "guidance/RouteWalk.h"
#include "guidance/SoundTable.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kelvor {

namespace {

constexpr int32_t kNoDistanceLimit = 0x7fffffff;
constexpr int32_t kInitialEntries = 6;
// Smaller trigger positions are raised to this: a destination at 5 gets its arrival entry at 20.
constexpr int32_t kMinTriggerM = 20;
constexpr int32_t kRoadTypeRoundabout = 4;
// A ring is a handful of segments; a longer chain of ring segments is corrupt data.
constexpr int32_t kRingStepCap = 64;
// The run-out and the picture look a few hundred metres ahead.
constexpr int32_t kForwardStepCap = 1024;
constexpr int32_t kRunOutLengthM = 130;
constexpr int32_t kPictureBackLengthM = 400;
// The picture's stretch before its junction, at most; the line it is cut from reaches back
// kPictureBackLengthM.
constexpr int32_t kPictureExtentM = 130;
static_assert(kPictureExtentM < kPictureBackLengthM);
constexpr int32_t kMaxRingPoints = 100;
// Walks of one chain: up to three maneuvers and the U-turn halves folded into them. Route data
// that keeps offering U-turn pairs must not keep the chain walking.
constexpr int32_t kMaxChainWalks = 8;
// Room made ahead for the segments of a maneuver picture and the marks along it.
constexpr size_t kPictureRoom = 16;
// Pool records and shapes made ahead: more than the route's first fix borrows at once.
constexpr int32_t kPooledRecords = 32;
constexpr int32_t kPooledShapes = 8;
// The plain-segment table's build per computation while it is built again under way: 4 route
// segments, each about as costly as one step of a walk that looks at every segment, or 32 ids
// that are none.
constexpr int32_t kPlainTableSlice = 4 * PlainSegmentTable::kRouteSegmentCost;

// With a valid maneuver linked behind the fork there is nothing to run out, as the result then
// reaches on to that maneuver.
bool isForkNeedingRunOut(const ManeuverAnalyzer& m) {
    const int32_t t = m.transition();
    return m.kind() == ManeuverAnalyzer::kFork && (t == 2 || t == 3 || t == 4) &&
           (m.next() == nullptr || !m.next()->isValid());
}

// Picture pieces keep some offsets in 16 bits, so a longer one saturates instead of wrapping:
// 40000 becomes 32767.
int32_t clamp16(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// Holds the stated count to the coordinates really present: a count of 12 with 10 xs and 11 ys
// gives 10, a negative one 0. Loops and last-point indexes over a shape rely on it.
int32_t pointCountOf(const SegmentShape& shape) {
    return std::clamp(
        shape.pointCount, 0,
        std::min(static_cast<int32_t>(shape.xs.size()), static_cast<int32_t>(shape.ys.size())));
}

}  // namespace

// The route around a maneuver laid out in a line: segment ids with their lengths and where each
// starts along the line.
struct GuidanceEngine::Sequence {
    explicit Sequence(size_t room) {
        ids.reserve(room);
        lengths.reserve(room);
        starts.reserve(room);
    }
    void clear() {
        ids.clear();
        lengths.clear();
        starts.clear();
        total = 0;
    }
    // Appends a segment at the line's present end: lengths 50, 30 and 20 get the starts 0, 50 and
    // 80 and a total of 100. Callers raise negative lengths to 0, so the starts never run
    // backwards.
    void add(int32_t id, int32_t length) {
        // An undone maneuver leaves its exit in the visited list, so the walk meets it twice.
        if (!ids.empty() && ids.back() == id) {
            return;
        }
        starts.push_back(total);
        ids.push_back(id);
        lengths.push_back(length);
        total += length;
    }
    std::vector<int32_t> ids;
    std::vector<int32_t> lengths;
    std::vector<int32_t> starts;
    int32_t total = 0;
};

GuidanceEngine::GuidanceEngine(GuidanceContext& context, ProjectionHelper& projectionHelper,
                               const String& languageCode)
    : context_(context),
      projection_(projectionHelper),
      pool_(context.poolParameter()),
      prompts_(context.soundTable()),
      language_(languageCode),
      line_(std::make_unique<Sequence>(kPictureRoom)),
      back_(std::make_unique<Sequence>(kPictureRoom)),
      plainTable_(std::make_unique<PlainSegmentTable>()) {
    pictureSegments_.reserve(kPictureRoom);
    ring_.reserve(kPictureRoom);
    pieceStarts_.reserve(kPictureRoom);
    marks_.reserve(kPictureRoom);
    spares_.reserve(kKeptAnalyzers);
    // The records and shapes that a fix borrows, made ahead.
    pool_.reserve(kPooledRecords, kPooledShapes);
}

// Defined here because deleting line_ and back_ needs the complete type Sequence.
GuidanceEngine::~GuidanceEngine() = default;

// Tells whether the previous list still covers the place. The first matching id decides. With ids
// 7, 9 and 12 and a limit of 20, a place on 7 or 9 is covered, and one on 12 only below 20 m. A
// limit of 0 leaves the last segment uncovered from its start.
bool GuidanceEngine::isPieceDone(const RoutePiece& piece, const ManeuverList& list) const {
    if (piece.kind != RoutePiece::kOnSegment && piece.kind != RoutePiece::kCarriedOn) {
        return false;
    }
    const int32_t count = list.pieceCount();
    for (int32_t i = 0; i < count; ++i) {
        if (list.pieceIds[static_cast<size_t>(i)] != piece.segmentId) {
            continue;
        }
        return i < count - 1 || list.lastPieceLimit == ManeuverList::kWholeSegment ||
               piece.distanceM < list.lastPieceLimit;
    }
    return false;
}

// How far past a maneuver the chain looks for the next one: a fork with transition 3 on a class 2
// road gives 250 + 130 = 380 m. reuseWalk compares this value with the one noted at the walk.
int32_t GuidanceEngine::lookAhead(const ManeuverAnalyzer& m) {
    const int32_t roadClass = m.lowestRoadClass();
    int32_t distance = 100;
    if (roadClass == 1 || roadClass == 2) {
        distance = 250;
    } else if (roadClass == 3 || roadClass == 4) {
        distance = 150;
    }
    const int32_t t = m.transition();
    if (m.kind() == ManeuverAnalyzer::kFork && (t == 2 || t == 3 || t == 4)) {
        distance += 130;
    }
    return distance;
}

GuidanceEngine::PairPart GuidanceEngine::pairPartOf(const ManeuverAnalyzer& m) {
    PairPart p;
    p.kind = m.kind();
    p.side = m.side();
    p.junctionRemaining = m.junctionRemaining();
    p.lowestRoadClass = m.lowestRoadClass();
    p.valid = m.isValid();
    p.junctionAngle = m.junctionAngle();
    p.sideRoadDistance = m.sideRoadDistance();
    p.startRemaining = m.startRemaining();
    return p;
}

// Tells whether two turns close together amount to one U-turn: both to the same side (left when
// flag31 is set, right otherwise), near enough for the lower of their road class numbers, and half
// a circle together, give or take 10 degrees.
bool GuidanceEngine::formsUTurnPair(const PairPart& a, const PairPart& b, bool flag31) {
    const auto turnLike = [](int32_t kind) {
        return kind == ManeuverAnalyzer::kTurn || kind == ManeuverAnalyzer::kEveryWayTurns;
    };
    if (!turnLike(a.kind) || !turnLike(b.kind) || a.side != b.side) {
        return false;
    }
    if (!((a.side == ManeuverAnalyzer::kLeft && flag31) ||
          (a.side == ManeuverAnalyzer::kRight && !flag31))) {
        return false;
    }
    const int32_t roadClass = std::min(a.lowestRoadClass, b.lowestRoadClass);
    int32_t limit = 25;
    if (roadClass == 1 || roadClass == 2) {
        limit = 35;
    } else if (roadClass == 3 || roadClass == 4) {
        limit = 30;
    }
    // Widened, as the difference of two positions may not fit 32 bits. The limit itself is
    // excluded: on class 3 roads, junctions 29 m apart can pair and 30 m apart cannot.
    if (int64_t{a.junctionRemaining} - b.junctionRemaining >= limit) {
        return false;
    }
    if (!a.valid || !b.valid) {
        return false;
    }
    // Brought into 0 to 359 in two steps, as % keeps the sign: -90 and -95 give -185, which
    // becomes 175 and passes, while 90 and 70 give 160 and fail.
    const int64_t sum = ((int64_t{a.junctionAngle} + b.junctionAngle) % 360 + 360) % 360;
    return sum >= 170 && sum <= 190 && b.sideRoadDistance >= b.startRemaining;
}

int32_t GuidanceEngine::segmentLength(const SegmentRecord& record) {
    return segmentLength_.measure(*graph_, record);
}

int32_t GuidanceEngine::signCode(const ManeuverAnalyzer& m, bool alternateSet) {
    const int32_t code = m.maneuverCode(alternateSet);
    // The exit sign of a major road (codes 24 and 25) pictures a way that leaves the road at a
    // slight angle. Where the way leaves at a clear angle (a town's avenue into a side street at
    // a right angle) the sign is the turn's, as the prompt says "turn".
    if ((code == kExitLeftCode || code == kExitRightCode) && !m.isSlightJunction()) {
        return code == kExitLeftCode ? kTurnLeftCode : kTurnRightCode;
    }
    return code;
}

// Fills result for the vehicle's place and answers kDone, or answers why not and leaves result
// untouched. One running index serves all entries, so their order in the list is picture, symbols,
// the entries of one maneuver after another, event warnings, arrival.
int32_t GuidanceEngine::compute(const RoutePiece& piece, const ManeuverList& previous,
                                ManeuverList& result, bool metric, bool chain, int32_t mode) {
    if (isPieceDone(piece, previous)) {
        return kCovered;
    }
    if (piece.kind != RoutePiece::kOnSegment && piece.kind != RoutePiece::kCarriedOn) {
        return kBadPieceKind;
    }
    if (graph_ == nullptr) {
        return kNoRouteData;
    }
    // Comes before the walk, so that a table completed by this slice already serves it.
    keepPlainTable();
    // These three last for one computation and carry over from one maneuver to the next: the
    // approach length gathered so far, and whether the distance announcements and a first prompt
    // have been made.
    approachLength_ = 0;
    farDone_ = false;
    nowDone_ = false;

    int32_t count = 0;
    int32_t status = kDone;
    std::unique_ptr<ManeuverAnalyzer> first = walkToManeuvers(piece, chain, count, status);
    if (first == nullptr) {
        return status;
    }
    result.maneuverCount = count;

    // The entries.
    int32_t index = 0;
    result.ensureEntries(kInitialEntries);
    if ((mode & kPictureEntries) != 0) {
        addPicture(*first, previous, result, index);
    }
    if ((mode & kSymbolEntries) != 0) {
        const bool alternate = graph_->flag31() != 0;
        for (const ManeuverAnalyzer* m = first.get(); m != nullptr; m = m->next()) {
            if (!m->isValid()) {
                continue;
            }
            result.ensureEntries(index + 1);
            ManeuverRecord& entry = result.entry(index++);
            entry.reset();
            entry.entryKind = ManeuverRecord::kSymbol;
            entry.symbol = signCode(*m, alternate);
            // A roundabout's side() is taken as its exit count; 255 marks the other kinds.
            entry.exitCount =
                m->kind() == ManeuverAnalyzer::kRoundabout ? static_cast<uint8_t>(m->side()) : 255;
            entry.triggerAt = entryDistance(*m, previous, true);
            result.used = index;
        }
    }
    int32_t place = 0;
    const ManeuverAnalyzer* lastValid = nullptr;
    const ManeuverAnalyzer* destination = nullptr;
    for (const ManeuverAnalyzer* m = first.get(); m != nullptr; m = m->next()) {
        if (!m->isValid()) {
            continue;
        }
        // Counts valid maneuvers only, so that an invalid one at the head does not take the first
        // place from the one behind it.
        ++place;
        lastValid = m;
        if (m->kind() == ManeuverAnalyzer::kDestination) {
            destination = m;
        }
        index = addManeuverEntries(*m, place, metric, mode, previous, result, index);
    }
    // Warnings cover the stretch from the first maneuver's start to the exit of the last valid
    // one. As positions count down, subtracting 800 for flagD carries the stretch 800 m further
    // along the route.
    if ((mode & kVoiceEntries) != 0 && context_.eventWarningsEnabled() && lastValid != nullptr) {
        int32_t to = lastValid->exitRemaining();
        const SegmentRecord* last =
            lastValid->maneuverSegments().empty() ? nullptr : lastValid->maneuverSegments().back();
        if (last != nullptr && last->flagD != 0) {
            to -= 800;
        }
        index = addEventWarnings(first->startRemaining(), to, first->startRemaining(), result,
                                 index, metric);
    }
    if ((mode & kArrivalEntries) != 0 && destination != nullptr) {
        result.ensureEntries(index + 1);
        ManeuverRecord& entry = result.entry(index++);
        entry.reset();
        entry.entryKind = ManeuverRecord::kArrival;
        entry.triggerAt = std::max(destination->junctionRemaining(), kMinTriggerM);
        result.used = index;
    }

    // For turns the position moves forward to about the junction's edge: a junction at 300 with an
    // addition of 17 gives 317.
    result.maneuverPosition = first->junctionRemaining();
    if (first->kind() == ManeuverAnalyzer::kTurn ||
        first->kind() == ManeuverAnalyzer::kEveryWayTurns) {
        result.maneuverPosition += junctionSizeAddition(*first);
    }
    // Reads the visited segments, so it must run before releaseChain resets the analyzers.
    runOut(*first, result);
    if (!walkReuse_) {
        releaseChain(*first);
    }
    // Kept either way: a walk afresh takes it again.
    last_.chain = std::move(first);
    return kDone;
}

// Takes a new route, which stays the caller's, or null for none. The last walk is parked first:
// its analyzers then get the new route with the other spares, and no walk holds records of the
// plain table when it is cleared. Without a route the spares are left as they are, since compute
// answers kNoRouteData before it takes one.
void GuidanceEngine::setRouteData(const RouteData* graph) {
    graph_ = graph;
    parkLastWalk();
    if (graph_ != nullptr) {
        // The analyzers, with all they keep for their walks, live as long as the engine and go
        // over to each new route; the ones missing are made here, where no fix waits for them.
        for (const std::unique_ptr<ManeuverAnalyzer>& spare : spares_) {
            spare->setGraph(*graph_);
        }
        while (spares_.size() < kKeptAnalyzers) {
            spares_.push_back(madeAnalyzer());
        }
    }
    buildPlainTable();
    // The route's first fix takes the last spare for its walk, which may pass every plain
    // segment of the route, and keeps it for the walks afresh after it; the walks of the chain
    // look a few hundred metres past a maneuver only.
    if (!spares_.empty()) {
        spares_.back()->reserveWalk(plainTable_->plainCount());
    }
}

void GuidanceEngine::setWalkReuse(bool on) {
    walkReuse_ = on;
    parkLastWalk();
}

// The kept walk is let go first, as it may hold records of the table that is about to be cleared.
void GuidanceEngine::setPlainTable(bool on) {
    parkLastWalk();
    plainTableOn_ = on;
    buildPlainTable();
}

void GuidanceEngine::parkLastWalk() {
    if (last_.chain != nullptr) {
        keepSpare(std::move(last_.chain));
    }
}

// Builds the whole table in one go, for a change of route or setting; keepPlainTable spreads the
// work over computations instead. With the table off or no route it stays cleared.
void GuidanceEngine::buildPlainTable() {
    plainTable_->clear();
    if (graph_ != nullptr && plainTableOn_) {
        (void)plainTable_->build(*graph_, context_.poolParameter(), PlainSegmentTable::kWholeRoute);
    }
}

// Rebuilds a table that no longer fits the route or the pool parameter, one slice per computation.
// Walks made meanwhile get no table from readyPlainTable and so hold none of its records, which is
// why the later slices need not park them.
void GuidanceEngine::keepPlainTable() {
    if (!plainTableOn_ || plainTable_->isReadyFor(*graph_, context_.poolParameter())) {
        return;
    }
    // A build that starts afresh frees the records that the kept walk may hold, so the table
    // does not start while a walk holds them: the kept walk lets go of them first.
    if (plainTable_->isComplete()) {
        parkLastWalk();
    }
    (void)plainTable_->build(*graph_, context_.poolParameter(), kPlainTableSlice);
}

PlainSegmentTable* GuidanceEngine::readyPlainTable() {
    return plainTableOn_ && plainTable_->isReadyFor(*graph_, context_.poolParameter())
               ? plainTable_.get()
               : nullptr;
}

std::unique_ptr<ManeuverAnalyzer> GuidanceEngine::walkToManeuvers(const RoutePiece& piece,
                                                                  bool chain, int32_t& count,
                                                                  int32_t& status) {
    std::unique_ptr<ManeuverAnalyzer> reused = reuseWalk(piece, chain, count);
    if (reused != nullptr) {
        return reused;
    }
    std::unique_ptr<ManeuverAnalyzer> first = recycledAnalyzer();
    first->setPlainTable(readyPlainTable());
    // Set afresh from mode31 before each walk. The prompts read it later, and last_.counter lets a
    // reused walk give them the same value.
    graphCounter_ = graph_->mode31();
    const int32_t walk =
        first->analyze(piece.segmentId, piece.distanceM, kNoDistanceLimit, graphCounter_);
    if (walk != ManeuverAnalyzer::kFound) {
        status = walk == ManeuverAnalyzer::kDataEnds ? kNoRouteData : kWalkFailed;
        keepSpare(std::move(first));
        return nullptr;
    }
    // Taken before the loop below can fold a U-turn half into the first maneuver.
    const int32_t firstLookAhead = lookAhead(*first);

    count = 1;
    if (chain && first->kind() != ManeuverAnalyzer::kDestination) {
        ManeuverAnalyzer* current = first.get();
        bool firstPass = true;
        int32_t walks = 0;
        while (count < kMaxChain && current->kind() != ManeuverAnalyzer::kDestination &&
               !current->maneuverSegments().empty() && walks++ < kMaxChainWalks) {
            // The chain's first walk gets the full distance and later ones two thirds of theirs:
            // 250 m, then 166 m. Walks count here, not maneuvers, so the walk after a folded
            // U-turn half is already a shorter one.
            const int32_t ahead = lookAhead(*current);
            const int32_t limit = firstPass ? ahead : ahead * 2 / 3;
            firstPass = false;
            std::unique_ptr<ManeuverAnalyzer> next = spareAnalyzer();
            next->setPlainTable(first->plainTable());
            graphCounter_ = graph_->mode31();
            if (next->analyze(current->maneuverSegments().back()->travelId, 0, limit,
                              graphCounter_) != ManeuverAnalyzer::kFound) {
                keepSpare(std::move(next));
                break;
            }
            // The second half of a U-turn is folded into the current maneuver and not counted, and
            // the next walk starts from the last segment the merged maneuver now has.
            if (formsUTurnPair(pairPartOf(*current), pairPartOf(*next), graph_->flag31() != 0)) {
                current->mergeFollowing(*next);
                keepSpare(std::move(next));
                continue;
            }
            ManeuverAnalyzer* linked = next.get();
            current->setNext(std::move(next));
            current = linked;
            ++count;
        }
    }
    // Notes what reuseWalk compares at the next computation. The chain itself goes to compute,
    // which puts it into last_.chain once the entries are filled.
    last_.graph = graph_;
    last_.revision = graph_->revision();
    last_.contextValue = context_.poolParameter();
    last_.chained = chain;
    last_.mode31 = graph_->mode31();
    last_.lookAhead = firstLookAhead;
    last_.count = count;
    last_.counter = graphCounter_;
    return first;
}

// The kept analyzer's lists keep their room, in memory that the last computations touched: a
// walk afresh that passes a long run of plain segments then writes no memory it has not touched
// lately, as another analyzer's lists would be.
std::unique_ptr<ManeuverAnalyzer> GuidanceEngine::recycledAnalyzer() {
    if (last_.chain != nullptr && last_.graph == graph_ &&
        last_.contextValue == context_.poolParameter()) {
        std::unique_ptr<ManeuverAnalyzer> kept = std::move(last_.chain);
        releaseChain(*kept);
        return kept;
    }
    parkLastWalk();
    return spareAnalyzer();
}

// Takes from the back, where the analyzer lies whose room setRouteData reserved. Spares made for
// another pool parameter are deleted on the way, as the engine passes that value only when it
// makes an analyzer.
std::unique_ptr<ManeuverAnalyzer> GuidanceEngine::spareAnalyzer() {
    while (!spares_.empty()) {
        std::unique_ptr<ManeuverAnalyzer> spare = std::move(spares_.back());
        spares_.pop_back();
        if (spare->contextValue() == context_.poolParameter()) {
            return spare;
        }
    }
    return madeAnalyzer();
}

// The engine walks on every fix: its analyzers make at once what their walks read into.
std::unique_ptr<ManeuverAnalyzer> GuidanceEngine::madeAnalyzer() {
    auto analyzer = std::make_unique<ManeuverAnalyzer>(pool_, *graph_, context_.poolParameter(),
                                                       segmentLength_);
    analyzer->makeReadsAhead();
    return analyzer;
}

void GuidanceEngine::keepSpare(std::unique_ptr<ManeuverAnalyzer> analyzer) {
    // The analyzer may head a chain of its own (a merged maneuver's follower).
    releaseChain(*analyzer);
    spares_.push_back(std::move(analyzer));
}

// Resets the head, which stays with the caller, and moves its followers to the spares.
void GuidanceEngine::releaseChain(ManeuverAnalyzer& first) {
    first.reset();
    std::unique_ptr<ManeuverAnalyzer> link = first.takeNext();
    // Unlinked one by one, so that a long chain does not recurse.
    while (link) {
        std::unique_ptr<ManeuverAnalyzer> after = link->takeNext();
        link->reset();
        spares_.push_back(std::move(link));
        link = std::move(after);
    }
}

// The chain after the first maneuver starts at its exit and does not move with the vehicle; what
// links it to the first is the look-ahead and the U-turn pair test, which read the first
// maneuver's lowest road class: both must come out as they did.
std::unique_ptr<ManeuverAnalyzer> GuidanceEngine::reuseWalk(const RoutePiece& piece, bool chain,
                                                            int32_t& count) {
    // advance moves the kept analyzer to the new place, so it comes last, after the comparisons
    // that change nothing. On a refusal the chain stays in last_, where recycledAnalyzer finds it
    // for the fresh walk.
    if (!walkReuse_ || last_.chain == nullptr || last_.graph != graph_ ||
        last_.revision != graph_->revision() || last_.contextValue != context_.poolParameter() ||
        last_.chained != chain || last_.mode31 != graph_->mode31() ||
        !last_.chain->advance(piece.segmentId, piece.distanceM)) {
        return nullptr;
    }
    // Otherwise the kept walk's analyzer walks afresh.
    const ManeuverAnalyzer* second = last_.chain->next();
    // A linked second maneuver was no U-turn half when it was walked, or it would have been folded
    // in. If it would pair now, the chain has to be built again.
    if (lookAhead(*last_.chain) != last_.lookAhead ||
        (second != nullptr &&
         formsUTurnPair(pairPartOf(*last_.chain), pairPartOf(*second), graph_->flag31() != 0))) {
        return nullptr;
    }
    std::unique_ptr<ManeuverAnalyzer> first = std::move(last_.chain);
    count = last_.count;
    graphCounter_ = last_.counter;
    return first;
}

// Where a maneuver's entries begin to apply. With its start at 500, its junction at 440 and a
// previous list, the 60 m approach is long enough to wait a little: the trigger is 480, or 440
// when the previous exit margin of 60 counts. An approach under 40 m triggers right at the start.
int32_t GuidanceEngine::entryDistance(const ManeuverAnalyzer& m, const ManeuverList& previous,
                                      bool withExitMargin) const {
    int32_t distance = m.startRemaining();
    if (int64_t{m.startRemaining()} - m.junctionRemaining() >= 40 && previous.pieceCount() > 0) {
        distance -= withExitMargin ? std::max(previous.exitMargin, 0) : 20;
    }
    return std::max(distance, kMinTriggerM);
}

// Half the mean size of the roads that meet at the end of the approach, sized by road class. The
// way back along the approach itself is left out, and classes without a size do not weigh in the
// mean. Roads of class 3 and 5 give (50 + 20) / (2 * 2) = 17.
int32_t GuidanceEngine::junctionSizeAddition(const ManeuverAnalyzer& m) const {
    if (m.maneuverSegments().empty()) {
        return 0;
    }
    const SegmentRecord& approach = *m.maneuverSegments().front();
    int32_t sum = 0;
    int32_t count = 0;
    // The stated count is held to the room of the successor array, so that the loop never reads
    // past it.
    const int32_t connections = std::min(approach.successorCount, approach.successorCapacity());
    for (int32_t i = 0; i < connections; ++i) {
        const int32_t id = approach.successors[static_cast<size_t>(i)];
        if (id == -approach.travelId) {
            continue;
        }
        int32_t size = 0;
        switch (graph_->roadClass(id)) {
            case 5:
                size = 20;
                break;
            case 4:
                size = 40;
                break;
            case 3:
                size = 50;
                break;
            case 1:
            case 2:
                size = 60;
                break;
            default:
                break;
        }
        if (size != 0) {
            sum += size;
            ++count;
        }
    }
    return count < 1 || sum < 1 ? 0 : sum / (2 * count);
}

// Sets how long this result holds. When it comes back as the previous list, isPieceDone tests the
// piece ids and the limit on the last one, and entryDistance reads the exit margin.
void GuidanceEngine::runOut(const ManeuverAnalyzer& first, ManeuverList& result) {
    bool needed = false;
    const ManeuverAnalyzer* lastValid = nullptr;
    for (const ManeuverAnalyzer* m = &first; m != nullptr && m->isValid(); m = m->next()) {
        lastValid = m;
        if (isForkNeedingRunOut(*m)) {
            needed = true;
        }
    }
    result.exitMargin = needed ? 60 : 20;
    for (const ManeuverAnalyzer* m = &first; m != nullptr; m = m->next()) {
        if (!m->isValid()) {
            continue;
        }
        m->appendVisitedIds(result.pieceIds);
    }
    result.lastPieceLimit = ManeuverList::kWholeSegment;
    if (lastValid == nullptr || lastValid->visitedSegments().empty()) {
        return;
    }
    if (!needed) {
        // The last segment is the exit of the chain's last maneuver, and the junction at its end
        // may be the next maneuver, one the chain's look-ahead did not reach: the result holds up
        // to that exit, so that the vehicle turning into it is guided on from there. Only the
        // route's end covers its segment whole.
        if (lastValid->kind() != ManeuverAnalyzer::kDestination) {
            result.lastPieceLimit = 0;
        }
        return;
    }
    const SegmentRecord& from = *lastValid->visitedSegments().back();
    // Nothing follows the fork on the route, so its last segment stays covered whole.
    if (from.nextSegment == 0) {
        return;
    }
    // The result holds for a little way past a fork, so that the driver who has just taken it is
    // not given a new maneuver at once. Unknown lengths count as none.
    int32_t covered = 0;
    int32_t lastLength = 0;
    bool reached = false;
    RouteWalk walk(kForwardStepCap);
    (void)walk.followNext(*graph_, from.nextSegment, walkRecord_,
                          [&](const SegmentRecord& segment) {
                              const int32_t length = std::max(segmentLength(segment), 0);
                              covered += length;
                              lastLength = length;
                              reached = true;
                              result.pieceIds.push_back(segment.travelId);
                              return covered < kRunOutLengthM;
                          });
    if (reached) {
        // Turns the 130 m into a place on the last segment taken. Lengths 50, 60 and 90 add up to
        // 200, so the limit is 90 - 200 + 130 = 20, and 50 + 60 + 20 is 130. If the walk ends
        // sooner, after 50 and 40, the limit of 80 exceeds the last length and covers that segment
        // whole.
        result.lastPieceLimit = lastLength - covered + kRunOutLengthM;
    }
}

// ---- Entries per maneuver ----

int32_t GuidanceEngine::addManeuverEntries(const ManeuverAnalyzer& m, int32_t count, bool metric,
                                           int32_t mode, const ManeuverList& previous,
                                           ManeuverList& list, int32_t index) {
    const TextSource& texts = context_.texts();
    // Must come first: the road text, the prompts and the sign below read these labels, which hold
    // for this maneuver until the next call overwrites them.
    labels_.fillLabels(*graph_, m, mode, texts);
    const bool isFirst = count == 1;
    const int32_t triggerAt = entryDistance(m, previous, isFirst);
    if ((mode & kTextEntries) != 0) {
        list.ensureEntries(index + 2);
        addTextEntry(list, labels_.roadText(texts), triggerAt, index++);
        // A destination gets a second text for the arrival itself, triggered at its junction and
        // not at the start of the approach.
        if (m.kind() == ManeuverAnalyzer::kDestination) {
            String arrived = texts.getText(RoadLabels::kDestinationText);
            addTextEntry(list, arrived.isNull() ? String("") : arrived,
                         std::max(m.junctionRemaining(), kMinTriggerM), index++);
        }
    }
    if ((mode & kVoiceEntries) != 0) {
        // Summed over the maneuvers until one is announced. If an unannounced one has an approach
        // of 300 m and the next, announced one 400 m, the second is judged by 700 m and can still
        // get the announcement that needs 500. farDone_ then keeps later maneuvers from adding
        // their own.
        approachLength_ += m.startRemaining() - m.junctionRemaining();
        if (m.announceLevel() >= ManeuverAnalyzer::kAnnounced && !farDone_) {
            index = addDistanceAnnouncements(m, list, index, metric);
            farDone_ = true;
        }
        if (m.announceLevel() >= 2) {
            index = addManeuverPrompt(list, index, metric, isFirst, count, m);
        }
    }
    if ((mode & kSignEntries) != 0) {
        const LabelRecord& r = labels_.record();
        // The first maneuver gets an entry only with a sign. A later one gets it in either case,
        // with value 0 and kind -1 for none, so that its place in the sequence is still marked.
        if (r.hasSign() || !isFirst) {
            list.ensureEntries(index + 1);
            ManeuverRecord& entry = list.entry(index++);
            entry.reset();
            entry.entryKind = ManeuverRecord::kSign;
            entry.signValue = r.hasSign() ? r.signValue : 0;
            entry.signKind = r.hasSign() ? r.signKind : -1;
            entry.triggerAt = triggerAt;
            list.used = index;
        }
    }
    return index;
}

void GuidanceEngine::addTextEntry(ManeuverList& list, const String& text, int32_t triggerAt,
                                  int32_t index) {
    list.ensureEntries(index + 1);
    ManeuverRecord& entry = list.entry(index);
    entry.reset();
    entry.entryKind = ManeuverRecord::kRoadText;
    entry.text = text;
    entry.triggerAt = triggerAt;
    list.used = std::max(list.used, index + 1);
}

// Adds up to two announcements ahead of the junction, each only if the approach is long enough for
// it. Metric and not fast, with the junction at 1000 and 600 m of approach, they trigger at 1500
// and 1200. The caller must have filled labels_ for m, as the clips are made from them.
int32_t GuidanceEngine::addDistanceAnnouncements(const ManeuverAnalyzer& m, ManeuverList& list,
                                                 int32_t index, bool metric) {
    const bool fast = m.highestSpeed() >= 20000;
    int32_t far = 0;
    int32_t farType = 0;
    int32_t near = 0;
    int32_t nearType = 0;
    if (fast) {
        far = metric ? 2000 : 3218;
        farType = metric ? 6 : 10;
        near = metric ? 500 : 644;
        nearType = metric ? 4 : 8;
    } else {
        far = metric ? 500 : 644;
        farType = metric ? 4 : 8;
        near = metric ? 200 : (language_.equals("enus") ? 322 : 274);
        nearType = metric ? 3 : 7;
    }
    list.ensureEntries(index + 2);
    const int32_t junction = m.junctionRemaining();
    if (approachLength_ >= far) {
        addVoiceEntry(list, m, farType, false, junction + far, -1, -1, 5, index++);
    }
    if (approachLength_ >= near) {
        addVoiceEntry(list, m, nearType, false, junction + near, -1, -1, 1, index++);
    } else {
        // Too short for the nearer announcement, but perhaps long enough for one at half its
        // distance: 150 m of approach with near at 200 gives one 100 m before the junction. It
        // never joins the farther one, since far exceeds near in each case above.
        const int32_t half = near * 50 / 100;
        if (approachLength_ >= half && m.kind() != ManeuverAnalyzer::kDestination &&
            m.side() != ManeuverAnalyzer::kUTurn) {
            addVoiceEntry(list, m, 2, false, junction + half, -1, -1, 1, index++);
        }
    }
    return index;
}

int32_t GuidanceEngine::addManeuverPrompt(ManeuverList& list, int32_t index, bool metric,
                                          bool isFirst, int32_t count, const ManeuverAnalyzer& m) {
    (void)metric;
    int32_t validFrom = ManeuverRecord::kNoUpperBound;
    if (!isFirst && nowDone_) {
        // Looks back for the latest voice entry and extends it with this maneuver. That entry then
        // stays valid up to this junction, while this maneuver's own prompt becomes valid only
        // from its start. For the second maneuver the earlier entry's priority becomes 20 - 2 =
        // 18.
        for (int32_t i = list.used - 1; i >= 0; --i) {
            ManeuverRecord& earlier = list.entry(i);
            if (earlier.entryKind != ManeuverRecord::kVoice) {
                continue;
            }
            // "... then <this maneuver>": the earlier prompt now also announces this one.
            prompts_.fillPromptClips(*graph_, m, labels_.record(), PromptClips::kAtManeuver, true,
                                     graphCounter_, earlier.clips);
            earlier.priority = 20 - count;
            earlier.validTo = m.junctionRemaining();
            validFrom = m.startRemaining();
            break;
        }
    }
    const bool destination = m.kind() == ManeuverAnalyzer::kDestination;
    const int32_t roadClass = m.lowestRoadClass();
    // base is the distance before the junction at which the prompt is due, longer on the lower
    // road class numbers. A valid maneuver behind this one adds a quarter, for the longer prompt:
    // 200 becomes 250.
    int32_t base = 40;
    int32_t leadTime = 6500;
    if (destination) {
        base = 20;
        leadTime = 2000;
    } else {
        switch (roadClass) {
            case 1:
                base = 200;
                break;
            case 2:
                base = 160;
                break;
            case 3:
                base = 75;
                break;
            default:
                break;
        }
        if (roadClass == 1 || roadClass == 2 || roadClass == 4) {
            leadTime = 7000;
        } else if (roadClass == 3) {
            leadTime = 6000;
        }
    }
    if (m.next() != nullptr && m.next()->isValid()) {
        base = base * 5 / 4;
    }
    // The prompt must not come before the maneuver's start. Junction 300 with base 75 gives 375,
    // but a start of 350 makes it 350. The sum is taken in 64 bits, so that a very large position
    // cannot overflow.
    int32_t point = static_cast<int32_t>(
        std::min<int64_t>(int64_t{m.junctionRemaining()} + base, m.startRemaining()));
    // A point earlier than the side road distance is moved up to it, and -1 takes the lead time
    // away: with 375 and a side road distance of 340 the prompt is due at 340.
    if (point > m.sideRoadDistance()) {
        point = m.sideRoadDistance();
        leadTime = -1;
    }
    list.ensureEntries(index + 1);
    addVoiceEntry(list, m, PromptClips::kAtManeuver, false, std::max(point, kMinTriggerM), leadTime,
                  m.junctionRemaining(), 9, index);
    // Written after addVoiceEntry, which resets the entry before filling it. A later maneuver may
    // still narrow validTo when it joins this prompt.
    ManeuverRecord& entry = list.entry(index);
    entry.validFrom = validFrom;
    entry.validTo = ManeuverRecord::kNoLowerBound;
    nowDone_ = true;
    return index + 1;
}

// Adds up to three warnings per mark and leaves out those whose trigger would lie before
// startPosition. From 5000, a mark at 4500 is 500 m ahead: it gets warnings at 4900 and 4600, but
// none for 800 m. A distance of exactly 400 still counts and triggers at the start itself.
int32_t GuidanceEngine::addEventWarnings(int32_t fromPosition, int32_t toPosition,
                                         int32_t startPosition, ManeuverList& list, int32_t index,
                                         bool metric) {
    graph_->marksBetween(fromPosition, toPosition, marks_);
    for (const RouteMark& mark : marks_) {
        const int64_t ahead = int64_t{startPosition} - mark.distance;
        list.ensureEntries(index + 3);
        if (ahead >= 800) {
            addWarningEntry(list, metric ? kSoundEvent800M : kSoundEventHalfMile, mark.distance + 800, 3, index++);
        }
        if (ahead >= 400) {
            addWarningEntry(list, metric ? kSoundEvent400M : kSoundEventQuarterMile, mark.distance + 400, 2, index++);
        }
        if (ahead >= 100) {
            addWarningEntry(list, kSoundEventAhead, mark.distance + 100, 1, index++);
        }
    }
    return index;
}

void GuidanceEngine::addVoiceEntry(ManeuverList& list, const ManeuverAnalyzer& m,
                                   int32_t promptType, bool thenForm, int32_t triggerAt,
                                   int32_t leadTime, int32_t leadBase, int32_t priority,
                                   int32_t index) {
    list.ensureEntries(index + 1);
    ManeuverRecord& entry = list.entry(index);
    entry.reset();
    entry.entryKind = ManeuverRecord::kVoice;
    entry.voiceClass = ManeuverRecord::kManeuverPrompt;
    entry.triggerAt = triggerAt;
    entry.leadTime = leadTime;
    entry.leadBase = leadBase;
    entry.priority = priority;
    prompts_.fillPromptClips(*graph_, m, labels_.record(), promptType, thenForm, graphCounter_,
                             entry.clips);
    list.used = std::max(list.used, index + 1);
}

void GuidanceEngine::addWarningEntry(ManeuverList& list, int32_t soundIndex, int32_t triggerAt,
                                     int32_t priority, int32_t index) {
    list.ensureEntries(index + 1);
    ManeuverRecord& entry = list.entry(index);
    entry.reset();
    entry.entryKind = ManeuverRecord::kVoice;
    entry.voiceClass = ManeuverRecord::kEventWarning;
    entry.triggerAt = triggerAt;
    entry.leadTime = -1;
    entry.leadBase = -1;
    entry.priority = priority;
    // A warning expires 200 m after its trigger, so one due at 4900 ends at 4700.
    entry.validTo = triggerAt - 200;
    const int32_t clip = context_.soundTable().clipAt(soundIndex);
    // A sound without a clip leaves the entry in the list with nothing to play.
    if (clip != -1) {
        entry.addClip(clip);
    }
    list.used = std::max(list.used, index + 1);
}

// ---- Picture ----

void GuidanceEngine::addPicture(const ManeuverAnalyzer& first, const ManeuverList& previous,
                                ManeuverList& result, int32_t& index) {
    result.ensureEntries(index + 1);
    ManeuverRecord& entry = result.entry(index++);
    entry.reset();
    entry.entryKind = ManeuverRecord::kPicture;
    entry.triggerAt = entryDistance(first, previous, true);
    describePicture(first, entry.points);
    result.used = index;
}

// Describes the junction as pieces of the route around it. The segments are laid out on one line,
// the picture's stretch and its arrow are measured on that line, and the result is turned back
// into offsets within single segments. A return before the pieces are made leaves the picture as
// reset made it.
void GuidanceEngine::describePicture(const ManeuverAnalyzer& m, ManeuverPicture& picture) {
    picture.reset();
    pictureSegments_.clear();
    const std::vector<SegmentRecord*>& visited = m.visitedSegments();
    const std::vector<SegmentRecord*>& segments = m.maneuverSegments();
    if (segments.empty()) {
        return;
    }
    const SegmentRecord* approach = segments.front();
    const SegmentRecord* exit = segments.back();
    const bool destination = m.kind() == ManeuverAnalyzer::kDestination;
    const int32_t roadClass = m.lowestRoadClass();
    const bool major = roadClass == 1 || roadClass == 2;
    int32_t extent = major ? 120 : 80;
    if (m.kind() == ManeuverAnalyzer::kRoundabout) {
        extent = major ? 80 : 53;
    } else if (isForkNeedingRunOut(m)) {
        extent = kPictureExtentM;
    }

    // The visited segments up to the exit, then the route on past it. Nothing of the picture
    // lies more than kPictureBackLengthM before the approach, so the line starts there: a long
    // stretch before the maneuver is not measured again on every position, and as the picture's
    // offsets are taken between places on the line, where it starts changes none of them.
    const auto lastIndexOf = [&](const SegmentRecord* record) {
        // Searched from the back, so that of two visits to the same record the later one counts.
        // The list's size stands for not found.
        for (size_t i = visited.size(); i > 0; --i) {
            if (visited[i - 1] == record) {
                return i - 1;
            }
        }
        return visited.size();
    };
    const size_t approachIndex = lastIndexOf(approach);
    const size_t exitIndex = lastIndexOf(exit);
    if (approachIndex == visited.size() || exitIndex == visited.size()) {
        return;
    }
    // Laid out backwards from the approach (length 0: what counts is the way before it), the
    // segments merge as they do in the line.
    size_t lineStart = std::min(approachIndex, exitIndex);
    Sequence& back = *back_;
    back.clear();
    back.add(visited[lineStart]->travelId, 0);
    while (lineStart > 0 && back.total < kPictureBackLengthM) {
        --lineStart;
        back.add(visited[lineStart]->travelId, std::max(segmentLength(*visited[lineStart]), 0));
    }
    Sequence& line = *line_;
    line.clear();
    int32_t approachAt = -1;
    int32_t exitAt = -1;
    for (size_t i = lineStart; i < visited.size(); ++i) {
        const SegmentRecord* record = visited[i];
        line.add(record->travelId, std::max(segmentLength(*record), 0));
        // Compared by record, yet stored as a place on the line: when add merges two visits to one
        // segment, the last id on the line is still the right place for both.
        if (record == approach) {
            approachAt = static_cast<int32_t>(line.ids.size()) - 1;
        }
        if (record == exit) {
            exitAt = static_cast<int32_t>(line.ids.size()) - 1;
        }
    }
    const std::array<int32_t, 2> ends = graph_->endIds();
    const std::array<int32_t, 2> endOffsets = graph_->endOffsets();
    const auto endOffsetOf = [&](int32_t id) {
        for (size_t e = 0; e < 2; ++e) {
            if (id == ends[e]) {
                return endOffsets[e];
            }
        }
        return -1;
    };
    // The picture reaches extent back from the approach's end and extent on from the exit's start,
    // with the maneuver between. An approach from 300 to 500, an exit at 560 and an extent of 80
    // give the stretch 420 to 640 and the arrow 460 to 600.
    const size_t a = static_cast<size_t>(approachAt);
    int32_t backAnchor = line.starts[a] + line.lengths[a];
    int32_t forwardAnchor = line.starts[static_cast<size_t>(exitAt)];
    // At the destination both anchors are the route's end point on the approach, held within its
    // length. The picture is later cut to that one segment.
    if (destination) {
        backAnchor = line.starts[a] +
                     std::clamp(std::max(endOffsetOf(approach->travelId), 0), 0, line.lengths[a]);
        forwardAnchor = backAnchor;
    } else if (exit->nextSegment != 0) {
        // The exit is on the line already, so it is entered in the walk first. The walk then adds
        // segments until the line is long enough for the picture's far end.
        RouteWalk walk(kForwardStepCap);
        (void)walk.visit(exit->travelId);
        (void)walk.followNext(*graph_, exit->nextSegment, walkRecord_,
                              [&](const SegmentRecord& segment) {
                                  line.add(segment.travelId, std::max(segmentLength(segment), 0));
                                  return line.total < forwardAnchor + extent;
                              });
    }
    int32_t from = std::max(backAnchor - extent, 0);
    int32_t to = std::min(forwardAnchor + extent, line.total);
    const int32_t arrowStart = std::max(backAnchor - extent / 2, 0);
    const int32_t arrowEnd =
        destination ? backAnchor : std::min(forwardAnchor + extent / 2, line.total);
    if (destination) {
        from = std::max(from, line.starts[a]);
        to = std::min(to, line.starts[a] + line.lengths[a]);
    }
    // The pieces: every segment that overlaps the picture's stretch of the line.
    std::vector<int32_t>& pieceStarts = pieceStarts_;
    pieceStarts.clear();
    const auto count = static_cast<int32_t>(line.ids.size());
    for (int32_t k = 0; k < count; ++k) {
        const auto at = static_cast<size_t>(k);
        const int32_t start = line.starts[at];
        const int32_t end = start + line.lengths[at];
        // A segment that merely touches the stretch is left out: one from 340 to 420 has no part
        // in 420 to 640. holdsPoint keeps what this test would lose, a segment of length 0 or a
        // stretch that is a single point.
        const bool overlaps = start < to && end > from;
        const bool holdsPoint =
            start >= from && start <= to && (line.lengths[at] == 0 || from == to);
        if (!overlaps && !holdsPoint) {
            continue;
        }
        PicturePiece piece;
        piece.segmentId = line.ids[at];
        piece.role = PicturePiece::kRouteRole;
        const int32_t routeEnd = endOffsetOf(piece.segmentId);
        if (routeEnd >= 0) {
            piece.routeEndOffset = static_cast<int16_t>(clamp16(routeEnd));
        }
        picture.pieces.push_back(piece);
        pieceStarts.push_back(start);
        pictureSegments_.push_back(piece.segmentId);
    }
    // Must run before the ring pieces are appended: back() has to be the last piece of the route,
    // and pieceStarts has no entry for ring pieces. The first piece is cut at the picture's start
    // and the last at its end.
    if (!picture.pieces.empty()) {
        picture.pieces.front().fromOffset =
            static_cast<int16_t>(clamp16(from - pieceStarts.front()));
        picture.pieces.back().toOffset = static_cast<int16_t>(clamp16(to - pieceStarts.back()));
        // Each arrow end goes on the last piece that begins at or before it.
        const auto holder = [&](int32_t position) {
            size_t found = 0;
            for (size_t i = 0; i < pieceStarts.size(); ++i) {
                if (pieceStarts[i] <= position) {
                    found = i;
                }
            }
            return found;
        };
        const size_t startPiece = holder(arrowStart);
        picture.pieces[startPiece].startMarkerOffset =
            std::max(arrowStart - pieceStarts[startPiece], 0);
        picture.pieces[startPiece].startMarkerKind = PicturePiece::kArrowStart;
        const size_t endPiece = holder(arrowEnd);
        PicturePiece& last = picture.pieces[endPiece];
        last.endMarkerOffset = std::max(arrowEnd - pieceStarts[endPiece], 0);
        last.endMarkerKind = graph_->isEndId(last.segmentId) ? PicturePiece::kArrowEndAtRouteEnd
                                                             : PicturePiece::kArrowEnd;
    }
    if (m.kind() == ManeuverAnalyzer::kRoundabout) {
        // Adds the rest of the circle, the part the route does not use. pictureCentre below fills
        // ring_ again, so its contents end here.
        collectRing(m, ring_);
        for (int32_t id : ring_) {
            if (std::find(line.ids.begin(), line.ids.end(), id) != line.ids.end()) {
                continue;
            }
            PicturePiece piece;
            piece.segmentId = id;
            piece.role = PicturePiece::kRingRole;
            picture.pieces.push_back(piece);
            pictureSegments_.push_back(id);
        }
    }

    // The route's heading at the junction, over the picture extent of the approach.
    if (graph_->fillShape(approach->travelId, shape_) == RouteData::kFound &&
        pointCountOf(shape_) > 0) {
        // The sign of a travel id gives the direction, and the points of a shape run in the
        // positive one, so the junction lies at the last point going forwards and at the first
        // going backwards. The other end of the heading is found by measuring extent back from
        // there.
        const bool forwards = approach->travelId > 0;
        const int32_t last = pointCountOf(shape_) - 1;
        const int32_t endX = shape_.xs[static_cast<size_t>(forwards ? last : 0)];
        const int32_t endY = shape_.ys[static_cast<size_t>(forwards ? last : 0)];
        Polyline::Point back;
        if (Polyline::pointAtDistance(back, &shape_, !forwards, extent) != nullptr) {
            picture.heading = headingBetween(back.x, back.y, endX, endY);
        }
    }
    int32_t x = 0;
    int32_t y = 0;
    if (pictureCentre(m, x, y)) {
        picture.centreX = x;
        picture.centreY = y;
    }
    // Finds the segment some 400 m back, the approach included. Lengths of 150, 100 and 200,
    // counted backwards, reach 150, 250 and 450, so the third is taken. A shorter line gives its
    // first segment.
    int32_t sum = 0;
    for (int32_t k = approachAt; k >= 0; --k) {
        picture.backSegmentId = line.ids[static_cast<size_t>(k)];
        sum += line.lengths[static_cast<size_t>(k)];
        if (sum >= kPictureBackLengthM) {
            break;
        }
    }
}

// Collects the ring segments the maneuver drives over, then follows the circle on from the last of
// them. It writes to walkRecord_, so a walk that is still reading that record must not call it.
void GuidanceEngine::collectRing(const ManeuverAnalyzer& m, std::vector<int32_t>& ring) {
    ring.clear();
    const SegmentRecord* lastRing = nullptr;
    for (const SegmentRecord* record : m.maneuverSegments()) {
        if (graph_->roadType(record->travelId) == kRoadTypeRoundabout) {
            ring.push_back(record->travelId);
            lastRing = record;
        }
    }
    if (lastRing == nullptr) {
        return;
    }
    RouteWalk walk(kRingStepCap);
    // Entered first, so that the walk round the circle stops when it comes back to where the route
    // joined it.
    for (int32_t id : ring) {
        (void)walk.visit(id);
    }
    int32_t current = lastRing->travelId;
    for (;;) {
        if (graph_->fillSegment(current, walkRecord_) != RouteData::kFound) {
            return;
        }
        int32_t following = 0;
        const int32_t connections =
            std::min(walkRecord_.successorCount, walkRecord_.successorCapacity());
        for (int32_t i = 0; i < connections; ++i) {
            const int32_t id = walkRecord_.successors[static_cast<size_t>(i)];
            // The first ring segment among the successors is taken; the exits have another road
            // type, and the negative id would lead back the way it came.
            if (id != -current && graph_->roadType(id) == kRoadTypeRoundabout) {
                following = id;
                break;
            }
        }
        // The ring closes where it meets a segment already taken; a walk past the cap ends too.
        if (following == 0 || walk.visit(following) != RouteWalk::Step::kNew) {
            return;
        }
        ring.push_back(following);
        current = following;
    }
}

// Averages one point per maneuver of the chain, so that a ring with many points weighs no more
// than a plain turn. Maneuvers without a usable point are passed over, and if none has one, x and
// y stay as they were. The sums are 64 bits wide, as coordinates added up may not fit 32.
bool GuidanceEngine::pictureCentre(const ManeuverAnalyzer& first, int32_t& x, int32_t& y) {
    int64_t sumX = 0;
    int64_t sumY = 0;
    int32_t count = 0;
    for (const ManeuverAnalyzer* m = &first; m != nullptr; m = m->next()) {
        if (!m->isValid() || m->maneuverSegments().empty()) {
            continue;
        }
        const SegmentRecord* approach = m->maneuverSegments().front();
        if (m->kind() == ManeuverAnalyzer::kDestination) {
            if (graph_->fillShape(approach->travelId, shape_) != RouteData::kFound) {
                continue;
            }
            const std::array<int32_t, 2> ends = graph_->endIds();
            const std::array<int32_t, 2> offsets = graph_->endOffsets();
            // The start and the end of the route may lie on different segments, so the offset is
            // picked by id; an unknown one counts as 0.
            const int32_t offset = approach->travelId == ends[0]
                                       ? offsets[0]
                                       : (approach->travelId == ends[1] ? offsets[1] : 0);
            Polyline::Point p;
            if (Polyline::pointAtDistance(p, &shape_, approach->travelId > 0,
                                          std::max(offset, 0)) == nullptr) {
                continue;
            }
            sumX += p.x;
            sumY += p.y;
            ++count;
        } else if (m->kind() == ManeuverAnalyzer::kRoundabout) {
            collectRing(*m, ring_);
            int64_t ringX = 0;
            int64_t ringY = 0;
            int32_t points = 0;
            for (int32_t id : ring_) {
                // Once 100 points are in, the remaining segments are skipped without reading their
                // shapes.
                if (points >= kMaxRingPoints ||
                    graph_->fillShape(id, shape_) != RouteData::kFound) {
                    continue;
                }
                for (int32_t i = 0; i < pointCountOf(shape_) && points < kMaxRingPoints;
                     ++i, ++points) {
                    ringX += shape_.xs[static_cast<size_t>(i)];
                    ringY += shape_.ys[static_cast<size_t>(i)];
                }
            }
            if (points == 0) {
                continue;
            }
            sumX += ringX / points;
            sumY += ringY / points;
            ++count;
        } else {
            int64_t endX = 0;
            int64_t endY = 0;
            int32_t ends = 0;
            const auto n = static_cast<int32_t>(m->maneuverSegments().size());
            // The last segment, the exit, is left out, as its end lies beyond the junction. Two
            // segments before it that end at x 100 and 140 give 120; a maneuver of one segment
            // gives no point.
            for (int32_t k = 0; k + 1 < n; ++k) {
                const int32_t id = m->maneuverSegments()[static_cast<size_t>(k)]->travelId;
                // The junction-side end: the segment's end point in its direction of travel.
                endX += id > 0 ? graph_->endX(id) : graph_->startX(id);
                endY += id > 0 ? graph_->endY(id) : graph_->startY(id);
                ++ends;
            }
            if (ends == 0) {
                continue;
            }
            sumX += endX / ends;
            sumY += endY / ends;
            ++count;
        }
    }
    if (count == 0) {
        return false;
    }
    x = static_cast<int32_t>(sumX / count);
    y = static_cast<int32_t>(sumY / count);
    return true;
}

}  // namespace kelvor
