#include "guidance/RouteData.h"

#include "foundation/MapAreaQuery.h"
#include "foundation/Utf8.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "guidance/TileQuadtree.h"
#include "platform/TimeServices.h"

#include <algorithm>
#include <cstring>

namespace kelvor {

namespace {

constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kHeaderFixedLength = 89;  // up to the clip index values
constexpr int32_t kClipIndexAt = 85;        // where the header's clip index is read from
constexpr int32_t kBlockFixedLength = 43;
constexpr int32_t kEventFixedLength = 21;
constexpr int32_t kMarkLength = 9;
constexpr int32_t kNoNextIndex = 31;

// Big-endian fields at offsets of a span; the caller has checked that they lie inside it.
uint32_t u8At(std::span<const uint8_t> b, size_t at) { return b[at]; }
uint32_t u16At(std::span<const uint8_t> b, size_t at) {
    return (static_cast<uint32_t>(b[at]) << 8) | b[at + 1];
}
int32_t s16At(std::span<const uint8_t> b, size_t at) { return static_cast<int16_t>(u16At(b, at)); }
uint32_t u24At(std::span<const uint8_t> b, size_t at) {
    return (u8At(b, at) << 16) | u16At(b, at + 1);
}
uint32_t u32At(std::span<const uint8_t> b, size_t at) {
    return (u16At(b, at) << 16) | u16At(b, at + 2);
}
int32_t s32At(std::span<const uint8_t> b, size_t at) { return static_cast<int32_t>(u32At(b, at)); }

// |id| without overflow (the most negative id stays itself and fails every lookup).
int32_t absoluteId(int32_t id) {
    return id < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(id)) : id;
}

bool inside(int64_t offset, int64_t length, int64_t size) {
    return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
}

}  // namespace

// Where the parts of one segment record lie, measured against the bytes of its buffer.
struct RouteData::SegmentLayout {
    std::span<const uint8_t> bytes;  // from the record's start to the end of its buffer
    bool primary = false;
    uint32_t byte6 = 0;
    int32_t nameListIndex = -1;
    uint32_t rawCount = 0;  // the count field as stored (secondary: with its successor bits)
    int32_t count = 0;      // C: number of deltas
    size_t deltas = 0;      // offset of the first delta pair
    size_t after = 0;       // offset after the deltas and height nibbles
};

// The fields of a data block and where its sections lie.
struct RouteData::BlockLayout {
    int32_t firstPrimaryId = 0;
    int32_t primaryIds = 0;
    int32_t firstSecondaryIndex = 0;
    int32_t secondaryIds = 0;
    int64_t copyOffsets[kBufferCount] = {};
    int32_t copyLengths[kBufferCount] = {};
    int32_t eventLength = 0;
    int32_t markLength = 0;
    int32_t clipCount = 0;
    int32_t patchCount = 0;
    size_t patchesAt = 0;  // first payload
    size_t tablesAt = 0;   // first u24 value
    size_t copiesAt = 0;   // first copied byte
    size_t eventsAt = 0;
    size_t marksAt = 0;
    size_t clipsAt = 0;
};

RouteData::RouteData(TimeServices& time) : time_(time) { clear(); }

RouteData::~RouteData() { clear(); }

int32_t RouteData::receiveRecord(int32_t type, std::span<const uint8_t> bytes) {
    switch (type) {
        case kHeaderRecord:
            return readHeader(bytes);
        case kDataBlock:
            return readDataBlock(bytes);
        case 3:
            return kNotLoaded;
        case kPointTable:
            static_assert(PointTileTable::kMalformed == kMalformed &&
                          PointTileTable::kTaken == kTaken);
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

int32_t RouteData::querySegments(MapAreaQuery* query) const {
    if (query == nullptr) {
        return 0;
    }
    TileQuadtree tree;
    return tree.querySegments(*this, *query);
}

int32_t RouteData::queryPoints(MapAreaQuery* query) const {
    if (query == nullptr) {
        return 0;
    }
    TileQuadtree tree;
    return tree.queryPoints(*this, *query);
}

int32_t RouteData::readHeader(std::span<const uint8_t> bytes) {
    if (loaded_) {
        return kAlreadyLoaded;
    }
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (size < kHeaderFixedLength) {
        return kMalformed;
    }
    const int32_t clipIndexLength = static_cast<int32_t>(u16At(bytes, 87));
    // The header ends where its clip index ends.
    if (size != kHeaderFixedLength + int64_t{clipIndexLength}) {
        return kMalformed;
    }
    const int32_t primarySize = s32At(bytes, 32);
    const int32_t primaryIds = static_cast<int32_t>(u16At(bytes, 36));
    const int32_t secondarySize = s32At(bytes, 38);
    const int32_t secondaryIds = static_cast<int32_t>(u16At(bytes, 44));
    const uint32_t treeSize = u32At(bytes, 77);
    const int32_t sizes[kBufferCount] = {
        primarySize, secondarySize, static_cast<int32_t>(u16At(bytes, 46)),
        static_cast<int32_t>(u16At(bytes, 48)), static_cast<int32_t>(u16At(bytes, 50))};
    const bool makesTables = primarySize >= 1 && primaryIds >= 1 && sizes[kNames] >= 1;
    if (makesTables &&
        (primarySize > kMaxBufferSize || secondarySize < 0 || secondarySize > kMaxBufferSize ||
         treeSize > static_cast<uint32_t>(kMaxBufferSize))) {
        return kMalformed;
    }

    total1_ = s32At(bytes, 0);
    total2_ = s32At(bytes, 4);
    total3_ = s32At(bytes, 8);
    shift1_ = static_cast<int32_t>(u8At(bytes, 12) >> 4);
    shift2_ = static_cast<int32_t>(u8At(bytes, 12) & 0x0f);
    value13_ = s16At(bytes, 13);
    total4_ = s32At(bytes, 15);
    endIds_[1] = s16At(bytes, 19);
    endOffsets_[1] = s32At(bytes, 21);
    endIds_[0] = s16At(bytes, 25);
    endOffsets_[0] = s32At(bytes, 27);
    flag31_ = static_cast<int32_t>(u8At(bytes, 31) & 1);
    mode31_ = static_cast<int32_t>((u8At(bytes, 31) >> 1) & 3);
    firstSecondaryId_ = s16At(bytes, 42);
    setTimeStamp(s32At(bytes, 56));
    // The area travels y before x.
    bounds_ = {s32At(bytes, 64), s32At(bytes, 60), s32At(bytes, 72), s32At(bytes, 68)};
    treeDepth_ = static_cast<int32_t>(u8At(bytes, 76));
    clips_.resize(u16At(bytes, 81));
    // The header's clip index has the layout that later replacements have: its length two
    // bytes after the start.
    const int32_t consumed = readClipIndex(bytes, kClipIndexAt);
    (void)consumed;  // the length check above already placed the index inside the record
    if (makesTables) {
        const int32_t capacities[2] = {static_cast<int32_t>(u16At(bytes, 52)),
                                       static_cast<int32_t>(u16At(bytes, 54))};
        allocateTables(primaryIds, secondaryIds, static_cast<int32_t>(treeSize), sizes);
        resetEventEntries(capacities[0]);
        resetMarks(capacities[1]);
    }
    loaded_ = 1;
    return kTaken;
}

void RouteData::allocateTables(int32_t primaryIds, int32_t secondaryIds, int32_t treeSize,
                               const int32_t sizes[5]) {
    treeBytes_.assign(static_cast<size_t>(treeSize), 0);
    treeSize_ = treeSize;
    for (int32_t i = 0; i < kBufferCount; ++i) {
        std::vector<uint8_t>& buffer = buffers_[static_cast<size_t>(i)];
        const auto need = static_cast<size_t>(sizes[i]) + 1;
        if (buffer.size() >= need) {
            std::fill(buffer.begin(), buffer.end(), 0);
        } else {
            buffer.assign(need, 0);
        }
        sizes_[static_cast<size_t>(i)] = sizes[i];
    }
    primaryCount_ = primaryIds + 1;
    secondaryCount_ = secondaryIds;
    if (primaryOffsets_.size() < static_cast<size_t>(primaryCount_)) {
        primaryOffsets_.resize(static_cast<size_t>(primaryCount_));
    }
    if (secondaryOffsets_.size() < static_cast<size_t>(secondaryIds) + 1) {
        secondaryOffsets_.resize(static_cast<size_t>(secondaryIds) + 1);
    }
    std::fill(primaryOffsets_.begin(), primaryOffsets_.end(), -1);
    std::fill(secondaryOffsets_.begin(), secondaryOffsets_.end(), -1);
    tablesAllocated_ = true;
}

int32_t RouteData::parseDataBlock(std::span<const uint8_t> bytes, BlockLayout& b) {
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (size < kBlockFixedLength) {
        return kMalformed;
    }
    b.firstPrimaryId = s16At(bytes, 0);
    if (b.firstPrimaryId == 0) {
        b.firstPrimaryId = 1;
    }
    b.primaryIds = s16At(bytes, 2);
    const int32_t firstSecondary = s16At(bytes, 4);  // -1 (0xffff): none
    b.secondaryIds = s16At(bytes, 6);
    b.copyOffsets[kPrimary] = s32At(bytes, 8);
    b.copyLengths[kPrimary] = static_cast<int32_t>(u16At(bytes, 12));
    b.copyOffsets[kSecondary] = u32At(bytes, 14);
    b.copyLengths[kSecondary] = static_cast<int32_t>(u16At(bytes, 18));
    b.copyOffsets[kNames] = u16At(bytes, 20);
    b.copyLengths[kNames] = static_cast<int32_t>(u16At(bytes, 22));
    b.copyOffsets[kNameList] = u16At(bytes, 24);
    b.copyLengths[kNameList] = static_cast<int32_t>(u16At(bytes, 26));
    b.copyOffsets[kExtra] = u16At(bytes, 28);
    b.copyLengths[kExtra] = static_cast<int32_t>(u16At(bytes, 30));
    b.eventLength = static_cast<int32_t>(u16At(bytes, 34));
    b.markLength = static_cast<int32_t>(u16At(bytes, 38));
    b.clipCount = static_cast<int32_t>(u16At(bytes, 40));
    b.patchCount = static_cast<int32_t>(u8At(bytes, 42));

    int64_t pos = kBlockFixedLength + 4 * int64_t{b.patchCount};
    if (pos > size) {
        return kMalformed;
    }
    b.patchesAt = static_cast<size_t>(pos);
    for (int32_t k = 0; k < b.patchCount; ++k) {
        const size_t at = kBlockFixedLength + 4 * static_cast<size_t>(k);
        const int64_t target = int64_t{u16At(bytes, at)} * 256 + u8At(bytes, at + 2);
        const int64_t length = u8At(bytes, at + 3);
        if (!inside(target, length, treeSize_) || !inside(pos, length, size)) {
            return kMalformed;
        }
        pos += length;
    }

    // The block's slices of the two id tables.
    if (b.primaryIds < 0 || b.secondaryIds < 0) {
        return kMalformed;
    }
    if (b.primaryIds > 0 &&
        (b.firstPrimaryId < 1 || int64_t{b.firstPrimaryId} + b.primaryIds > primaryCount_)) {
        return kMalformed;
    }
    if (b.secondaryIds > 0) {
        b.firstSecondaryIndex = firstSecondary - firstSecondaryId_;
        if (firstSecondary == -1 || b.firstSecondaryIndex < 0 ||
            int64_t{b.firstSecondaryIndex} + b.secondaryIds > secondaryCount_) {
            return kMalformed;
        }
    }
    b.tablesAt = static_cast<size_t>(pos);
    if (!inside(pos, 3 * (int64_t{b.primaryIds} + b.secondaryIds), size)) {
        return kMalformed;
    }
    for (int32_t k = 0; k < b.primaryIds + b.secondaryIds; ++k) {
        const int64_t offset = u24At(bytes, static_cast<size_t>(pos));
        const int32_t limit = sizes_[k < b.primaryIds ? kPrimary : kSecondary];
        if (offset != kAbsentOffset && offset >= limit) {
            return kMalformed;
        }
        pos += 3;
    }

    // The copied bytes, in their travel order: name-list bytes before name bytes.
    b.copiesAt = static_cast<size_t>(pos);
    for (Buffer which : {kPrimary, kSecondary, kNameList, kNames, kExtra}) {
        const int32_t length = b.copyLengths[which];
        if (length > 0) {
            if (!inside(b.copyOffsets[which], length, sizes_[which]) ||
                !inside(pos, length, size)) {
                return kMalformed;
            }
            pos += length;
        }
    }

    b.eventsAt = static_cast<size_t>(pos);
    if (b.eventLength > 0) {
        pos = scanEventEntries(bytes, static_cast<int32_t>(pos), b.eventLength, false);
        if (pos < 0) {
            return kMalformed;
        }
    }
    b.marksAt = static_cast<size_t>(pos);
    if (b.markLength > 0) {
        pos = scanMarks(bytes, static_cast<int32_t>(pos), b.markLength, false);
        if (pos < 0) {
            return kMalformed;
        }
    }
    b.clipsAt = static_cast<size_t>(pos);
    if (b.clipCount > 0) {
        pos = scanNameClips(bytes, static_cast<int32_t>(pos), b.clipCount, false);
        if (pos < 0) {
            return kMalformed;
        }
    }
    // The sections lie end to end: bytes past the last one mean a length field disagrees.
    return pos == size ? kTaken : kMalformed;
}

int32_t RouteData::readDataBlock(std::span<const uint8_t> bytes) {
    if (!loaded_ || !tablesAllocated_) {
        return kNotLoaded;
    }
    BlockLayout b;
    if (const int32_t status = parseDataBlock(bytes, b); status != kTaken) {
        return status;
    }
    size_t pos = b.patchesAt;
    for (int32_t k = 0; k < b.patchCount; ++k) {
        const size_t at = kBlockFixedLength + 4 * static_cast<size_t>(k);
        const size_t target = static_cast<size_t>(u16At(bytes, at)) * 256 + u8At(bytes, at + 2);
        const size_t length = u8At(bytes, at + 3);
        if (length > 0) {
            std::memcpy(treeBytes_.data() + target, bytes.data() + pos, length);
        }
        pos += length;
    }
    pos = b.tablesAt;
    for (int32_t k = 0; k < b.primaryIds; ++k, pos += 3) {
        primaryOffsets_[static_cast<size_t>(b.firstPrimaryId + k)] =
            static_cast<int32_t>(u24At(bytes, pos));
    }
    for (int32_t k = 0; k < b.secondaryIds; ++k, pos += 3) {
        secondaryOffsets_[static_cast<size_t>(b.firstSecondaryIndex + k)] =
            static_cast<int32_t>(u24At(bytes, pos));
    }
    pos = b.copiesAt;
    for (Buffer which : {kPrimary, kSecondary, kNameList, kNames, kExtra}) {
        const auto length = static_cast<size_t>(b.copyLengths[which]);
        if (length > 0) {
            std::memcpy(buffers_[which].data() + b.copyOffsets[which], bytes.data() + pos, length);
            pos += length;
        }
    }
    if (b.eventLength > 0) {
        scanEventEntries(bytes, static_cast<int32_t>(b.eventsAt), b.eventLength, true);
    }
    if (b.markLength > 0) {
        scanMarks(bytes, static_cast<int32_t>(b.marksAt), b.markLength, true);
    }
    if (b.clipCount > 0) {
        scanNameClips(bytes, static_cast<int32_t>(b.clipsAt), b.clipCount, true);
    }
    return kTaken;
}

int64_t RouteData::scanEventEntries(std::span<const uint8_t> bytes, int32_t offset, int32_t length,
                                    bool apply) {
    if (!inside(offset, length, static_cast<int64_t>(bytes.size()))) {
        return -1;
    }
    const int64_t end = int64_t{offset} + length;
    int64_t pos = offset;
    int32_t filled = eventCount_;
    // Entries follow each other until the section is used up or the records are full.
    while (pos < end && filled < eventCapacity_) {
        if (end - pos < kEventFixedLength) {
            return -1;
        }
        const auto at = static_cast<size_t>(pos);
        const int64_t textLength = u16At(bytes, at + 13);
        if (end - pos < kEventFixedLength + textLength) {
            return -1;
        }
        if (apply) {
            RouteEventRecord& record = events_[static_cast<size_t>(filled)];
            record.reset();
            record.index3 = static_cast<int32_t>(u16At(bytes, at));
            record.word1 = s16At(bytes, at + 2);
            record.word2 = s16At(bytes, at + 4);
            record.index1 = static_cast<int32_t>(u16At(bytes, at + 6) << shift1_);
            record.index2 = static_cast<int32_t>(u16At(bytes, at + 8) << shift1_);
            record.index4 = static_cast<int32_t>(u8At(bytes, at + 10));
            // The decoder is held to the entry's own bytes.
            record.text =
                String(decodeUtf8String(bytes.data(), static_cast<int32_t>(pos + 15 + textLength),
                                        static_cast<int32_t>(pos + 11), 0, true));
            const size_t tail = at + 15 + static_cast<size_t>(textLength);
            record.value1 = s16At(bytes, tail);
            record.value2 = s16At(bytes, tail + 2);
            record.value3 = s16At(bytes, tail + 4);
        }
        ++filled;
        pos += kEventFixedLength + textLength;
    }
    if (apply) {
        eventCount_ = filled;
    }
    return end;
}

int64_t RouteData::scanMarks(std::span<const uint8_t> bytes, int32_t offset, int32_t length,
                             bool apply) {
    if (!inside(offset, length, static_cast<int64_t>(bytes.size()))) {
        return -1;
    }
    const int64_t end = int64_t{offset} + length;
    int64_t pos = offset;
    int32_t filled = markCount_;
    const auto capacity = static_cast<int32_t>(marks_.size());
    while (pos < end && filled < capacity) {
        if (end - pos < kMarkLength) {
            return -1;
        }
        if (apply) {
            const auto at = static_cast<size_t>(pos);
            RouteMark& mark = marks_[static_cast<size_t>(filled)];
            mark.code = static_cast<int32_t>(u16At(bytes, at));
            mark.value = s16At(bytes, at + 2);
            mark.distance = static_cast<int32_t>(u16At(bytes, at + 4) << shift1_);
            mark.extra = static_cast<int32_t>(u16At(bytes, at + 6));
            mark.kind = static_cast<int32_t>(u8At(bytes, at + 8));
        }
        ++filled;
        pos += kMarkLength;
    }
    if (apply) {
        markCount_ = filled;
    }
    return end;
}

int64_t RouteData::scanNameClips(std::span<const uint8_t> bytes, int32_t offset, int32_t count,
                                 bool apply) {
    const auto size = static_cast<int64_t>(bytes.size());
    if (offset < 0 || offset > size || count < 0) {
        return -1;
    }
    int64_t pos = offset;
    for (int32_t k = 0; k < count; ++k) {
        if (size - pos < 6) {
            return -1;
        }
        const auto at = static_cast<size_t>(pos);
        const uint32_t number = u16At(bytes, at);
        const int64_t length = s32At(bytes, at + 2);
        if (number >= clips_.size() || length < 0 || length > size - pos - 6) {
            return -1;
        }
        if (apply) {
            // A clip sent again under its number replaces (and frees) the one held.
            clips_[number] = std::make_unique<std::vector<uint8_t>>(
                bytes.begin() + static_cast<std::ptrdiff_t>(pos + 6),
                bytes.begin() + static_cast<std::ptrdiff_t>(pos + 6 + length));
        }
        pos += 6 + length;
    }
    return pos;
}

int32_t RouteData::readEventEntries(std::span<const uint8_t> bytes, int32_t offset,
                                    int32_t length) {
    if (scanEventEntries(bytes, offset, length, false) < 0) {
        return kMalformed;
    }
    scanEventEntries(bytes, offset, length, true);
    return kTaken;
}

int32_t RouteData::readMarks(std::span<const uint8_t> bytes, int32_t offset, int32_t length) {
    if (scanMarks(bytes, offset, length, false) < 0) {
        return kMalformed;
    }
    scanMarks(bytes, offset, length, true);
    return kTaken;
}

int32_t RouteData::readNameClips(std::span<const uint8_t> bytes, int32_t offset, int32_t count) {
    if (scanNameClips(bytes, offset, count, false) < 0) {
        return kMalformed;
    }
    scanNameClips(bytes, offset, count, true);
    return kTaken;
}

int32_t RouteData::readClipIndex(std::span<const uint8_t> bytes, int32_t offset) {
    const auto size = static_cast<int64_t>(bytes.size());
    if (!inside(offset, 4, size)) {
        return kMalformed;
    }
    const auto at = static_cast<size_t>(offset);
    const int32_t length = static_cast<int32_t>(u16At(bytes, at + 2));
    if (!inside(int64_t{offset} + 4, length, size)) {
        return kMalformed;
    }
    clipIndex_.resize(static_cast<size_t>(length / 2));
    int32_t largest = -1;
    std::vector<bool> referenced(clips_.size(), false);
    for (size_t i = 0; i < clipIndex_.size(); ++i) {
        clipIndex_[i] = static_cast<int16_t>(s16At(bytes, at + 4 + 2 * i));
        if (i % 2 == 1 && clipIndex_[i] >= 0) {
            const int32_t number = clipIndex_[i];
            largest = std::max(largest, number);
            if (static_cast<size_t>(number) < referenced.size()) {
                referenced[static_cast<size_t>(number)] = true;
            }
        }
    }
    for (size_t number = 0; number < clips_.size(); ++number) {
        if (!referenced[number]) {
            clips_[number].reset();
        }
    }
    if (static_cast<size_t>(largest + 1) > clips_.size()) {
        clips_.resize(static_cast<size_t>(largest + 1));
    }
    return 4 + length;
}

void RouteData::resetEventEntries(int32_t capacity) {
    // The wire counts event entries in 16 bits.
    eventCapacity_ = std::clamp(capacity, 0, 0xffff);
    events_ = std::make_unique<RouteEventRecord[]>(static_cast<size_t>(eventCapacity_));
    eventCount_ = 0;
}

void RouteData::resetMarks(int32_t capacity) {
    marks_.assign(static_cast<size_t>(std::clamp(capacity, 0, 0xffff)), RouteMark{});
    markCount_ = 0;
}

void RouteData::setTimeStamp(int32_t secondsOfDay) {
    // The device's time of day minus the route's, taken into 0..86399 (a day later while
    // negative; a stamp outside the day is reduced the same way instead of overflowing).
    const int64_t difference = int64_t{time_.GetLocalSecondsOfDay()} - secondsOfDay;
    timeOffset_ =
        static_cast<int32_t>(((difference % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay);
}

int32_t RouteData::lookupSegment(int32_t id, SegmentLayout& layout) const {
    if (!loaded_) {
        return kNoRoute;
    }
    int32_t offset = -1;
    int32_t buffer = kPrimary;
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
    layout.bytes = std::span<const uint8_t>(buffers_[static_cast<size_t>(buffer)])
                       .subspan(static_cast<size_t>(offset),
                                static_cast<size_t>(sizes_[static_cast<size_t>(buffer)] - offset));
    const std::span<const uint8_t> b = layout.bytes;
    const size_t fixed = layout.primary ? 11 : 9;
    if (b.size() < fixed) {
        return kNotAvailable;
    }
    layout.byte6 = u8At(b, 6);
    if (layout.primary) {
        layout.nameListIndex = s16At(b, 7);
        layout.rawCount = u16At(b, 9);
        layout.count = static_cast<int32_t>(layout.rawCount);
    } else {
        layout.rawCount = u16At(b, 7);
        layout.count = static_cast<int32_t>(layout.rawCount & 0x3fff);
    }
    layout.deltas = fixed;
    const size_t heights = (layout.byte6 & 1) ? (static_cast<size_t>(layout.count) + 2) / 2 : 0;
    layout.after = fixed + 2 * static_cast<size_t>(layout.count) + heights;
    if (layout.after > b.size()) {
        return kNotAvailable;
    }
    return kFound;
}

int32_t RouteData::fillShape(int32_t id, SegmentShape& shape) const {
    const int32_t absolute = absoluteId(id);
    SegmentLayout layout;
    const int32_t status = lookupSegment(absolute, layout);
    shape.reset();
    shape.id = absolute;
    if (status != kFound) {
        return status;
    }
    shape.graph = this;
    shape.isPrimary = layout.primary ? 1 : 0;
    shape.roadClass = static_cast<int32_t>((layout.byte6 >> 1) & 7);
    shape.roadType = static_cast<int32_t>(layout.byte6 >> 4);
    shape.nameListIndex = static_cast<int16_t>(layout.nameListIndex);
    const int32_t points = layout.count + 1;
    shape.ensurePointCapacity(points);
    shape.pointCount = points;
    const std::span<const uint8_t> b = layout.bytes;
    int32_t x = static_cast<int32_t>(u24At(b, 0));
    int32_t y = static_cast<int32_t>(u24At(b, 3));
    shape.xs[0] = x;
    shape.ys[0] = y;
    for (int32_t i = 1; i < points; ++i) {
        const size_t at = layout.deltas + 2 * static_cast<size_t>(i - 1);
        x += static_cast<int8_t>(b[at]);
        y += static_cast<int8_t>(b[at + 1]);
        shape.xs[static_cast<size_t>(i)] = x;
        shape.ys[static_cast<size_t>(i)] = y;
    }
    std::fill_n(shape.zs.begin(), points, 0);
    return kFound;
}

int32_t RouteData::fillShapeAndNames(int32_t id, SegmentShape& shape) const {
    const int32_t status = fillShape(id, shape);
    if (status == kFound) {
        fillNameElements(shape);
    }
    return status;
}

void RouteData::fillNameElements(SegmentShape& shape) const {
    const std::span<const uint8_t> list(buffers_[kNameList].data(),
                                        static_cast<size_t>(sizes_[kNameList]));
    const std::span<const uint8_t> names(buffers_[kNames].data(),
                                         static_cast<size_t>(sizes_[kNames]));
    const int32_t index = shape.nameListIndex;
    if (index >= 0 && static_cast<size_t>(index) < list.size()) {
        int32_t count = static_cast<int8_t>(list[static_cast<size_t>(index)]);
        // A list that runs past the name-list bytes gives no names at all.
        if (count < 0 ||
            static_cast<size_t>(index) + 1 + 2 * static_cast<size_t>(count) > list.size()) {
            count = 0;
        }
        shape.ensureElementCapacity(count);
        shape.elementCount = static_cast<int16_t>(count);
        for (int32_t k = 0; k < count; ++k) {
            std::unique_ptr<NameElement>& slot = shape.elements[static_cast<size_t>(k)];
            if (!slot) {
                slot = std::make_unique<NameElement>(&shape);
            }
            NameElement& element = *slot;
            element.reset();
            const int32_t position =
                s16At(list, static_cast<size_t>(index) + 1 + 2 * static_cast<size_t>(k));
            if (position < 0) {
                element.namePosition = position;
                continue;
            }
            // An element whose attribute or options run past the name bytes stays without a name.
            auto p = static_cast<size_t>(position);
            if (p >= names.size()) {
                continue;
            }
            const uint32_t attribute = names[p++];
            int32_t value = -1;
            int32_t small = -1;
            if (attribute & 1) {
                if (p >= names.size()) {
                    continue;
                }
                const uint32_t options = names[p++];
                if (options & 1) {
                    if (p + 2 > names.size()) {
                        continue;
                    }
                    value = s16At(names, p);
                    p += 2;
                }
                if (options & 2) {
                    if (p >= names.size()) {
                        continue;
                    }
                    small = static_cast<int8_t>(names[p++]);
                }
            }
            element.kind = static_cast<int32_t>(attribute >> 4);
            element.direction = static_cast<int32_t>((attribute >> 1) & 7);
            element.value = value;
            element.small = small;
            element.namePosition = static_cast<int32_t>(p);
        }
    }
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

int32_t RouteData::fillSegment(int32_t id, SegmentRecord& record) const {
    const int32_t absolute = absoluteId(id);
    SegmentLayout layout;
    const int32_t status = lookupSegment(absolute, layout);
    record.reset();
    record.resolvedId = absolute;
    record.travelId = id;
    if (status != kFound) {
        return status;
    }
    const std::span<const uint8_t> b = layout.bytes;
    size_t pos = layout.after;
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
        if (id < 0 && forward) {
            pos += 2;
        }
        if ((id >= 1 && forward) || (id < 0 && reverse)) {
            if (pos + 2 > b.size()) {
                return fail();
            }
            const int32_t successor = s16At(b, pos);
            record.successorCount = 1;
            record.successors[0] = successor;
            record.successorFlag1[0] = 1;
            record.successorFlag2[0] = 0;
            record.nextSegment = successor;
        }
        return kFound;
    }

    auto blockLength = [&](size_t at, size_t& length) {
        if (at + 2 > b.size()) {
            return false;
        }
        const size_t k = b[at] >> 3;
        length = 2 + 2 * k + (k + 3) / 4 + ((b[at + 1] & 4) ? 4 : 0);
        return at + length <= b.size();
    };
    size_t length = 0;
    if (id < 0) {
        if (!blockLength(pos, length)) {
            return fail();
        }
        pos += length;
    }
    if (!blockLength(pos, length)) {
        return fail();
    }
    const uint32_t byte0 = b[pos];
    const uint32_t byte1 = b[pos + 1];
    const int32_t listed = static_cast<int32_t>(byte0 >> 3);
    record.flagA = static_cast<uint8_t>(byte0 & 1);
    record.flagB = static_cast<uint8_t>((byte0 >> 2) & 1);
    record.flagC = static_cast<uint8_t>(byte1 & 1);
    record.flagD = static_cast<uint8_t>((byte1 >> 1) & 1);
    record.hasRemaining = static_cast<uint8_t>((byte1 >> 2) & 1);
    record.ensureSuccessorCapacity(listed + 1);
    const int32_t reversed = -id;  // |id| is a table index here, so no overflow
    bool listsItself = false;
    size_t at = pos + 2;
    for (int32_t k = 0; k < listed; ++k, at += 2) {
        const int32_t successor = s16At(b, at);
        record.successors[static_cast<size_t>(k)] = successor;
        listsItself = listsItself || successor == id || successor == reversed;
    }
    for (int32_t k = 0; k < listed; ++k) {
        const uint32_t pair = b[at + static_cast<size_t>(k) / 4] >> ((k % 4) * 2);
        record.successorFlag1[static_cast<size_t>(k)] = static_cast<uint8_t>(pair & 1);
        record.successorFlag2[static_cast<size_t>(k)] = static_cast<uint8_t>((pair >> 1) & 1);
    }
    at += (static_cast<size_t>(listed) + 3) / 4;
    record.successorCount = listed;
    if (!listsItself) {
        // Turning back onto the same segment is always possible unless the block says how.
        record.successors[static_cast<size_t>(listed)] = reversed;
        record.successorFlag1[static_cast<size_t>(listed)] = 1;
        record.successorFlag2[static_cast<size_t>(listed)] = static_cast<uint8_t>((byte0 >> 1) & 1);
        record.successorCount = listed + 1;
    }
    // The next segment is one of the listed successors; an index past them names none.
    const int32_t nextIndex = static_cast<int32_t>(byte1 >> 3);
    record.nextSegment = (nextIndex < kNoNextIndex && nextIndex < listed)
                             ? record.successors[static_cast<size_t>(nextIndex)]
                             : 0;
    if (record.hasRemaining) {
        record.remainingDistance = static_cast<int32_t>(u16At(b, at) << shift1_);
        record.remainingTime = static_cast<int32_t>(u16At(b, at + 2) << shift2_);
        record.continues = record.nextSegment != 0 ? 1 : 0;
    } else {
        record.continues = 0;
    }
    return kFound;
}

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
    return lookupSegment(absoluteId(id), layout) == kFound
               ? static_cast<int32_t>(u24At(layout.bytes, 0))
               : 0;
}

int32_t RouteData::startY(int32_t id) const {
    SegmentLayout layout;
    return lookupSegment(absoluteId(id), layout) == kFound
               ? static_cast<int32_t>(u24At(layout.bytes, 3))
               : 0;
}

int32_t RouteData::endX(int32_t id) const {
    SegmentLayout layout;
    if (lookupSegment(absoluteId(id), layout) != kFound) {
        return 0;
    }
    int32_t x = static_cast<int32_t>(u24At(layout.bytes, 0));
    for (int32_t i = 0; i < layout.count; ++i) {
        x += static_cast<int8_t>(layout.bytes[layout.deltas + 2 * static_cast<size_t>(i)]);
    }
    return x;
}

int32_t RouteData::endY(int32_t id) const {
    SegmentLayout layout;
    if (lookupSegment(absoluteId(id), layout) != kFound) {
        return 0;
    }
    int32_t y = static_cast<int32_t>(u24At(layout.bytes, 3));
    for (int32_t i = 0; i < layout.count; ++i) {
        y += static_cast<int8_t>(layout.bytes[layout.deltas + 2 * static_cast<size_t>(i) + 1]);
    }
    return y;
}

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

void RouteData::clear() {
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

int32_t RouteData::lastPrimaryId() const {
    for (int32_t i = primaryCount_ - 1; i >= 0; --i) {
        if (primaryOffsets_[static_cast<size_t>(i)] != -1) {
            return i;
        }
    }
    return -1;
}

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

void RouteData::copyFrom(RouteData& other) {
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
    other.clips_.clear();
    other.clips_.resize(clips_.size());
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
}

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

int32_t RouteData::eventEntryAt(int32_t index, RouteEventRecord* out) const {
    if (out == nullptr || index < 0 || index >= eventCount_ || index >= eventCapacity_) {
        return 0;
    }
    out->assign(events_[static_cast<size_t>(index)]);
    return 1;
}

int32_t RouteData::findMark(int32_t distance, bool atLeast) const {
    // The marks lie in decreasing distance.
    int32_t lo = 0;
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

void RouteData::marksBetween(int32_t from, int32_t to, std::vector<RouteMark>& out) const {
    out.clear();
    const int32_t first = findMark(from, false);
    const int32_t last = findMark(to, true);
    if (first < 0 || last < 0 || first > last) {
        return;
    }
    out.assign(marks_.begin() + first, marks_.begin() + last + 1);
}

}  // namespace kelvor
