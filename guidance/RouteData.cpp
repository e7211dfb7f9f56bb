/*
 * Holds one route as packed binary tables and answers questions about its segments, names, events
 * and marks. A header record comes first: it sets the scales and sizes and allocates the tables,
 * and further headers are refused until clear() runs. Data blocks then fill tree bytes, id tables
 * and byte buffers; each is first walked into a plan and taken only if the whole block checks out.
 * Queries go from a segment id through an offset table to a record in a buffer, which
 * lookupSegment decodes for the shape, successor, road type and coordinate readers. Changes
 * advance revision numbers drawn from one shared counter.
 */
#include "guidance/RouteData.h"

#include "foundation/MapAreaQuery.h"
#include "foundation/SpanReader.h"
#include "foundation/Utf8.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "guidance/TileQuadtree.h"
#include "platform/TimeServices.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

namespace kelvor {

namespace {

constexpr int32_t kSecondsPerDay = 86400;
// The clip index length is the header's last fixed field, at bytes 87 and 88. readClipIndex skips
// two bytes before reading a length, so it has to start at 85 to find it; a change to the fields
// in HeaderFields::readFrom moves this value too.
constexpr int32_t kClipIndexAt = 85;  // where the header's clip index is read from
// Five 16-bit fields and one byte come before the text part: 5 * 2 + 1 = 11. The text part itself
// opens with two 16-bit counts, which is where the further 4 in planEventEntries comes from.
constexpr int32_t kEventTextAt = 11;  // where an event entry's text starts
// The next index is the top five bits of a byte, so 31 is the largest value it can hold. A block
// lists at most 31 successors, at indexes 0 to 30, so 31 cannot collide with a real one.
constexpr int32_t kNoNextIndex = 31;

// |id| without overflow (the most negative id stays itself and fails every lookup).
int32_t absoluteId(int32_t id) {
    // The negation is done unsigned because negating the most negative int32_t directly is
    // undefined behaviour.
    return id < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(id)) : id;
}

// Compares length with the room left after offset instead of adding the two, so large values
// cannot wrap. With size 100, offset 90 and length 10 fit, and so do offset 100 and length 0;
// offset 91 and length 10 do not.
bool inside(int64_t offset, int64_t length, int64_t size) {
    return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
}

// The section [offset, offset + length) of bytes; nothing when it does not lie inside them.
std::optional<std::span<const uint8_t>> sectionOf(std::span<const uint8_t> bytes, int32_t offset,
                                                  int32_t length) {
    if (!inside(offset, length, static_cast<int64_t>(bytes.size()))) {
        return std::nullopt;
    }
    return bytes.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
}

// A primary record's successor block (two flag bytes, the successors, their flag pairs and
// the remaining distance and time when flagged), taken whole; nothing, and the reader where it
// was, when it runs past the bytes.
std::optional<std::span<const uint8_t>> readSuccessorBlock(SpanReader& in) {
    // Reads the two flag bytes through a copy of the reader, because they decide the block's
    // length and the block must still be taken from its first byte.
    SpanReader look = in;
    uint8_t byte0 = 0;
    uint8_t byte1 = 0;
    if (!look.readU8(byte0) || !look.readU8(byte1)) {
        return std::nullopt;
    }
    const size_t listed = byte0 >> 3;
    // Flag pairs are packed four to a byte, rounded up. With 5 successors the block is 2 + 10 + 2
    // = 14 bytes, or 18 when bit 2 of the second byte adds distance and time.
    return in.read(2 + 2 * listed + (listed + 3) / 4 + ((byte1 & 4) ? 4 : 0));
}

// The header's fixed fields in the order they travel, up to its clip index's length.
struct HeaderFields {
    int32_t total1 = 0, total2 = 0, total3 = 0;
    uint8_t shifts = 0;  // shift1 in the high nibble, shift2 in the low
    int16_t value13 = 0;
    int32_t total4 = 0;
    int16_t endIds[2] = {0, 0};
    int32_t endOffsets[2] = {0, 0};
    uint8_t byte31 = 0;
    int32_t primarySize = 0;
    uint16_t primaryIds = 0;
    int32_t secondarySize = 0;
    int16_t firstSecondaryId = 0;
    uint16_t secondaryIds = 0;
    uint16_t nameListSize = 0, nameSize = 0, extraSize = 0;
    uint16_t eventCapacity = 0, markCapacity = 0;
    int32_t timeStamp = 0;
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    uint8_t treeDepth = 0;
    uint32_t treeSize = 0;
    uint16_t clipSlots = 0;
    uint16_t clipIndexLength = 0;

    // Reads 89 bytes of big-endian fields. The chain stops at the first field that does not fit
    // and returns false, leaving the later fields at their defaults, so the caller must drop the
    // whole struct on false. The order of the calls is the format: reordering them changes what is
    // read.
    bool readFrom(SpanReader& in) {
        // The second end comes first; the area travels y before x; two bytes before the clip
        // index and two at its start are not used.
        return in.readS32Be(total1) && in.readS32Be(total2) && in.readS32Be(total3) &&
               in.readU8(shifts) && in.readS16Be(value13) && in.readS32Be(total4) &&
               in.readS16Be(endIds[1]) && in.readS32Be(endOffsets[1]) && in.readS16Be(endIds[0]) &&
               in.readS32Be(endOffsets[0]) && in.readU8(byte31) && in.readS32Be(primarySize) &&
               in.readU16Be(primaryIds) && in.readS32Be(secondarySize) &&
               in.readS16Be(firstSecondaryId) && in.readU16Be(secondaryIds) &&
               in.readU16Be(nameListSize) && in.readU16Be(nameSize) && in.readU16Be(extraSize) &&
               in.readU16Be(eventCapacity) && in.readU16Be(markCapacity) &&
               in.readS32Be(timeStamp) && in.readS32Be(minY) && in.readS32Be(minX) &&
               in.readS32Be(maxY) && in.readS32Be(maxX) && in.readU8(treeDepth) &&
               in.readU32Be(treeSize) && in.readU16Be(clipSlots) && in.skip(4) &&
               in.readU16Be(clipIndexLength);
    }
};

// The fixed fields of a data block in the order they travel.
struct BlockFields {
    int16_t firstPrimaryId = 0;
    int16_t primaryIds = 0;
    int16_t firstSecondaryId = 0;  // -1 (0xffff): none
    int16_t secondaryIds = 0;
    int32_t primaryOffset = 0;
    uint16_t primaryLength = 0;
    uint32_t secondaryOffset = 0;
    uint16_t secondaryLength = 0;
    uint16_t nameOffset = 0, nameLength = 0;
    uint16_t nameListOffset = 0, nameListLength = 0;
    uint16_t extraOffset = 0, extraLength = 0;
    uint16_t eventLength = 0;
    uint16_t markLength = 0;
    uint16_t clipCount = 0;
    uint8_t patchCount = 0;

    // Reads 43 bytes of fixed fields; the variable sections that planDataBlock takes start right
    // after them. As in the header, a short input stops the chain and the fields are then only
    // partly filled.
    bool readFrom(SpanReader& in) {
        // Two bytes before the event length and two before the mark length are not used.
        return in.readS16Be(firstPrimaryId) && in.readS16Be(primaryIds) &&
               in.readS16Be(firstSecondaryId) && in.readS16Be(secondaryIds) &&
               in.readS32Be(primaryOffset) && in.readU16Be(primaryLength) &&
               in.readU32Be(secondaryOffset) && in.readU16Be(secondaryLength) &&
               in.readU16Be(nameOffset) && in.readU16Be(nameLength) &&
               in.readU16Be(nameListOffset) && in.readU16Be(nameListLength) &&
               in.readU16Be(extraOffset) && in.readU16Be(extraLength) && in.skip(2) &&
               in.readU16Be(eventLength) && in.skip(2) && in.readU16Be(markLength) &&
               in.readU16Be(clipCount) && in.readU8(patchCount);
    }
};

}  // namespace

// The fixed fields of one segment record and where its variable parts lie, inside the bytes of
// its buffer.
struct RouteData::SegmentLayout {
    // Tells which table the id was found in, and with it the record format: primary records carry
    // a name-list index and successor blocks, secondary ones keep successor bits in their count
    // field.
    bool primary = false;
    uint32_t startX = 0;
    uint32_t startY = 0;
    // Bit 0 says that height nibbles follow the deltas, bits 1 to 3 hold the road class and bits 4
    // to 7 the road type.
    uint32_t byte6 = 0;
    int32_t nameListIndex = -1;
    uint32_t rawCount = 0;  // the count field as stored (secondary: with its successor bits)
    int32_t count = 0;      // C: number of deltas
    std::span<const uint8_t> deltas;  // C pairs of x and y steps
    std::span<const uint8_t> tail;    // after the height nibbles, to the end of the buffer
};

// What one walk of a data block found, every field checked: the tree patches, the block's id
// table entries, the copied bytes, and the event entries, marks and clips of its sections.
struct RouteData::BlockPlan {
    struct Patch {
        size_t target = 0;
        // Borrowed from the bytes being read, like the other spans in the plan, so a plan has to
        // be taken while the received record is still in memory.
        std::span<const uint8_t> bytes;
    };
    // An event entry's fields; its text is decoded from its bytes when it is taken.
    struct Event {
        uint16_t index3 = 0;
        int16_t word1 = 0;
        int16_t word2 = 0;
        uint16_t index1 = 0;
        uint16_t index2 = 0;
        uint8_t index4 = 0;
        std::span<const uint8_t> entry;  // from its first byte to the end of its text
        int16_t values[3] = {0, 0, 0};
    };
    struct Clip {
        uint16_t number = 0;
        std::span<const uint8_t> bytes;
    };

    std::vector<Patch> patches;
    int32_t firstPrimaryId = 1;
    int32_t primaryIds = 0;
    int32_t firstSecondaryIndex = 0;
    std::vector<int32_t> offsets;  // the primary entries, then the secondary ones
    // Indexed by Buffer, as copies is. An entry means something only where the matching span in
    // copies is not empty.
    std::array<int64_t, kBufferCount> copyOffsets{};
    std::array<std::span<const uint8_t>, kBufferCount> copies;
    std::vector<Event> events;
    std::vector<RouteMark> marks;
    std::vector<Clip> clips;
};

// Running clear() here gives a new object the same state as one whose route was dropped, including
// the values that are not zero, such as mode31_ at 3.
RouteData::RouteData(TimeServices& time) : time_(time) { clear(); }

RouteData::~RouteData() { clear(); }

// The count is raised before it is returned, so the first revision is 1 and 0 is not handed out at
// the start. The atomic keeps values distinct when instances are used on different threads.
uint64_t RouteData::nextRevision() {
    // One count for every instance, so that another route data never shows an earlier one's
    // revision.
    static std::atomic<uint64_t> revisions{0};
    return ++revisions;
}

RouteData::RecordResult RouteData::receiveRecord(int32_t type, std::span<const uint8_t> bytes) {
    // Both revisions move before the record is looked at, so a refused or unknown record also
    // makes a reader that compares revisions look again. The single-section readers further down
    // move only revision_.
    revision_ = nextRevision();
    layoutRevision_ = nextRevision();
    switch (type) {
        case kHeaderRecord:
            return readHeader(bytes);
        case kDataBlock:
            return readDataBlock(bytes);
        case 3:
            return kNotLoaded;
        case kPointTable:
            return loaded_ ? pointTable_.read(bytes) : kNotLoaded;
        default:
            return kUnknownType;
    }
}

int32_t RouteData::pointAt(int32_t index, TilePoint& out) const {
    return pointTable_.pointAt(index, out);
}

std::unique_ptr<MapAreaQuery> RouteData::createAreaQuery() const {
    return std::make_unique<MapAreaQuery>();
}

// Builds a tree for this one query and lets it walk the route's own bytes, so nothing is kept
// between calls that a later data block could make stale. A null query gives 0.
int32_t RouteData::querySegments(MapAreaQuery* query) const {
    if (query == nullptr) {
        return 0;
    }
    TileQuadtree tree{TileQuadtree::SingleQuery{}};
    return tree.querySegments(*this, *query);
}

int32_t RouteData::queryPoints(MapAreaQuery* query) const {
    if (query == nullptr) {
        return 0;
    }
    TileQuadtree tree{TileQuadtree::SingleQuery{}};
    return tree.queryPoints(*this, *query);
}

// Checks everything that can refuse the header before the first member is set, so a malformed
// header leaves the object unloaded and another one can be tried. Once loaded, a second header
// gets kAlreadyLoaded until clear() runs.
RouteData::RecordResult RouteData::readHeader(std::span<const uint8_t> bytes) {
    if (loaded_) {
        return kAlreadyLoaded;
    }
    SpanReader in(bytes);
    HeaderFields h;
    if (!h.readFrom(in)) {
        return kMalformed;
    }
    // The header ends where its clip index ends.
    if (in.remaining() != h.clipIndexLength) {
        return kMalformed;
    }
    const int32_t sizes[kBufferCount] = {h.primarySize, h.secondarySize, h.nameListSize, h.nameSize,
                                         h.extraSize};
    // A header without primary bytes, primary ids or name bytes is still taken, and its totals,
    // ends and bounds are set. It allocates no tables, so data blocks are then answered with
    // kNotLoaded.
    const bool makesTables = h.primarySize >= 1 && h.primaryIds >= 1 && h.nameSize >= 1;
    // Only the sizes that travel in 32 bits are checked here. The name-list, name and extra sizes
    // travel in 16 bits, so they cannot be negative and stop at 65535.
    if (makesTables &&
        (h.primarySize > kMaxBufferSize || h.secondarySize < 0 ||
         h.secondarySize > kMaxBufferSize || h.treeSize > static_cast<uint32_t>(kMaxBufferSize))) {
        return kMalformed;
    }

    total1_ = h.total1;
    total2_ = h.total2;
    total3_ = h.total3;
    // One byte holds both scales: 0x21 gives shift1_ 2 and shift2_ 1. A nibble is at most 15, so a
    // 16-bit value shifted by it still fits an int32_t: 65535 << 15 is 2147450880.
    shift1_ = h.shifts >> 4;
    shift2_ = h.shifts & 0x0f;
    value13_ = h.value13;
    total4_ = h.total4;
    endIds_[1] = h.endIds[1];
    endOffsets_[1] = h.endOffsets[1];
    endIds_[0] = h.endIds[0];
    endOffsets_[0] = h.endOffsets[0];
    // Bit 0 is the flag and bits 1 and 2 the mode, so a byte of 5 gives flag31_ 1 and mode31_ 2.
    flag31_ = h.byte31 & 1;
    mode31_ = (h.byte31 >> 1) & 3;
    firstSecondaryId_ = h.firstSecondaryId;
    setTimeStamp(h.timeStamp);
    bounds_ = {h.minX, h.minY, h.maxX, h.maxY};
    treeDepth_ = h.treeDepth;
    // The slots must exist before the clip index is read, because readClipIndex sizes its list of
    // referenced numbers by them. Slots start empty and are filled by the clips of data blocks.
    clips_.resize(h.clipSlots);
    // The header's clip index has the layout that later replacements have: its length two
    // bytes after the start.
    int32_t consumed = 0;
    (void)readClipIndex(bytes, kClipIndexAt, consumed);  // the length check above already
                                                         // placed the index inside the record
    if (makesTables) {
        allocateTables(h.primaryIds, h.secondaryIds, static_cast<int32_t>(h.treeSize), sizes);
        resetEventEntries(h.eventCapacity);
        resetMarks(h.markCapacity);
    }
    loaded_ = 1;
    return kTaken;
}

// Sets up the tree, the five byte buffers and the two id tables in the state "nothing received
// yet". Data blocks only write into this space and do not enlarge it, so the sizes given here are
// the limits for the rest of the route.
void RouteData::allocateTables(int32_t primaryIds, int32_t secondaryIds, int32_t treeSize,
                               const int32_t sizes[5]) {
    treeBytes_.assign(static_cast<size_t>(treeSize), 0);
    treeSize_ = treeSize;
    for (int32_t i = 0; i < kBufferCount; ++i) {
        std::vector<uint8_t>& buffer = buffers_[static_cast<size_t>(i)];
        // One zero byte is kept past the stated size. A buffer can therefore be longer than its
        // content, which is why readers take their limit from sizes_ and not from the vector.
        const auto need = static_cast<size_t>(sizes[i]) + 1;
        if (buffer.size() >= need) {
            std::fill(buffer.begin(), buffer.end(), 0);
        } else {
            buffer.assign(need, 0);
        }
        sizes_[static_cast<size_t>(i)] = sizes[i];
    }
    // Primary ids start at 1 and index the table directly, so it needs one entry more: 100 ids use
    // indexes 1 to 100, and index 0 stays unused. Secondary ids are stored relative to
    // firstSecondaryId_ and need no such shift.
    primaryCount_ = primaryIds + 1;
    secondaryCount_ = secondaryIds;
    if (primaryOffsets_.size() < static_cast<size_t>(primaryCount_)) {
        primaryOffsets_.resize(static_cast<size_t>(primaryCount_));
    }
    if (secondaryOffsets_.size() < static_cast<size_t>(secondaryIds) + 1) {
        secondaryOffsets_.resize(static_cast<size_t>(secondaryIds) + 1);
    }
    // -1 means that no block has given this id an entry. It differs from kAbsentOffset, which a
    // block sends for an id that has no record; lookupSegment answers both with kNotAvailable.
    std::fill(primaryOffsets_.begin(), primaryOffsets_.end(), -1);
    std::fill(secondaryOffsets_.begin(), secondaryOffsets_.end(), -1);
    tablesAllocated_ = true;
}

// Walks the block once, section by section in travel order, and records what to copy where without
// touching the object. Each section starts where the one before ended, so they cannot be checked
// in another order. On any result but kTaken the plan is only partly filled and must not be used.
RouteData::RecordResult RouteData::planDataBlock(std::span<const uint8_t> bytes,
                                                 BlockPlan& plan) const {
    SpanReader in(bytes);
    BlockFields f;
    if (!f.readFrom(in)) {
        return kMalformed;
    }
    // A first id of 0 is read as 1, since index 0 of the primary table is not used.
    const int32_t firstPrimaryId = f.firstPrimaryId == 0 ? 1 : f.firstPrimaryId;

    // The tree patches: their heads, then their bytes.
    const std::optional<std::span<const uint8_t>> heads = in.read(4 * size_t{f.patchCount});
    if (!heads) {
        return kMalformed;
    }
    SpanReader patches(*heads);
    plan.patches.clear();
    for (int32_t k = 0; k < f.patchCount; ++k) {
        uint16_t page = 0;
        uint8_t offsetInPage = 0;
        uint8_t length = 0;
        if (!patches.readU16Be(page) || !patches.readU8(offsetInPage) || !patches.readU8(length)) {
            return kMalformed;
        }
        // The target is a 256-byte page and an offset in it: page 3 and offset 16 give byte 784 of
        // the tree. A patch of up to 255 bytes may run on into the next page, as long as it ends
        // inside treeSize_.
        const int64_t target = int64_t{page} * 256 + offsetInPage;
        const std::optional<std::span<const uint8_t>> patch = in.read(length);
        if (!inside(target, length, treeSize_) || !patch) {
            return kMalformed;
        }
        if (length > 0) {
            plan.patches.push_back({static_cast<size_t>(target), *patch});
        }
    }

    // The block's slices of the two id tables.
    if (f.primaryIds < 0 || f.secondaryIds < 0) {
        return kMalformed;
    }
    // primaryCount_ includes the unused index 0, so it is the end of the valid ids. With 100 ids
    // it is 101: a block of 10 ids may start at 91, ending at 100, but not at 92. The first id is
    // checked only when ids are present.
    if (f.primaryIds > 0 &&
        (firstPrimaryId < 1 || int64_t{firstPrimaryId} + f.primaryIds > primaryCount_)) {
        return kMalformed;
    }
    int32_t firstSecondaryIndex = 0;
    if (f.secondaryIds > 0) {
        // Turns the block's first id into a table index: with firstSecondaryId_ 1000, a block
        // starting at 1040 fills from index 40. The subtraction is done in int32_t, so two 16-bit
        // ids cannot overflow it.
        firstSecondaryIndex = f.firstSecondaryId - firstSecondaryId_;
        if (f.firstSecondaryId == -1 || firstSecondaryIndex < 0 ||
            int64_t{firstSecondaryIndex} + f.secondaryIds > secondaryCount_) {
            return kMalformed;
        }
    }
    const int32_t ids = f.primaryIds + f.secondaryIds;
    const std::optional<std::span<const uint8_t>> table = in.read(3 * static_cast<size_t>(ids));
    if (!table) {
        return kMalformed;
    }
    plan.firstPrimaryId = firstPrimaryId;
    plan.primaryIds = f.primaryIds;
    plan.firstSecondaryIndex = firstSecondaryIndex;
    plan.offsets.resize(static_cast<size_t>(ids));
    // The table was taken whole above, so its entries are read in place; an entry must be the
    // absent mark or lie inside its buffer.
    const uint8_t* entry = table->data();
    bool outside = false;
    // Each entry is a 24-bit big-endian offset, so bytes 01 02 03 give 66051. The first
    // f.primaryIds entries are measured against the primary buffer and the rest against the
    // secondary one. Violations are collected and answered once after the loop.
    for (int32_t k = 0; k < ids; ++k, entry += 3) {
        const uint32_t offset =
            (uint32_t{entry[0]} << 16) | (uint32_t{entry[1]} << 8) | uint32_t{entry[2]};
        const int32_t limit = sizes_[k < f.primaryIds ? kPrimary : kSecondary];
        outside |= offset != kAbsentOffset && int64_t{offset} >= limit;
        plan.offsets[static_cast<size_t>(k)] = static_cast<int32_t>(offset);
    }
    if (outside) {
        return kMalformed;
    }

    // The copied bytes, in their travel order: name-list bytes before name bytes.
    const int64_t copyOffsets[kBufferCount] = {f.primaryOffset, f.secondaryOffset, f.nameListOffset,
                                               f.nameOffset, f.extraOffset};
    const int32_t copyLengths[kBufferCount] = {f.primaryLength, f.secondaryLength, f.nameListLength,
                                               f.nameLength, f.extraLength};
    // The loop variable is the index for offsets, lengths, sizes and plan entries alike, so the
    // arrays above must follow the order of the Buffer values. The list in braces alone decides
    // the order in which bytes are taken from the reader.
    for (Buffer which : {kPrimary, kSecondary, kNameList, kNames, kExtra}) {
        const int32_t length = copyLengths[which];
        plan.copies[which] = {};
        if (length > 0) {
            const std::optional<std::span<const uint8_t>> copy =
                in.read(static_cast<size_t>(length));
            if (!inside(copyOffsets[which], length, sizes_[which]) || !copy) {
                return kMalformed;
            }
            plan.copyOffsets[which] = copyOffsets[which];
            plan.copies[which] = *copy;
        }
    }

    plan.events.clear();
    if (f.eventLength > 0) {
        // The section is taken whole by its length. If the event records fill up before its end,
        // the entries left over are already consumed and do not count as trailing bytes in the
        // final check. The marks below work the same way.
        const std::optional<std::span<const uint8_t>> events = in.read(f.eventLength);
        if (!events || !planEventEntries(*events, plan)) {
            return kMalformed;
        }
    }
    plan.marks.clear();
    if (f.markLength > 0) {
        const std::optional<std::span<const uint8_t>> marks = in.read(f.markLength);
        if (!marks || !planMarks(*marks, plan)) {
            return kMalformed;
        }
    }
    plan.clips.clear();
    if (f.clipCount > 0 && !planNameClips(in, f.clipCount, plan)) {
        return kMalformed;
    }
    // The sections lie end to end: bytes past the last one mean a length field disagrees.
    return in.remaining() == 0 ? kTaken : kMalformed;
}

// Carries out a plan that planDataBlock accepted. It checks nothing itself, so it must run on the
// same object, with no header, clear() or other block in between that would change the sizes the
// plan was measured against.
void RouteData::takeDataBlock(const BlockPlan& plan) {
    for (const BlockPlan::Patch& patch : plan.patches) {
        std::memcpy(treeBytes_.data() + patch.target, patch.bytes.data(), patch.bytes.size());
    }
    const auto primaryIds = static_cast<size_t>(plan.primaryIds);
    // The plan keeps both id slices in one list; this is the point where the primary entries end
    // and the secondary ones begin.
    const auto split = plan.offsets.begin() + static_cast<std::ptrdiff_t>(primaryIds);
    std::copy(plan.offsets.begin(), split,
              primaryOffsets_.begin() + static_cast<std::ptrdiff_t>(plan.firstPrimaryId));
    std::copy(split, plan.offsets.end(),
              secondaryOffsets_.begin() + static_cast<std::ptrdiff_t>(plan.firstSecondaryIndex));
    for (size_t which = 0; which < kBufferCount; ++which) {
        const std::span<const uint8_t> copy = plan.copies[which];
        if (!copy.empty()) {
            // Writes over the bytes in place without moving the buffer, so spans handed out
            // earlier by fillNameElements stay valid and show the new content.
            std::memcpy(buffers_[which].data() + plan.copyOffsets[which], copy.data(), copy.size());
        }
    }
    takeEventEntries(plan);
    takeMarks(plan);
    takeNameClips(plan);
}

// Data blocks may come in any number once a header has made the tables. Later blocks overwrite the
// offsets and bytes they cover, while their event entries and marks are added to those already
// held.
RouteData::RecordResult RouteData::readDataBlock(std::span<const uint8_t> bytes) {
    if (!loaded_ || !tablesAllocated_) {
        return kNotLoaded;
    }
    // Every field is checked before anything is taken, so a refused block changes nothing.
    BlockPlan plan;
    if (const RecordResult status = planDataBlock(bytes, plan); status != kTaken) {
        return status;
    }
    takeDataBlock(plan);
    return kTaken;
}

// Counts from eventCount_, because taking the plan appends to the records already filled. When the
// capacity is reached the remaining entries are left out and the section still succeeds; an entry
// cut short makes it fail.
bool RouteData::planEventEntries(std::span<const uint8_t> section, BlockPlan& plan) const {
    SpanReader in(section);
    int32_t filled = eventCount_;
    // Entries follow each other until the section is used up or the records are full.
    while (in.remaining() > 0 && filled < eventCapacity_) {
        const std::span<const uint8_t> rest = in.rest();
        BlockPlan::Event event;
        uint16_t textUnits = 0;
        uint16_t textLength = 0;
        if (!in.readU16Be(event.index3) || !in.readS16Be(event.word1) ||
            !in.readS16Be(event.word2) || !in.readU16Be(event.index1) ||
            !in.readU16Be(event.index2) || !in.readU8(event.index4) || !in.readU16Be(textUnits) ||
            !in.readU16Be(textLength) || !in.skip(textLength) || !in.readS16Be(event.values[0]) ||
            !in.readS16Be(event.values[1]) || !in.readS16Be(event.values[2])) {
            return false;
        }
        // The 4 covers the two counts in front of the text: a text of 20 bytes gives an entry span
        // of 11 + 4 + 20 = 35 bytes. The three values after the text are left out of the span.
        event.entry = rest.first(kEventTextAt + 4 + size_t{textLength});
        plan.events.push_back(event);
        ++filled;
    }
    return true;
}

void RouteData::takeEventEntries(const BlockPlan& plan) {
    for (const BlockPlan::Event& event : plan.events) {
        // The index cannot pass the array, since the plan holds no more entries than there were
        // free records. That holds only if a plan is taken once and eventCount_ has not moved
        // since it was made.
        RouteEventRecord& record = events_[static_cast<size_t>(eventCount_++)];
        record.reset();
        record.index3 = event.index3;
        record.word1 = event.word1;
        record.word2 = event.word2;
        // The stored value is scaled up by the header's shift: 300 with shift1_ 2 becomes 1200.
        // eventEntryBelow compares against these scaled values.
        record.index1 = static_cast<int32_t>(uint32_t{event.index1} << shift1_);
        record.index2 = static_cast<int32_t>(uint32_t{event.index2} << shift1_);
        record.index4 = event.index4;
        // The decoder is held to the entry's own text.
        record.text = String(decodeUtf8String(
            event.entry.data(), static_cast<int32_t>(event.entry.size()), kEventTextAt, 0, true));
        record.value1 = event.values[0];
        record.value2 = event.values[1];
        record.value3 = event.values[2];
    }
}

// Reads entries of 9 bytes each until the section ends or the slots are full. As with events,
// marks beyond the capacity are dropped without an error, while an incomplete entry refuses the
// section.
bool RouteData::planMarks(std::span<const uint8_t> section, BlockPlan& plan) const {
    SpanReader in(section);
    int32_t filled = markCount_;
    const auto capacity = static_cast<int32_t>(marks_.size());
    while (in.remaining() > 0 && filled < capacity) {
        uint16_t code = 0;
        int16_t value = 0;
        uint16_t distance = 0;
        uint16_t extra = 0;
        uint8_t kind = 0;
        if (!in.readU16Be(code) || !in.readS16Be(value) || !in.readU16Be(distance) ||
            !in.readU16Be(extra) || !in.readU8(kind)) {
            return false;
        }
        RouteMark mark;
        mark.code = code;
        mark.value = value;
        // Uses the same scale as the event indexes, so distances given to findMark and
        // marksBetween must already be scaled.
        mark.distance = static_cast<int32_t>(uint32_t{distance} << shift1_);
        mark.extra = extra;
        mark.kind = kind;
        plan.marks.push_back(mark);
        ++filled;
    }
    return true;
}

// Appends in arrival order and does not sort. findMark searches by halves, so it depends on the
// marks arriving, across blocks too, in decreasing distance.
void RouteData::takeMarks(const BlockPlan& plan) {
    for (const RouteMark& mark : plan.marks) {
        marks_[static_cast<size_t>(markCount_++)] = mark;
    }
}

// Reads count clips, each a slot number, a 32-bit length and that many bytes, and advances the
// caller's reader past them. A number without a slot in clips_ refuses the whole section, so the
// clip index that makes room for it must have been read before.
bool RouteData::planNameClips(SpanReader& in, int32_t count, BlockPlan& plan) const {
    for (int32_t k = 0; k < count; ++k) {
        uint16_t number = 0;
        int32_t length = 0;
        if (!in.readU16Be(number) || !in.readS32Be(length) || number >= clips_.size() ||
            length < 0) {
            return false;
        }
        const std::optional<std::span<const uint8_t>> clip = in.read(static_cast<size_t>(length));
        if (!clip) {
            return false;
        }
        plan.clips.push_back({number, *clip});
    }
    return true;
}

void RouteData::takeNameClips(const BlockPlan& plan) {
    for (const BlockPlan::Clip& clip : plan.clips) {
        // A clip sent again under its number replaces (and frees) the one held.
        clips_[clip.number] =
            std::make_unique<std::vector<uint8_t>>(clip.bytes.begin(), clip.bytes.end());
    }
}

// Takes an event section that came outside a data block, with the same plan and take steps. The
// records are appended to; a section outside bytes or with an incomplete entry adds nothing,
// though the revision has moved.
RouteData::RecordResult RouteData::readEventEntries(std::span<const uint8_t> bytes, int32_t offset,
                                                    int32_t length) {
    revision_ = nextRevision();
    const std::optional<std::span<const uint8_t>> section = sectionOf(bytes, offset, length);
    BlockPlan plan;
    if (!section || !planEventEntries(*section, plan)) {
        return kMalformed;
    }
    takeEventEntries(plan);
    return kTaken;
}

RouteData::RecordResult RouteData::readMarks(std::span<const uint8_t> bytes, int32_t offset,
                                             int32_t length) {
    revision_ = nextRevision();
    const std::optional<std::span<const uint8_t>> section = sectionOf(bytes, offset, length);
    BlockPlan plan;
    if (!section || !planMarks(*section, plan)) {
        return kMalformed;
    }
    takeMarks(plan);
    return kTaken;
}

// This section states a count of clips and no length, so it ends where the last clip ends and
// bytes after that are ignored. If one clip does not fit, none is taken.
RouteData::RecordResult RouteData::readNameClips(std::span<const uint8_t> bytes, int32_t offset,
                                                 int32_t count) {
    revision_ = nextRevision();
    SpanReader in(bytes);
    BlockPlan plan;
    if (offset < 0 || count < 0 || !in.skip(static_cast<size_t>(offset)) ||
        !planNameClips(in, count, plan)) {
        return kMalformed;
    }
    takeNameClips(plan);
    return kTaken;
}

// Replaces the index that maps name positions to clips, then frees the clips it no longer mentions
// and makes room for the numbers it adds. On kMalformed the old index and the clips stay and
// consumed is not set.
RouteData::RecordResult RouteData::readClipIndex(std::span<const uint8_t> bytes, int32_t offset,
                                                 int32_t& consumed) {
    revision_ = nextRevision();
    SpanReader in(bytes);
    uint16_t length = 0;
    if (offset < 0 || !in.skip(static_cast<size_t>(offset)) || !in.skip(2) ||
        !in.readU16Be(length)) {
        return kMalformed;
    }
    const std::optional<std::span<const uint8_t>> index = in.read(length);
    if (!index) {
        return kMalformed;
    }
    // The length is in bytes and the entries are 16-bit, so an odd last byte is dropped.
    clipIndex_.resize(size_t{length} / 2);
    int32_t largest = -1;
    std::vector<bool> referenced(clips_.size(), false);
    SpanReader entries(*index);
    int16_t value = 0;
    for (size_t i = 0; i < clipIndex_.size() && entries.readS16Be(value); ++i) {
        clipIndex_[i] = value;
        // Entries come in pairs, the name position at even places and the clip number at odd ones.
        // The list 40, 2, 75, 0 maps position 40 to clip 2 and position 75 to clip 0. A negative
        // number refers to no clip.
        if (i % 2 == 1 && value >= 0) {
            const int32_t number = value;
            largest = std::max(largest, number);
            if (static_cast<size_t>(number) < referenced.size()) {
                referenced[static_cast<size_t>(number)] = true;
            }
        }
    }
    // This must follow the whole scan, since a number may be mentioned by any pair. Clips still
    // mentioned are kept, so they need not be sent again after the index is replaced.
    for (size_t number = 0; number < clips_.size(); ++number) {
        if (!referenced[number]) {
            clips_[number].reset();
        }
    }
    // Slots are only added: a largest number of 6 needs 7 of them. Without any number largest is
    // -1, the comparison is 0 and nothing changes. New slots are empty until a clip arrives.
    if (static_cast<size_t>(largest + 1) > clips_.size()) {
        clips_.resize(static_cast<size_t>(largest + 1));
    }
    // Two skipped bytes, two length bytes and the index itself.
    consumed = 4 + length;
    return kTaken;
}

// Drops the entries held and makes empty records for a new capacity. A negative capacity counts as
// 0. planEventEntries relies on eventCapacity_ and the array agreeing, so both are set only
// together.
void RouteData::resetEventEntries(int32_t capacity) {
    revision_ = nextRevision();
    // The wire counts event entries in 16 bits.
    eventCapacity_ = std::clamp(capacity, 0, 0xffff);
    events_ = std::make_unique<RouteEventRecord[]>(static_cast<size_t>(eventCapacity_));
    eventCount_ = 0;
}

void RouteData::resetMarks(int32_t capacity) {
    revision_ = nextRevision();
    marks_.assign(static_cast<size_t>(std::clamp(capacity, 0, 0xffff)), RouteMark{});
    markCount_ = 0;
}

void RouteData::setTimeStamp(int32_t secondsOfDay) {
    revision_ = nextRevision();
    timeStamp_ = secondsOfDay;
    // The device's time of day minus the route's, taken into 0..86399 (a day later while
    // negative; a stamp outside the day is reduced the same way instead of overflowing).
    const int64_t difference = int64_t{time_.GetLocalSecondsOfDay()} - secondsOfDay;
    // Adding a day before the second remainder handles a negative first one. At device time 100
    // with a route stamp of 86000, the difference is -85900, which becomes 500: the device is 500
    // seconds ahead, across midnight.
    timeOffset_ =
        static_cast<int32_t>(((difference % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay);
}

// Finds the record of a positive id and measures its parts, as the common first step for
// everything that reads a segment. Callers strip the sign with absoluteId first. The layout's
// spans point into this object's buffers, so it is meant for use within the call; on failure it
// may be partly filled.
RouteData::LookupResult RouteData::lookupSegment(int32_t id, SegmentLayout& layout) const {
    if (!loaded_) {
        return kNoRoute;
    }
    int32_t offset = -1;
    int32_t buffer = kPrimary;
    // Primary ids are tried first, so an id that falls into both ranges is read as primary.
    if (id > 0 && id < primaryCount_) {
        offset = primaryOffsets_[static_cast<size_t>(id)];
    } else if (id < firstSecondaryId_ ||
               int64_t{id} >= int64_t{firstSecondaryId_} + secondaryCount_) {
        return kNotAvailable;
    } else {
        offset = secondaryOffsets_[static_cast<size_t>(id - firstSecondaryId_)];
        buffer = kSecondary;
    }
    if (offset < 0 || offset >= kAbsentOffset || offset >= sizes_[static_cast<size_t>(buffer)]) {
        return kNotAvailable;
    }
    // The record is read as the kind of table it came from, and must fit its buffer.
    layout = SegmentLayout{};
    layout.primary = buffer == kPrimary;
    // The reader ends at the buffer's stated size, not at the record's end, because a record does
    // not store its length. Reads that follow can thus leave the record but not the buffer.
    SpanReader in(std::span<const uint8_t>(buffers_[static_cast<size_t>(buffer)])
                      .subspan(static_cast<size_t>(offset),
                               static_cast<size_t>(sizes_[static_cast<size_t>(buffer)] - offset)));
    uint8_t byte6 = 0;
    if (!in.readU24Be(layout.startX) || !in.readU24Be(layout.startY) || !in.readU8(byte6)) {
        return kNotAvailable;
    }
    layout.byte6 = byte6;
    uint16_t rawCount = 0;
    if (layout.primary) {
        int16_t nameListIndex = 0;
        if (!in.readS16Be(nameListIndex) || !in.readU16Be(rawCount)) {
            return kNotAvailable;
        }
        layout.nameListIndex = nameListIndex;
        layout.count = rawCount;
    } else {
        if (!in.readU16Be(rawCount)) {
            return kNotAvailable;
        }
        // The two highest bits of a secondary count are successor bits, read by fillSegment. A raw
        // value of 0x8005 means 5 deltas and a forward successor.
        layout.count = rawCount & 0x3fff;
    }
    layout.rawCount = rawCount;
    // One nibble per point, rounded up to whole bytes: 4 deltas make 5 points and take 3 bytes.
    // The heights are skipped, but their size is needed to find the tail where the successors
    // start.
    const size_t heights = (layout.byte6 & 1) ? (static_cast<size_t>(layout.count) + 2) / 2 : 0;
    const std::optional<std::span<const uint8_t>> deltas =
        in.read(2 * static_cast<size_t>(layout.count));
    if (!deltas || !in.skip(heights)) {
        return kNotAvailable;
    }
    layout.deltas = *deltas;
    layout.tail = in.rest();
    return kFound;
}

// Builds the segment's points by adding up its steps from the start. The sign of the id is
// dropped, so the points come in stored order whichever way the segment is driven. When the lookup
// fails the shape is emptied and holds only the id.
RouteData::LookupResult RouteData::fillShape(int32_t id, SegmentShape& shape) const {
    const int32_t absolute = absoluteId(id);
    SegmentLayout layout;
    const LookupResult status = lookupSegment(absolute, layout);
    shape.reset();
    shape.id = absolute;
    if (status != kFound) {
        return status;
    }
    // The shape keeps a pointer to this route data without owning it, so the route data must
    // outlive the shape.
    shape.graph = this;
    shape.isPrimary = layout.primary ? 1 : 0;
    shape.roadClass = static_cast<int32_t>((layout.byte6 >> 1) & 7);
    shape.roadType = static_cast<int32_t>(layout.byte6 >> 4);
    shape.nameListIndex = static_cast<int16_t>(layout.nameListIndex);
    const int32_t points = layout.count + 1;
    shape.ensurePointCapacity(points);
    shape.pointCount = points;
    const std::span<const uint8_t> steps = layout.deltas;
    auto x = static_cast<int32_t>(layout.startX);
    auto y = static_cast<int32_t>(layout.startY);
    shape.xs[0] = x;
    shape.ys[0] = y;
    for (int32_t i = 1; i < points; ++i) {
        const size_t at = 2 * static_cast<size_t>(i - 1);
        // Steps are signed bytes: from x 1000, step bytes 5 and 251 give 1005 and then 1000, as
        // 251 reads as -5. Without the cast, steps to smaller coordinates would run the other way.
        x += static_cast<int8_t>(steps[at]);
        y += static_cast<int8_t>(steps[at + 1]);
        shape.xs[static_cast<size_t>(i)] = x;
        shape.ys[static_cast<size_t>(i)] = y;
    }
    std::fill_n(shape.zs.begin(), points, 0);
    return kFound;
}

RouteData::LookupResult RouteData::fillShapeAndNames(int32_t id, SegmentShape& shape) const {
    const LookupResult status = fillShape(id, shape);
    if (status == kFound) {
        fillNameElements(shape);
    }
    return status;
}

// Follows two levels of indirection: the shape's index leads to a count and a list of 16-bit
// positions in the name-list bytes, and each position leads to an attribute byte in the name
// bytes. The shape must come fresh from fillShape, because without a readable list elementCount is
// left as it was.
void RouteData::fillNameElements(SegmentShape& shape) const {
    const std::span<const uint8_t> list(buffers_[kNameList].data(),
                                        static_cast<size_t>(sizes_[kNameList]));
    const std::span<const uint8_t> names(buffers_[kNames].data(),
                                         static_cast<size_t>(sizes_[kNames]));
    const int32_t index = shape.nameListIndex;
    SpanReader entries(list);
    int8_t listed = 0;
    if (index >= 0 && entries.skip(static_cast<size_t>(index)) && entries.readS8(listed)) {
        // A list that runs past the name-list bytes gives no names at all.
        const std::optional<std::span<const uint8_t>> positions =
            listed >= 0 ? entries.read(2 * static_cast<size_t>(listed)) : std::nullopt;
        const int32_t count = positions ? listed : 0;
        SpanReader positionReader(positions.value_or(std::span<const uint8_t>()));
        shape.ensureElementCapacity(count);
        shape.elementCount = static_cast<int16_t>(count);
        for (int32_t k = 0; k < count; ++k) {
            std::unique_ptr<NameElement>& slot = shape.elements[static_cast<size_t>(k)];
            if (!slot) {
                slot = std::make_unique<NameElement>(&shape);
            }
            NameElement& element = *slot;
            // Elements are kept and reused between fills, so each is reset before any of the early
            // continues. Otherwise it would show the name of the segment filled before.
            element.reset();
            int16_t position = 0;
            if (!positionReader.readS16Be(position)) {
                continue;  // the list was measured whole above
            }
            if (position < 0) {
                // A negative position is stored as it is and leads to no bytes; nameText turns it
                // into an empty string.
                element.namePosition = position;
                continue;
            }
            // An element whose attribute or options run past the name bytes stays without a name.
            SpanReader name(names);
            uint8_t attribute = 0;
            if (!name.skip(static_cast<size_t>(position)) || !name.readU8(attribute)) {
                continue;
            }
            int16_t value = -1;
            int8_t small = -1;
            // Bit 0 announces an options byte, whose bits 0 and 1 announce a 16-bit value and an
            // 8-bit small, in that order. Both stay -1 when not present.
            if (attribute & 1) {
                uint8_t options = 0;
                if (!name.readU8(options) || ((options & 1) && !name.readS16Be(value)) ||
                    ((options & 2) && !name.readS8(small))) {
                    continue;
                }
            }
            // The attribute packs kind in the high nibble and direction in bits 1 to 3: 0x35 is
            // kind 3, direction 2, with options following.
            element.kind = attribute >> 4;
            element.direction = (attribute >> 1) & 7;
            element.value = value;
            element.small = small;
            // Set last, after the options are read, so it points at the text itself and the
            // element gets a position only when everything before the text was readable.
            element.namePosition = static_cast<int32_t>(name.position());
        }
    }
    // These spans borrow the route's buffers and are set even when there are no names. They hold
    // until clear(), a new allocation or a copy into this object replaces the buffers.
    shape.nameBytes = names;
    shape.extraBytes =
        std::span<const uint8_t>(buffers_[kExtra].data(), static_cast<size_t>(sizes_[kExtra]));
}

String RouteData::nameText(int32_t position) const {
    if (position < 0) {
        return String();
    }
    return String(decodeUtf8String(buffers_[kNames].data(), sizes_[kNames], position, 0, false));
}

// Here the sign of the id matters: positive means driven forwards, negative in reverse, and it
// selects which successors are read. The record keeps the signed id as travelId and the unsigned
// one as resolvedId, on failure too.
RouteData::LookupResult RouteData::fillSegment(int32_t id, SegmentRecord& record) const {
    const int32_t absolute = absoluteId(id);
    SegmentLayout layout;
    const LookupResult status = lookupSegment(absolute, layout);
    record.reset();
    record.resolvedId = absolute;
    record.travelId = id;
    if (status != kFound) {
        return status;
    }
    SpanReader in(layout.tail);
    auto fail = [&]() {
        // A successor part that runs past its buffer: the record is not usable.
        record.reset();
        record.resolvedId = absolute;
        record.travelId = id;
        return kNotAvailable;
    };
    record.isPrimary = layout.primary ? 1 : 0;
    record.flagA = 0;
    record.flagB = 0;
    if (!layout.primary) {
        const bool forward = (layout.rawCount & 0x8000) != 0;
        const bool reverse = (layout.rawCount & 0x4000) != 0;
        // A secondary segment without a successor for the driven direction is still found; it just
        // lists none and names no next segment.
        if (!(id >= 1 && forward) && !(id < 0 && reverse)) {
            return kFound;
        }
        // Driven in reverse, the forward successor (when there is one) comes first.
        int16_t successor = 0;
        if ((id < 0 && forward && !in.skip(2)) || !in.readS16Be(successor)) {
            return fail();
        }
        record.successorCount = 1;
        record.successors[0] = successor;
        record.successorFlag1[0] = 1;
        record.successorFlag2[0] = 0;
        record.nextSegment = successor;
        return kFound;
    }

    // A primary record holds a successor block per direction, the forward one first.
    if (id < 0 && !readSuccessorBlock(in)) {
        return fail();
    }
    const std::optional<std::span<const uint8_t>> block = readSuccessorBlock(in);
    if (!block) {
        return fail();
    }
    SpanReader fields(*block);
    uint8_t byte0 = 0;
    uint8_t byte1 = 0;
    if (!fields.readU8(byte0) || !fields.readU8(byte1)) {
        return fail();
    }
    // The top five bits give 0 to 31 successors; bits 0 to 2 hold flagA, the flag for turning
    // back, and flagB.
    const int32_t listed = byte0 >> 3;
    record.flagA = static_cast<uint8_t>(byte0 & 1);
    record.flagB = static_cast<uint8_t>((byte0 >> 2) & 1);
    record.flagC = static_cast<uint8_t>(byte1 & 1);
    record.flagD = static_cast<uint8_t>((byte1 >> 1) & 1);
    record.hasRemaining = static_cast<uint8_t>((byte1 >> 2) & 1);
    // Leaves one place more than listed for the turn back added below.
    record.ensureSuccessorCapacity(listed + 1);
    const int32_t reversed = -id;  // |id| is a table index here, so no overflow
    bool listsItself = false;
    for (int32_t k = 0; k < listed; ++k) {
        int16_t successor = 0;
        if (!fields.readS16Be(successor)) {
            return fail();
        }
        record.successors[static_cast<size_t>(k)] = successor;
        // Either sign counts: for id 7, a listed 7 or -7 means the block speaks for the segment
        // itself and no turn back is added.
        listsItself = listsItself || successor == id || successor == reversed;
    }
    const std::optional<std::span<const uint8_t>> pairs =
        fields.read((static_cast<size_t>(listed) + 3) / 4);
    if (!pairs) {
        return fail();
    }
    for (int32_t k = 0; k < listed; ++k) {
        // Pairs fill each byte from its low end: successor 5 is in byte 1, shifted right by 2,
        // with flag 1 in the lower bit and flag 2 in the higher.
        const uint32_t pair = (*pairs)[static_cast<size_t>(k) / 4] >> ((k % 4) * 2);
        record.successorFlag1[static_cast<size_t>(k)] = static_cast<uint8_t>(pair & 1);
        record.successorFlag2[static_cast<size_t>(k)] = static_cast<uint8_t>((pair >> 1) & 1);
    }
    record.successorCount = listed;
    if (!listsItself) {
        // Turning back onto the same segment is always possible unless the block says how.
        record.successors[static_cast<size_t>(listed)] = reversed;
        record.successorFlag1[static_cast<size_t>(listed)] = 1;
        record.successorFlag2[static_cast<size_t>(listed)] = static_cast<uint8_t>((byte0 >> 1) & 1);
        record.successorCount = listed + 1;
    }
    // The next segment is one of the listed successors; an index past them names none.
    const int32_t nextIndex = byte1 >> 3;
    // Comparing with listed and not successorCount keeps the added turn back from being picked as
    // the next segment. With 2 successors listed, index 2 gives 0.
    record.nextSegment = (nextIndex < kNoNextIndex && nextIndex < listed)
                             ? record.successors[static_cast<size_t>(nextIndex)]
                             : 0;
    record.continues = 0;
    if (record.hasRemaining) {
        uint16_t distance = 0;
        uint16_t time = 0;
        if (!fields.readU16Be(distance) || !fields.readU16Be(time)) {
            return fail();
        }
        // The distance is scaled by shift1_, as the marks are, and the time by shift2_.
        record.remainingDistance = static_cast<int32_t>(uint32_t{distance} << shift1_);
        record.remainingTime = static_cast<int32_t>(uint32_t{time} << shift2_);
        // Stays 0 unless the block carries the remaining values and also names a next segment.
        record.continues = record.nextSegment != 0 ? 1 : 0;
    }
    return kFound;
}

// The result 0 also stands for a segment that cannot be found, so a caller who must tell the two
// apart needs the status of fillShape. roadClass and the coordinate readers answer the same way.
int32_t RouteData::roadType(int32_t id) const {
    SegmentLayout layout;
    return lookupSegment(absoluteId(id), layout) == kFound ? static_cast<int32_t>(layout.byte6 >> 4)
                                                           : 0;
}

int32_t RouteData::roadClass(int32_t id) const {
    SegmentLayout layout;
    return lookupSegment(absoluteId(id), layout) == kFound
               ? static_cast<int32_t>((layout.byte6 >> 1) & 7)
               : 0;
}

int32_t RouteData::startX(int32_t id) const {
    SegmentLayout layout;
    return lookupSegment(absoluteId(id), layout) == kFound ? static_cast<int32_t>(layout.startX)
                                                           : 0;
}

int32_t RouteData::startY(int32_t id) const {
    SegmentLayout layout;
    return lookupSegment(absoluteId(id), layout) == kFound ? static_cast<int32_t>(layout.startY)
                                                           : 0;
}

int32_t RouteData::endX(int32_t id) const { return endCoordinate(id, 0); }

int32_t RouteData::endY(int32_t id) const { return endCoordinate(id, 1); }

// Adds up only one axis of the steps and so gets the last point fillShape would give, without
// building a shape. Axis 0 is x and 1 is y, matching their places in each step pair. The sign of
// the id does not swap start and end.
int32_t RouteData::endCoordinate(int32_t id, size_t axis) const {
    SegmentLayout layout;
    if (lookupSegment(absoluteId(id), layout) != kFound) {
        return 0;
    }
    auto value = static_cast<int32_t>(axis == 0 ? layout.startX : layout.startY);
    for (size_t i = axis; i < layout.deltas.size(); i += 2) {
        value += static_cast<int8_t>(layout.deltas[i]);
    }
    return value;
}

// Searches the index pairs from the front, and the first pair with this position decides, even if
// its clip has not arrived. The span borrows the clip's bytes and holds until that clip is
// replaced or dropped. No clip gives an empty span.
std::span<const uint8_t> RouteData::nameInfo(int32_t position) const {
    if (position < 0) {
        return {};
    }
    for (size_t i = 0; i + 1 < clipIndex_.size(); i += 2) {
        if (clipIndex_[i] == position) {
            const int32_t number = clipIndex_[i + 1];
            if (number < 0 || static_cast<size_t>(number) >= clips_.size() ||
                !clips_[static_cast<size_t>(number)]) {
                return {};
            }
            const std::vector<uint8_t>& clip = *clips_[static_cast<size_t>(number)];
            return {clip.data(), clip.size()};
        }
    }
    return {};
}

// Drops the route and returns its memory, after which a new header is accepted. Shapes filled
// before still point at the freed buffers, so their spans must not be used afterwards; the changed
// revisions let holders notice.
void RouteData::clear() {
    revision_ = nextRevision();
    layoutRevision_ = nextRevision();
    treeBytes_.clear();
    treeBytes_.shrink_to_fit();
    treeSize_ = 0;
    for (std::vector<uint8_t>& buffer : buffers_) {
        buffer.clear();
        buffer.shrink_to_fit();
    }
    sizes_.fill(0);
    clipIndex_.clear();
    clips_.clear();
    primaryOffsets_.clear();
    secondaryOffsets_.clear();
    primaryCount_ = 0;
    secondaryCount_ = 0;
    tablesAllocated_ = false;
    pointTable_.clear();
    events_.reset();
    eventCapacity_ = 0;
    eventCount_ = 0;
    marks_.clear();
    markCount_ = 0;
    mode31_ = 3;
    total1_ = total2_ = total3_ = total4_ = 0;
    shift1_ = shift2_ = 0;
    value13_ = 0;
    endIds_ = {0, 0};
    endOffsets_ = {0, 0};
    flag31_ = 0;
    loaded_ = 0;
    userFlag_ = 0;
}

// Searches down for the highest id a block has written an entry for. An entry with the absent mark
// counts as written, so lookupSegment can still answer kNotAvailable for the id returned. The
// result is -1 when no entry was written.
int32_t RouteData::lastPrimaryId() const {
    for (int32_t i = primaryCount_ - 1; i >= 0; --i) {
        if (primaryOffsets_[static_cast<size_t>(i)] != -1) {
            return i;
        }
    }
    return -1;
}

// For a negative direction 0 and 2 change places, while 1 and 3 both become 1. A direction of 0
// counts as forward.
int32_t RouteData::mode31For(int32_t direction) const {
    if (direction >= 0) {
        return mode31_;
    }
    switch (mode31_) {
        case 0:
            return 2;
        case 2:
            return 0;
        default:
            return 1;
    }
}

// Copies the route but moves its clips, so other keeps working and loses only them, which is why
// it is not const. Both objects get new revisions, since both have changed.
void RouteData::copyFrom(RouteData& other) {
    revision_ = nextRevision();
    other.revision_ = nextRevision();
    layoutRevision_ = nextRevision();
    other.layoutRevision_ = nextRevision();
    // Without this return, copying an object onto itself would clear its own clips below.
    if (&other == this) {
        return;
    }
    treeBytes_ = other.treeBytes_;
    treeSize_ = other.treeSize_;
    buffers_ = other.buffers_;
    sizes_ = other.sizes_;
    primaryOffsets_ = other.primaryOffsets_;
    primaryCount_ = other.primaryCount_;
    secondaryOffsets_ = other.secondaryOffsets_;
    secondaryCount_ = other.secondaryCount_;
    tablesAllocated_ = other.tablesAllocated_;
    clipIndex_ = other.clipIndex_;
    // The point table belongs to the route's tiles, so it comes along with the tree.
    pointTable_ = other.pointTable_;
    clips_ = std::move(other.clips_);
    // The source keeps as many slots as before, all empty. Its clip index still mentions the
    // numbers, so nameInfo finds no clip there and returns an empty span, and clips sent again
    // have a place to go.
    other.clips_.clear();
    other.clips_.resize(clips_.size());
    // Makes records of the same capacity first, because assign copies into existing ones. This
    // sets eventCount_ to 0, so the real count must be set after the loop.
    resetEventEntries(other.eventCapacity_);
    for (int32_t i = 0; i < other.eventCount_; ++i) {
        events_[static_cast<size_t>(i)].assign(other.events_[static_cast<size_t>(i)]);
    }
    eventCount_ = other.eventCount_;
    marks_ = other.marks_;
    markCount_ = other.markCount_;
    total1_ = other.total1_;
    total2_ = other.total2_;
    total3_ = other.total3_;
    total4_ = other.total4_;
    value13_ = other.value13_;
    shift1_ = other.shift1_;
    shift2_ = other.shift2_;
    endIds_ = other.endIds_;
    endOffsets_ = other.endOffsets_;
    flag31_ = other.flag31_;
    mode31_ = other.mode31_;
    loaded_ = other.loaded_;
    userFlag_ = other.userFlag_;
    firstSecondaryId_ = other.firstSecondaryId_;
    bounds_ = other.bounds_;
    treeDepth_ = other.treeDepth_;
    timeOffset_ = other.timeOffset_;
    timeStamp_ = other.timeStamp_;
}

// Returns the first entry in arrival order whose scaled index2 is below value, which need not be
// the closest one. Without a match out is left reset, not with its former content.
int32_t RouteData::eventEntryBelow(int32_t value, RouteEventRecord* out) const {
    if (out == nullptr) {
        return 0;
    }
    out->reset();
    for (int32_t i = 0; i < eventCount_; ++i) {
        if (events_[static_cast<size_t>(i)].index2 < value) {
            out->assign(events_[static_cast<size_t>(i)]);
            return 1;
        }
    }
    return 0;
}

// Unlike eventEntryBelow, this leaves out untouched when it returns 0.
int32_t RouteData::eventEntryAt(int32_t index, RouteEventRecord* out) const {
    if (out == nullptr || index < 0 || index >= eventCount_ || index >= eventCapacity_) {
        return 0;
    }
    out->assign(events_[static_cast<size_t>(index)]);
    return 1;
}

// Halving search for the mark next to a distance. With atLeast it gives the last mark at or beyond
// the distance, otherwise the first at or below it. For marks at 900, 500 and 200 and distance
// 600, that is index 0 with atLeast and index 1 without. Returns -1 when there is none.
int32_t RouteData::findMark(int32_t distance, bool atLeast) const {
    // The marks lie in decreasing distance.
    int32_t lo = 0;
    // Only the filled slots are searched; those past markCount_ hold default marks that would
    // break the decreasing order.
    int32_t hi = std::min(markCount_, static_cast<int32_t>(marks_.size())) - 1;
    int32_t found = -1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t at = marks_[static_cast<size_t>(mid)].distance;
        if (atLeast ? distance > at : distance < at) {
            if (atLeast) {
                hi = mid - 1;
            } else {
                lo = mid + 1;
            }
            continue;
        }
        found = mid;
        // An exact match ends the search at once, so among marks with the same distance the one
        // probed first is returned.
        if (distance == at) {
            return mid;
        }
        if (atLeast) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

// Gives the farthest mark that does not lie beyond distance. When there is none it returns 0 and
// leaves out as it was.
int32_t RouteData::markAtDistance(RouteMark* out, int32_t distance) const {
    if (out == nullptr) {
        return 0;
    }
    const int32_t index = findMark(distance, false);
    if (index < 0) {
        return 0;
    }
    *out = marks_[static_cast<size_t>(index)];
    return 1;
}

// The distances decrease along the list, so from is the larger one. With marks at 900, 500 and
// 200, from 600 to 200 gives the marks at 500 and 200, both ends counting as inside.
void RouteData::marksBetween(int32_t from, int32_t to, std::vector<RouteMark>& out) const {
    out.clear();
    const int32_t first = findMark(from, false);
    const int32_t last = findMark(to, true);
    // A gap between marks shows as crossed indexes: for marks at 900, 500 and 200, from 400 to 300
    // gives first 2 and last 1, so out stays empty.
    if (first < 0 || last < 0 || first > last) {
        return;
    }
    out.assign(marks_.begin() + first, marks_.begin() + last + 1);
}

}  // namespace kelvor
