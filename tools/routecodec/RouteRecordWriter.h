#pragma once
// Encodes a route, given as a plain road graph, into the header record and data blocks that the
// client's RouteData decodes. The stand-in navigation server and the guidance tests share it, so
// both speak the one wire format. Standard library only: the server does not link the client.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class RouteRecordWriter {
public:
    // Status codes of the writer: what in a description cannot be put on the wire.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kBadId = -1;  // id outside 1..32767, twice, or of the wrong kind
    static constexpr int32_t kBadPoints =
        -2;  // no points, first point outside 24 bits, step outside -128..127
    static constexpr int32_t kBadValue = -3;  // a field outside its wire width
    static constexpr int32_t kTooLarge =
        -4;  // a buffer or section beyond what its length field holds
    static constexpr int32_t kBadSuccessors =
        -5;  // more than 31 successors, or a next index outside them

    // ---- The wire layer: fields exactly as they travel. ----

    struct HeaderFields {
        int32_t total1 = 0, total2 = 0, total3 = 0;
        uint8_t shift1 = 0, shift2 = 0;  // 4 bits each
        int16_t value13 = 0;
        int32_t total4 = 0;
        int16_t endIds[2] = {0, 0};
        int32_t endOffsets[2] = {0, 0};
        uint8_t flag31 = 0, mode31 = 0;  // 1 bit, 2 bits
        int32_t primarySize = 0;
        uint16_t primaryIdCount = 0;
        int32_t secondarySize = 0;
        int16_t firstSecondaryId = 0;
        uint16_t secondaryIdCount = 0;
        uint16_t nameListSize = 0, nameSize = 0, extraSize = 0;
        uint16_t eventCapacity = 0, markCapacity = 0;
        int32_t timeStamp = 0;  // seconds of the day
        int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
        uint8_t treeDepth = 0;
        uint32_t treeSize = 0;
        uint16_t clipSlots = 0;
        std::vector<int16_t> clipIndex;  // pairs (name position, clip number)
    };

    struct TreePatch {
        uint16_t page = 0;
        uint8_t offsetInPage = 0;
        std::vector<uint8_t> bytes;  // at most 255
    };

    struct ClipFields {
        uint16_t number = 0;
        std::vector<uint8_t> bytes;
    };

    struct BlockFields {
        int16_t firstPrimaryId = 0;
        int16_t firstSecondaryId = -1;  // -1 (0xffff on the wire): no secondary ids
        int32_t primaryOffset = 0;
        uint32_t secondaryOffset = 0;
        uint16_t nameOffset = 0, nameListOffset = 0, extraOffset = 0;
        std::vector<uint32_t> primaryOffsets, secondaryOffsets;  // u24 each
        std::vector<uint8_t> primaryBytes, secondaryBytes, nameListBytes, nameBytes, extraBytes;
        std::vector<TreePatch> patches;
        std::vector<uint8_t> eventBytes, markBytes;  // whole entries, see appendEvent/appendMark
        std::vector<ClipFields> clips;
    };

    // ---- The graph layer. ----

    struct Point {
        int32_t x = 0;
        int32_t y = 0;
    };

    struct Name {
        bool hasName = true;    // false: an element without a name (negative position)
        int32_t kind = 0;       // 0..15
        int32_t direction = 0;  // 0..7
        std::string text;       // UTF-8
        bool hasValue = false;
        int16_t value = 0;  // ignored when signImage is set: it becomes the image's position
        bool hasSmall = false;
        int8_t small = 0;
        std::vector<uint8_t> signImage;  // image file bytes kept in the extra bytes
        std::vector<uint8_t> clip;       // spoken-name clip bytes
    };

    struct Successor {
        int32_t id = 0;  // negative: entered in reverse
        bool flag1 = false;
        bool flag2 = false;
    };

    // One driving direction of a segment. A secondary segment uses only `successors` (at most one).
    struct Direction {
        std::vector<Successor> successors;
        int32_t nextIndex = -1;  // index in successors of the route's next segment; -1 none
        bool flagA = false, flagB = false, flagC = false, flagD = false;
        bool turnBackFlag2 = false;
        bool hasRemaining = false;
        int32_t remainingDistance = 0;  // unshifted; written as value >> shift1
        int32_t remainingTime = 0;      // unshifted; written as value >> shift2
    };

    struct Segment {
        int32_t id = 0;
        std::vector<Point> points;
        int32_t roadClass = 0;         // 0..7
        int32_t roadType = 0;          // 0..15
        std::vector<uint8_t> heights;  // empty, or one 4-bit value per point
        std::vector<Name> names;       // primary segments only
        Direction forward, reverse;
    };

    struct Event {
        int16_t word1 = 0, word2 = 0;
        int32_t index1 = 0, index2 = 0;  // unshifted distances; written as value >> shift1
        uint16_t index3 = 0;
        uint8_t index4 = 0;
        std::string text;  // UTF-8
        int16_t values[3] = {0, 0, 0};
    };

    struct Mark {
        uint16_t code = 0;
        int16_t value = 0;
        int32_t distance = 0;  // unshifted; written as value >> shift1
        uint16_t extra = 0;
        uint8_t kind = 0;
    };

    struct Route {
        int32_t total1 = 0, total2 = 0, total3 = 0, total4 = 0;
        int16_t value13 = 0;
        int32_t shift1 = 0, shift2 = 0;
        int16_t endIds[2] = {0, 0};
        int32_t endOffsets[2] = {0, 0};
        int32_t flag31 = 0, mode31 = 0;
        int32_t timeStamp = 0;
        // 0: one above the highest primary id. Ids below it are primary.
        int32_t firstSecondaryId = 0;
        std::vector<Segment> segments;
        std::vector<Event> events;
        std::vector<Mark> marks;
        int32_t eventCapacity = -1;  // -1: the number of events
        int32_t markCapacity = -1;   // -1: the number of marks
        uint8_t treeDepth = 0;
        std::vector<uint8_t> treeBytes;
        // Above 0: the tile quadtree is built over the segments, at most this many levels deep
        // and split while a tile holds more than idsPerTile segments and points, in place of
        // treeDepth and treeBytes; its point tile table holds tilePoints (words x and y).
        // Primary segments go in a tile's first id set, secondary ones in its second.
        int32_t tileLevels = 0;
        int32_t idsPerTile = 8;
        std::vector<Point> tilePoints;
    };

    // Wire layer. Each appends to or fills `out`; the status says whether the fields fit.
    [[nodiscard]] static int32_t writeHeader(const HeaderFields& fields, std::vector<uint8_t>& out);
    [[nodiscard]] static int32_t writeDataBlock(const BlockFields& fields,
                                                std::vector<uint8_t>& out);
    [[nodiscard]] static int32_t appendEvent(const Event& event, int32_t shift1,
                                             std::vector<uint8_t>& out);
    [[nodiscard]] static int32_t appendMark(const Mark& mark, int32_t shift1,
                                            std::vector<uint8_t>& out);

    // Graph layer: encodes the route at once; status() tells whether it could.
    explicit RouteRecordWriter(const Route& route);

    int32_t status() const { return status_; }
    // The header record (type 1); empty when status() is not kOk.
    const std::vector<uint8_t>& header() const { return header_; }
    // The point tile table record (type 4) of a built tree; empty when no tree was built.
    const std::vector<uint8_t>& pointTable() const { return pointTable_; }
    // The data blocks (type 2), each with at most `segmentsPerBlock` primary and as many secondary
    // records; the tree, names, events, marks and clips travel in the first block.
    [[nodiscard]] int32_t dataBlocks(int32_t segmentsPerBlock,
                                     std::vector<std::vector<uint8_t>>& out) const;
    // The fields of the header and of the whole route as one block, for tests that alter them.
    const HeaderFields& headerFields() const { return headerFields_; }
    const BlockFields& wholeBlock() const { return whole_; }

private:
    int32_t encode(const Route& route);

    int32_t status_ = kOk;
    HeaderFields headerFields_;
    BlockFields whole_;  // every buffer complete, offsets from 0
    std::vector<uint8_t> header_;
    std::vector<uint8_t> pointTable_;
    std::vector<int32_t> primaryRecordEnds_;    // per primary id from 1: end offset of its record
    std::vector<int32_t> secondaryRecordEnds_;  // per secondary index
};

}  // namespace kelvor
