#pragma once
// One route as the server sends it: a compact road graph of the route corridor that is read in
// place. Records only size and fill flat buffers; every question (a segment's shape, names,
// successors, the marks near a distance) is answered by reading those buffers when asked.
//
// Records: receiveRecord(type, bytes) takes a header (type 1) that sizes every buffer, then data
// blocks (type 2) that fill them piece by piece, and a point tile table (type 4). Every offset,
// length, count, id and clip number of a record is checked against the sizes the current header
// announced; a record that breaks them, is cut short or runs on past its last section is refused
// with kMalformed and changes nothing.
//
// The route's ends: endIds[0] is the segment the route ends on (header offset 25) and
// endOffsets[0] how far into it, in the units of the remaining distances, the end point lies;
// the tracker takes the end point and the analyzer the destination from it. endIds[1] (offset
// 19) is a second end segment with its own offset, 0 when the route has none; the route's start
// is not an end: it is value13 at total4. Every writer of route records follows this reading.
//
// Segment ids are signed: +id is a segment in its stored point order, -id the same segment
// driven in reverse. Lookups answer kFound, kNoRoute (no header taken) or kNotAvailable (id
// outside the tables, record not yet received, or a record that does not fit its buffer).
//
// Route-session code that names these operations otherwise maps onto them as follows:
//   add a route part n (1, 2 or 4) with its bytes   -> receiveRecord(n, bytes)
//   "part cannot be taken" (-6 there)               -> any result but kTaken here; kMalformed
//                                                      (-6) is the malformed record, kNotLoaded
//                                                      (-4) a part before its header
//   route-ready test                                -> isLoaded
//   take over another route                         -> copyFrom
//   setTimeReference                                -> setTimeStamp
//   resizeRouteEntries / readRouteEntries           -> resetEventEntries / readEventEntries
//   routeEntryAt / routeEntryAfter / routeEntryCount-> eventEntryAt / eventEntryBelow / eventCount
//   end ids and the direction test                  -> endIds, isEndId / mode31For
//   name text of a name index                       -> nameText

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/String.h"
#include "guidance/PointTileTable.h"
#include "guidance/RouteEventRecord.h"
#include "guidance/RouteMark.h"
#include "guidance/RouteResults.h"

namespace kelvor {

class MapAreaQuery;
class SegmentRecord;
class SegmentShape;
class SpanReader;
class TimeServices;

class RouteData {
public:
    // receiveRecord and section results.
    using RecordResult = RouteRecordResult;
    static constexpr RecordResult kTaken = RecordResult::kTaken;
    static constexpr RecordResult kUnknownType = RecordResult::kUnknownType;
    static constexpr RecordResult kNotLoaded = RecordResult::kNotLoaded;
    static constexpr RecordResult kAlreadyLoaded = RecordResult::kAlreadyLoaded;
    static constexpr RecordResult kMalformed = RecordResult::kMalformed;

    // Lookup results.
    using LookupResult = RouteLookupResult;
    static constexpr LookupResult kFound = LookupResult::kFound;
    static constexpr LookupResult kNoRoute = LookupResult::kNoRoute;
    static constexpr LookupResult kNotAvailable = LookupResult::kNotAvailable;

    static constexpr int32_t kHeaderRecord = 1;
    static constexpr int32_t kDataBlock = 2;
    static constexpr int32_t kPointTable = 4;

    // No offset a record can carry (u24 id-table entries, u16 pages of 256 bytes) reaches past
    // 16 MiB, so no header may announce a larger buffer.
    static constexpr int32_t kMaxBufferSize = 0x1000000;
    // An id-table entry at or above this marks a record that is not there.
    static constexpr int32_t kAbsentOffset = 0xffffff;

    // time gives the device's time of day, from which the route's age is taken.
    explicit RouteData(TimeServices& time);
    virtual ~RouteData();
    RouteData(const RouteData&) = delete;
    RouteData& operator=(const RouteData&) = delete;

    [[nodiscard]] virtual RecordResult receiveRecord(int32_t type, std::span<const uint8_t> bytes);
    // 1 and the two words of point `index` of the point tile table; -1 (out reset) without a
    // table or for an index outside its points.
    virtual int32_t pointAt(int32_t index, TilePoint& out) const;

    // Map-graph operations.
    virtual LookupResult fillShape(int32_t id, SegmentShape& shape) const;
    virtual LookupResult fillShapeAndNames(int32_t id, SegmentShape& shape) const;
    virtual void fillNameElements(SegmentShape& shape) const;
    // The name at a position of the name bytes; empty (null) for a negative position or one
    // whose bytes do not lie inside the name bytes.
    virtual String nameText(int32_t position) const;
    virtual LookupResult fillSegment(int32_t id, SegmentRecord& record) const;
    // Frees all route content; bounds, firstSecondaryId, treeDepth and timeOffset stay.
    virtual void clear();
    virtual int32_t lastPrimaryId() const;
    virtual int32_t total1() const { return total1_; }
    virtual int32_t total2() const { return total2_; }
    virtual int32_t total3() const { return total3_; }
    virtual int32_t value13() const { return value13_; }
    virtual int32_t total4() const { return total4_; }
    virtual std::array<int32_t, 2> endIds() const { return endIds_; }
    virtual bool isEndId(int32_t id) const { return id == endIds_[0] || id == endIds_[1]; }
    virtual std::array<int32_t, 2> endOffsets() const { return endOffsets_; }
    virtual bool isLoaded() const { return loaded_ != 0; }
    virtual uint8_t userFlag() const { return userFlag_; }
    virtual void setUserFlag(uint8_t flag) {
        userFlag_ = flag;
        revision_ = nextRevision();
    }
    // Changes whenever the route data may have changed, so that work derived from it can tell
    // whether it still holds.
    uint64_t revision() const { return revision_; }
    // Changes whenever the segments, their layout or the route's ends may have changed (a
    // record taken, the route cleared or taken over), but not with a traffic patch of times,
    // events, marks or clips: what is derived from the segments alone keeps while it holds.
    uint64_t layoutRevision() const { return layoutRevision_; }
    static uint64_t nextRevision();
    virtual int32_t flag31() const { return flag31_; }
    virtual int32_t mode31() const { return mode31_; }
    // mode31 for a forward direction (>= 0); mirrored for a reverse one: 0 <-> 2, 1 and 3 -> 1.
    virtual int32_t mode31For(int32_t direction) const;
    // Takes over the other's content; the other's clips move here (each clip has one owner).
    virtual void copyFrom(RouteData& other);
    virtual void setTimeStamp(int32_t secondsOfDay);
    virtual void resetEventEntries(int32_t capacity);
    virtual void resetMarks(int32_t capacity);
    // Sections of a data block, also usable on their own: kTaken, or kMalformed (nothing
    // changed) when the section does not lie inside bytes or an entry is cut short.
    [[nodiscard]] virtual RecordResult readEventEntries(std::span<const uint8_t> bytes,
                                                        int32_t offset, int32_t length);
    [[nodiscard]] virtual RecordResult readMarks(std::span<const uint8_t> bytes, int32_t offset,
                                                 int32_t length);
    [[nodiscard]] virtual RecordResult readNameClips(std::span<const uint8_t> bytes, int32_t offset,
                                                     int32_t count);
    // Replaces the clip index: kTaken and the bytes consumed (4 + length) in consumed, or
    // kMalformed (consumed untouched).
    [[nodiscard]] virtual RecordResult readClipIndex(std::span<const uint8_t> bytes, int32_t offset,
                                                     int32_t& consumed);
    // 1 and a copy of the first filled record whose index2 is below value; else 0. The out
    // record is reset first.
    virtual int32_t eventEntryBelow(int32_t value, RouteEventRecord* out) const;
    virtual int32_t eventEntryAt(int32_t index, RouteEventRecord* out) const;
    // 1 and a copy of the first mark whose distance is at most the given one; else 0.
    virtual int32_t markAtDistance(RouteMark* out, int32_t distance) const;
    // The marks from the first with distance <= from to the last with distance >= to; empty
    // when either is missing or they cross.
    virtual void marksBetween(int32_t from, int32_t to, std::vector<RouteMark>& out) const;
    // Area queries over the route's tile quadtree (see TileQuadtree): a fresh query, the
    // segments in a query's rectangle and the points of interest of the tiles it meets. Both
    // answer the query's result count; 0 for a null or invalid query.
    virtual std::unique_ptr<MapAreaQuery> createAreaQuery() const;
    virtual int32_t querySegments(MapAreaQuery* query) const;
    virtual int32_t queryPoints(MapAreaQuery* query) const;
    // Value operations: 0 when the lookup fails (0 is also a possible value).
    virtual int32_t roadType(int32_t id) const;
    virtual int32_t roadClass(int32_t id) const;
    virtual int32_t endY(int32_t id) const;
    virtual int32_t endX(int32_t id) const;
    virtual int32_t startY(int32_t id) const;
    virtual int32_t startX(int32_t id) const;
    virtual int32_t idSpan() const { return primaryCount_ + secondaryCount_; }
    // The spoken-name clip of the name at a position; empty when there is none.
    virtual std::span<const uint8_t> nameInfo(int32_t position) const;
    virtual int32_t timeOffset() const { return timeOffset_; }
    // The seconds of the day the route's data was stamped with (its last traffic update).
    int32_t timeStamp() const { return timeStamp_; }

    // What the rest of the engine reads of the route's layout.
    int32_t firstSecondaryId() const { return firstSecondaryId_; }
    int32_t primaryCount() const { return primaryCount_; }  // id-table entries; id 0 unused
    int32_t secondaryCount() const { return secondaryCount_; }
    std::array<int32_t, 4> bounds() const { return bounds_; }  // min x, min y, max x, max y
    int32_t treeDepth() const { return treeDepth_; }
    std::span<const uint8_t> treeBytes() const {
        return {treeBytes_.data(), static_cast<size_t>(treeSize_)};
    }
    int32_t shift1() const { return shift1_; }
    int32_t shift2() const { return shift2_; }
    int32_t eventCount() const { return eventCount_; }
    int32_t eventCapacity() const { return eventCapacity_; }
    int32_t markCount() const { return markCount_; }
    int32_t markCapacity() const { return static_cast<int32_t>(marks_.size()); }
    int32_t clipSlotCount() const { return static_cast<int32_t>(clips_.size()); }
    const PointTileTable& pointTable() const { return pointTable_; }

private:
    struct SegmentLayout;

    [[nodiscard]] RecordResult readHeader(std::span<const uint8_t> bytes);
    [[nodiscard]] RecordResult readDataBlock(std::span<const uint8_t> bytes);
    // What one walk of a block (or of a section) found: where each part lies and the values
    // of its entries, all checked, so that taking it changes the route and nothing else can
    // fail. A block is read once; a refused one changes nothing.
    struct BlockPlan;
    [[nodiscard]] RecordResult planDataBlock(std::span<const uint8_t> bytes, BlockPlan& plan) const;
    void takeDataBlock(const BlockPlan& plan);
    void allocateTables(int32_t primaryIds, int32_t secondaryIds, int32_t treeSize,
                        const int32_t sizes[5]);
    // True when the section is well formed; its entries are then in the plan.
    bool planEventEntries(std::span<const uint8_t> section, BlockPlan& plan) const;
    bool planMarks(std::span<const uint8_t> section, BlockPlan& plan) const;
    // Reads count clips from where the reader stands, and moves it past them.
    bool planNameClips(SpanReader& in, int32_t count, BlockPlan& plan) const;
    void takeEventEntries(const BlockPlan& plan);
    void takeMarks(const BlockPlan& plan);
    void takeNameClips(const BlockPlan& plan);
    LookupResult lookupSegment(int32_t absoluteId, SegmentLayout& layout) const;
    // The segment's last x (axis 0) or y (axis 1): its start plus every step on that axis.
    int32_t endCoordinate(int32_t id, size_t axis) const;
    int32_t findMark(int32_t distance, bool atLeast) const;

    // The five buffers that data blocks fill, by their announced sizes.
    enum Buffer { kPrimary, kSecondary, kNameList, kNames, kExtra, kBufferCount };

    std::vector<uint8_t> treeBytes_;
    int32_t treeSize_ = 0;
    std::vector<int32_t> primaryOffsets_;  // at least primaryCount_ entries
    int32_t primaryCount_ = 0;
    std::vector<int32_t> secondaryOffsets_;  // at least secondaryCount_ + 1 entries
    int32_t secondaryCount_ = 0;
    std::array<std::vector<uint8_t>, kBufferCount> buffers_;  // each announced size + 1
    std::array<int32_t, kBufferCount> sizes_{};               // announced sizes
    bool tablesAllocated_ = false;
    int32_t firstSecondaryId_ = 0;
    std::array<int32_t, 4> bounds_{};
    int32_t treeDepth_ = 0;
    std::vector<int16_t> clipIndex_;  // pairs (name position, clip number)
    std::vector<std::unique_ptr<std::vector<uint8_t>>> clips_;
    PointTileTable pointTable_;
    std::unique_ptr<RouteEventRecord[]> events_;
    int32_t eventCapacity_ = 0;
    int32_t eventCount_ = 0;
    std::vector<RouteMark> marks_;  // size = capacity
    int32_t markCount_ = 0;
    int32_t timeOffset_ = 0;
    int32_t timeStamp_ = 0;
    int32_t total1_ = 0, total2_ = 0, total3_ = 0, total4_ = 0;
    int32_t shift1_ = 0, shift2_ = 0;
    int32_t value13_ = 0;
    std::array<int32_t, 2> endIds_{};
    std::array<int32_t, 2> endOffsets_{};
    int32_t flag31_ = 0;
    int32_t mode31_ = 0;
    uint8_t loaded_ = 0;
    uint8_t userFlag_ = 0;
    uint64_t revision_ = nextRevision();
    uint64_t layoutRevision_ = nextRevision();
    TimeServices& time_;
};

}  // namespace kelvor
