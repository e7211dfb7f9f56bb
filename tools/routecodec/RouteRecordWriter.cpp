/*
 * Turns a Route into the big-endian bytes of one header and a series of data blocks. The
 * constructor runs encode, which checks and numbers the segments, gathers the payload in whole_ as
 * if one block could hold it, and fills headerFields_; writeHeader then serialises those fields.
 * dataBlocks comes later: it cuts whole_ into blocks with the record ends that encode kept, and
 * hands each one to writeDataBlock. The outcome of construction stays in status_, and dataBlocks
 * returns it instead of blocks when it is not kOk.
 */
#include "tools/routecodec/RouteRecordWriter.h"

#include "tools/routecodec/TileTreeBuilder.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>

namespace kelvor {

namespace {

constexpr int32_t kMaxId = 32767;             // ids travel as s16
// Real offsets have to stay below this value, or a sent record would read as absent. encode
// ensures that by refusing record buffers of this size or more.
constexpr uint32_t kAbsentOffset = 0xffffff;  // an id-table entry for a record that is not sent
constexpr size_t kMaxU16 = 0xffff;

// The put helpers write the high byte first and silently drop bits above their width, so range
// checks have to come before the call. put16 of 0x12345 writes 0x23 0x45; put24 and put32 rely on
// this when they pass the whole value on.
void put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void put24(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 16));
    put16(out, v);
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v >> 16);
    put16(out, v);
}
void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A distance or time as its wire u16: the value shifted right by the route's shift.
bool shiftedU16(int32_t value, int32_t shift, uint32_t& out) {
    // The shift drops low bits: 1003 with shift 2 travels as 250, which stands for 1000 again
    // after shifting back. A larger shift also widens the range, from 65535 at shift 0 to 131071
    // at shift 1. When the result is too large, out has already been written, so it counts only
    // after a true return.
    if (value < 0 || shift < 0 || shift > 15) {
        return false;
    }
    out = static_cast<uint32_t>(value) >> shift;
    return out <= kMaxU16;
}

// UTF-16 units of a UTF-8 text: what the decoder's character count hint sizes.
uint32_t utf16Units(const std::string& text) {
    // Continuation bytes (10xxxxxx) add nothing, and a lead byte of 0xF0 or above counts two,
    // because its character needs a surrogate pair. A text of one 2-byte, one 3-byte and one
    // 4-byte character is 9 bytes long and gives 1 + 1 + 2 = 4 units.
    uint32_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) {
            units += (c >= 0xF0) ? 2 : 1;
        }
    }
    return units;
}

}  // namespace

// The order and width of the writes below are the wire format, so a field can't be moved or
// widened on its own. The checks run before out is cleared, so a refused call leaves the caller's
// buffer as it was.
int32_t RouteRecordWriter::writeHeader(const HeaderFields& f, std::vector<uint8_t>& out) {
    if (f.shift1 > 15 || f.shift2 > 15 || f.flag31 > 1 || f.mode31 > 3 ||
        f.clipIndex.size() * 2 > kMaxU16) {
        return kBadValue;
    }
    out.clear();
    put32(out, static_cast<uint32_t>(f.total1));
    put32(out, static_cast<uint32_t>(f.total2));
    put32(out, static_cast<uint32_t>(f.total3));
    // Two 4-bit values share the byte, shift1 in the upper half: 3 and 2 give 0x32. A shift2 above
    // 15 would spill into shift1's half, which is why the check above refuses it.
    put8(out, (static_cast<uint32_t>(f.shift1) << 4) | f.shift2);
    put16(out, static_cast<uint16_t>(f.value13));
    put32(out, static_cast<uint32_t>(f.total4));
    // The end at index 1 goes out before the one at index 0, each as id then offset.
    put16(out, static_cast<uint16_t>(f.endIds[1]));
    put32(out, static_cast<uint32_t>(f.endOffsets[1]));
    put16(out, static_cast<uint16_t>(f.endIds[0]));
    put32(out, static_cast<uint32_t>(f.endOffsets[0]));
    // flag31 takes bit 0 and mode31 bits 1 and 2, so 1 and 2 give 5.
    put8(out, f.flag31 | (static_cast<uint32_t>(f.mode31) << 1));
    put32(out, static_cast<uint32_t>(f.primarySize));
    put16(out, f.primaryIdCount);
    put32(out, static_cast<uint32_t>(f.secondarySize));
    put16(out, static_cast<uint16_t>(f.firstSecondaryId));
    put16(out, f.secondaryIdCount);
    put16(out, f.nameListSize);
    put16(out, f.nameSize);
    put16(out, f.extraSize);
    put16(out, f.eventCapacity);
    put16(out, f.markCapacity);
    put32(out, static_cast<uint32_t>(f.timeStamp));
    // The area travels y before x.
    put32(out, static_cast<uint32_t>(f.minY));
    put32(out, static_cast<uint32_t>(f.minX));
    put32(out, static_cast<uint32_t>(f.maxY));
    put32(out, static_cast<uint32_t>(f.maxX));
    put8(out, f.treeDepth);
    put32(out, f.treeSize);
    put16(out, f.clipSlots);
    put32(out, 0);  // four bytes the client skips
    // The length counts bytes, not entries. Three position and number pairs are six values and
    // announce 12.
    put16(out, static_cast<uint32_t>(f.clipIndex.size() * 2));
    for (int16_t v : f.clipIndex) {
        put16(out, static_cast<uint16_t>(v));
    }
    return kOk;
}

// Every size and offset is checked before out is cleared, so a failed call leaves the buffer
// untouched. The layout is a fixed part with all lengths and counts, then the patch descriptors,
// the patch bytes, the two offset tables, the slices and finally the clips.
int32_t RouteRecordWriter::writeDataBlock(const BlockFields& f, std::vector<uint8_t>& out) {
    const std::vector<uint8_t>* slices[] = {&f.primaryBytes, &f.secondaryBytes, &f.nameListBytes,
                                            &f.nameBytes,    &f.extraBytes,     &f.eventBytes,
                                            &f.markBytes};
    for (const std::vector<uint8_t>* slice : slices) {
        if (slice->size() > kMaxU16) {
            return kTooLarge;
        }
    }
    // The patch count travels in one byte and the clip count in two, and the tables can't have
    // more entries than there are positive s16 ids.
    if (f.patches.size() > 255 || f.clips.size() > kMaxU16 ||
        f.primaryOffsets.size() > static_cast<size_t>(kMaxId) ||
        f.secondaryOffsets.size() > static_cast<size_t>(kMaxId)) {
        return kTooLarge;
    }
    for (const TreePatch& patch : f.patches) {
        if (patch.bytes.size() > 255) {
            return kTooLarge;
        }
    }
    for (const std::vector<uint32_t>* table : {&f.primaryOffsets, &f.secondaryOffsets}) {
        for (uint32_t v : *table) {
            // The absent marker itself has to pass, since it stands for an id without a record.
            // Anything larger would lose its top byte in put24.
            if (v > kAbsentOffset) {
                return kBadValue;
            }
        }
    }
    out.clear();
    put16(out, static_cast<uint16_t>(f.firstPrimaryId));
    put16(out, static_cast<uint32_t>(f.primaryOffsets.size()));
    put16(out, static_cast<uint16_t>(f.firstSecondaryId));
    put16(out, static_cast<uint32_t>(f.secondaryOffsets.size()));
    // A slice is described by its start in the complete buffer and its length, so a block can
    // carry a piece from the middle of the records. Events and marks have no start to send; zeros
    // hold those places.
    put32(out, static_cast<uint32_t>(f.primaryOffset));
    put16(out, static_cast<uint32_t>(f.primaryBytes.size()));
    put32(out, f.secondaryOffset);
    put16(out, static_cast<uint32_t>(f.secondaryBytes.size()));
    put16(out, f.nameOffset);
    put16(out, static_cast<uint32_t>(f.nameBytes.size()));
    put16(out, f.nameListOffset);
    put16(out, static_cast<uint32_t>(f.nameListBytes.size()));
    put16(out, f.extraOffset);
    put16(out, static_cast<uint32_t>(f.extraBytes.size()));
    put16(out, 0);  // not read
    put16(out, static_cast<uint32_t>(f.eventBytes.size()));
    put16(out, 0);  // not read
    put16(out, static_cast<uint32_t>(f.markBytes.size()));
    put16(out, static_cast<uint32_t>(f.clips.size()));
    put8(out, static_cast<uint32_t>(f.patches.size()));
    // All descriptors come before the first patch byte. A reader finds a patch's bytes by adding
    // up the lengths of the patches before it.
    for (const TreePatch& patch : f.patches) {
        put16(out, patch.page);
        put8(out, patch.offsetInPage);
        put8(out, static_cast<uint32_t>(patch.bytes.size()));
    }
    for (const TreePatch& patch : f.patches) {
        append(out, patch.bytes);
    }
    for (uint32_t v : f.primaryOffsets) {
        put24(out, v);
    }
    for (uint32_t v : f.secondaryOffsets) {
        put24(out, v);
    }
    // Name-list bytes travel before name bytes, although their header fields come after.
    append(out, f.primaryBytes);
    append(out, f.secondaryBytes);
    append(out, f.nameListBytes);
    append(out, f.nameBytes);
    append(out, f.extraBytes);
    append(out, f.eventBytes);
    append(out, f.markBytes);
    // A clip carries its own 32-bit length, so it is not bound by the 65535-byte limit that
    // applies to the slices.
    for (const ClipFields& clip : f.clips) {
        put16(out, clip.number);
        put32(out, static_cast<uint32_t>(clip.bytes.size()));
        append(out, clip.bytes);
    }
    return kOk;
}

// Appends one event to bytes that may already hold others, so out is not cleared. Both checks come
// before the first write, and a refused event leaves no partial record behind.
int32_t RouteRecordWriter::appendEvent(const Event& e, int32_t shift1, std::vector<uint8_t>& out) {
    uint32_t index1 = 0;
    uint32_t index2 = 0;
    if (!shiftedU16(e.index1, shift1, index1) || !shiftedU16(e.index2, shift1, index2)) {
        return kBadValue;
    }
    if (e.text.size() > kMaxU16) {
        return kTooLarge;
    }
    put16(out, e.index3);
    put16(out, static_cast<uint16_t>(e.word1));
    put16(out, static_cast<uint16_t>(e.word2));
    put16(out, index1);
    put16(out, index2);
    put8(out, e.index4);
    // Well-formed UTF-8 has no more UTF-16 units than bytes, so the cap matters only for malformed
    // text: 40000 bytes of 0xF0 would count as 80000 units and wrap in put16.
    put16(out, std::min<uint32_t>(utf16Units(e.text), kMaxU16));
    put16(out, static_cast<uint32_t>(e.text.size()));
    out.insert(out.end(), e.text.begin(), e.text.end());
    for (int16_t v : e.values) {
        put16(out, static_cast<uint16_t>(v));
    }
    return kOk;
}

// Appends a fixed nine-byte record. The distance uses the same shift1 as the event indexes, and a
// distance that doesn't fit is refused before anything is written.
int32_t RouteRecordWriter::appendMark(const Mark& m, int32_t shift1, std::vector<uint8_t>& out) {
    uint32_t distance = 0;
    if (!shiftedU16(m.distance, shift1, distance)) {
        return kBadValue;
    }
    put16(out, m.code);
    put16(out, static_cast<uint16_t>(m.value));
    put16(out, distance);
    put16(out, m.extra);
    put8(out, m.kind);
    return kOk;
}

// Errors are kept in status_ rather than thrown. encode has to succeed first, because writeHeader
// reads the fields that it fills in at its very end.
RouteRecordWriter::RouteRecordWriter(const Route& route) {
    status_ = encode(route);
    if (status_ == kOk) {
        status_ = writeHeader(headerFields_, header_);
    }
    // whole_ may still hold a partly built payload here; dataBlocks tests status_ before it
    // touches that.
    if (status_ != kOk) {
        header_.clear();
        pointTable_.clear();
    }
}

namespace {

// Encodes one successor block of a primary segment.
int32_t encodeDirection(const RouteRecordWriter::Direction& d, int32_t shift1, int32_t shift2,
                        std::vector<uint8_t>& out) {
    // The successor count and the next index each get five bits. With at most 31 successors the
    // highest real index is 30, which leaves 31 free to mean that there is no next one.
    const size_t k = d.successors.size();
    if (k > 31 || d.nextIndex < -1 || d.nextIndex >= static_cast<int32_t>(k)) {
        return RouteRecordWriter::kBadSuccessors;
    }
    const uint32_t next = d.nextIndex < 0 ? 31u : static_cast<uint32_t>(d.nextIndex);
    // The count sits above three flag bits: two successors with just flagA set give (2 << 3) | 1 =
    // 17.
    put8(out, (static_cast<uint32_t>(k) << 3) | (d.flagA ? 1u : 0u) | (d.turnBackFlag2 ? 2u : 0u) |
                  (d.flagB ? 4u : 0u));
    put8(out, (next << 3) | (d.flagC ? 1u : 0u) | (d.flagD ? 2u : 0u) | (d.hasRemaining ? 4u : 0u));
    for (const RouteRecordWriter::Successor& s : d.successors) {
        if (s.id < -kMaxId || s.id > kMaxId) {
            return RouteRecordWriter::kBadId;
        }
        put16(out, static_cast<uint16_t>(s.id));
    }
    // Each successor has two flag bits, packed four to a byte from the low end. Five successors
    // need (5 + 3) / 4 = 2 bytes, and the fifth lands in bits 0 and 1 of the second byte. Without
    // successors no flag byte is written.
    std::vector<uint8_t> flags((k + 3) / 4, 0);
    for (size_t i = 0; i < k; ++i) {
        const uint32_t pair = (d.successors[i].flag1 ? 1u : 0u) | (d.successors[i].flag2 ? 2u : 0u);
        flags[i / 4] = static_cast<uint8_t>(flags[i / 4] | (pair << ((i % 4) * 2)));
    }
    append(out, flags);
    // Distance and time are present only when the flag in the second byte says so, and each has
    // its own shift. A value out of range fails after part of the block has been appended; encode
    // then gives up on the whole route.
    if (d.hasRemaining) {
        uint32_t distance = 0;
        uint32_t time = 0;
        if (!shiftedU16(d.remainingDistance, shift1, distance) ||
            !shiftedU16(d.remainingTime, shift2, time)) {
            return RouteRecordWriter::kBadValue;
        }
        put16(out, distance);
        put16(out, time);
    }
    return RouteRecordWriter::kOk;
}

// Keeps each distinct byte string once in a buffer and answers its position. The keys are
// strings rather than byte vectors: g++ 12 at -O2/-O3 warns of an impossible memcmp bound
// (stringop-overread) when it inlines the comparison of two vectors of bytes.
class Pool {
public:
    // Holds a reference, so the buffer has to outlive the pool. Positions are byte offsets into
    // that buffer and stay valid because the pool only appends.
    explicit Pool(std::vector<uint8_t>& buffer) : buffer_(buffer) {}
    int32_t place(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& tag = {}) {
        // The tag takes part in the comparison but is never written to the buffer. Equal bytes
        // under different tags are therefore stored twice, at two positions.
        auto key = std::make_pair(std::string(bytes.begin(), bytes.end()),
                                  std::string(tag.begin(), tag.end()));
        auto it = seen_.find(key);
        if (it != seen_.end()) {
            return it->second;
        }
        const int32_t position = static_cast<int32_t>(buffer_.size());
        append(buffer_, bytes);
        seen_.emplace(std::move(key), position);
        return position;
    }

private:
    std::vector<uint8_t>& buffer_;
    std::map<std::pair<std::string, std::string>, int32_t> seen_;
};

}  // namespace

int32_t RouteRecordWriter::encode(const Route& route) {
    // This has to be checked on the 32-bit values. They are narrowed to uint8_t further down,
    // where a shift of 256 would become 0 and pass the check in writeHeader.
    if (route.shift1 < 0 || route.shift1 > 15 || route.shift2 < 0 || route.shift2 > 15 ||
        route.flag31 < 0 || route.flag31 > 1 || route.mode31 < 0 || route.mode31 > 3) {
        return kBadValue;
    }
    // A firstSecondaryId of 0 means that all segments are primary and that the boundary is
    // derived. Ids 1, 2 and 5 then give maxPrimary 5 and a first secondary id of 6. With an
    // explicit boundary, ids from it upwards are secondary.
    int32_t maxPrimary = 0;
    for (const Segment& s : route.segments) {
        if (s.id < 1 || s.id > kMaxId) {
            return kBadId;
        }
        if (route.firstSecondaryId == 0 || s.id < route.firstSecondaryId) {
            maxPrimary = std::max(maxPrimary, s.id);
        }
    }
    const int32_t firstSecondary =
        route.firstSecondaryId != 0 ? route.firstSecondaryId : maxPrimary + 1;
    // With a derived boundary, a primary id of 32767 ends here, since the next id would no longer
    // fit an s16.
    if (firstSecondary < 1 || firstSecondary > kMaxId || maxPrimary >= firstSecondary) {
        return kBadId;
    }
    // The count spans the id range, gaps included: ids 10 and 12 with a boundary of 10 give 3, and
    // id 11 becomes an absent entry.
    int32_t secondaryCount = 0;
    for (const Segment& s : route.segments) {
        if (s.id >= firstSecondary) {
            secondaryCount = std::max(secondaryCount, s.id - firstSecondary + 1);
        }
    }
    // Primary segments are indexed by their id, so slot 0 stays unused; secondary ones start at
    // slot 0. The loops below and in dataBlocks depend on this difference. The pointers refer to
    // the route's own segments.
    std::vector<const Segment*> primary(static_cast<size_t>(maxPrimary) + 1, nullptr);
    std::vector<const Segment*> secondary(static_cast<size_t>(secondaryCount), nullptr);
    for (const Segment& s : route.segments) {
        const Segment** slot = s.id < firstSecondary
                                   ? &primary[static_cast<size_t>(s.id)]
                                   : &secondary[static_cast<size_t>(s.id - firstSecondary)];
        // A filled slot means that two segments share an id.
        if (*slot != nullptr) {
            return kBadId;
        }
        *slot = &s;
    }

    BlockFields& w = whole_;
    Pool names(w.nameBytes);
    Pool lists(w.nameListBytes);
    Pool images(w.extraBytes);
    std::map<int32_t, uint16_t> clipOfName;  // name position -> clip number
    std::vector<int16_t> clipIndex;
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool anyPoint = false;
    // The route's area: the box over every segment and tile point.
    auto widenArea = [&](const Point& p) {
        // The first point sets the box. Starting from the initial zeros would stretch every area
        // to the origin.
        if (!anyPoint) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            anyPoint = true;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    };

    auto encodeNames = [&](const std::vector<Name>& list, int16_t& listIndex) -> int32_t {
        // An empty list takes no bytes and is marked by index -1. Otherwise the list becomes a
        // count byte and one s16 name position per entry, and equal lists share one copy through
        // the pool.
        if (list.empty()) {
            listIndex = -1;
            return kOk;
        }
        if (list.size() > 127) {
            return kTooLarge;
        }
        std::vector<uint8_t> entry;
        put8(entry, static_cast<uint32_t>(list.size()));
        for (const Name& n : list) {
            if (!n.hasName) {
                // An entry without a name keeps its place in the list as -1.
                put16(entry, 0xffff);
                continue;
            }
            if (n.kind < 0 || n.kind > 15 || n.direction < 0 || n.direction > 7 ||
                n.text.size() > kMaxU16) {
                return kBadValue;
            }
            int32_t value = n.value;
            bool hasValue = n.hasValue;
            // The image is stored with its length in front, and its position replaces whatever
            // value the name had. That position has to fit an s16, like the value it stands in
            // for.
            if (!n.signImage.empty()) {
                if (n.signImage.size() > kMaxU16) {
                    return kTooLarge;
                }
                std::vector<uint8_t> image;
                put16(image, static_cast<uint32_t>(n.signImage.size()));
                append(image, n.signImage);
                value = images.place(image);
                hasValue = true;
                if (value > kMaxId) {
                    return kTooLarge;
                }
            }
            std::vector<uint8_t> bytes;
            const bool more = hasValue || n.hasSmall;
            // kind fills the upper four bits, direction the next three, and bit 0 announces a
            // second flag byte. Kind 2 and direction 3 with a value give 0x27.
            put8(bytes, (static_cast<uint32_t>(n.kind) << 4) |
                            (static_cast<uint32_t>(n.direction) << 1) | (more ? 1u : 0u));
            if (more) {
                put8(bytes, (hasValue ? 1u : 0u) | (n.hasSmall ? 2u : 0u));
                if (hasValue) {
                    put16(bytes, static_cast<uint16_t>(value));
                }
                if (n.hasSmall) {
                    put8(bytes, static_cast<uint8_t>(n.small));
                }
            }
            // The text's length field starts here within the record: at 1 for a bare name, 3 with
            // the small value, 4 with a value, 5 with both. Clips are indexed by this place, not
            // by the start of the record.
            const int32_t textOffset = static_cast<int32_t>(bytes.size());
            put16(bytes, static_cast<uint32_t>(n.text.size()));
            bytes.insert(bytes.end(), n.text.begin(), n.text.end());
            // The clip is part of what makes a name distinct: two names with one text but
            // different clips get two positions.
            const int32_t position = names.place(bytes, n.clip);
            if (position > kMaxId) {
                return kTooLarge;
            }
            put16(entry, static_cast<uint32_t>(position));
            const int32_t namePosition = position + textOffset;
            // A repeated name with the same clip gets the same position from the pool, so its clip
            // is added once. The clip number equals its index in whole_.clips, and clipIndex grows
            // by a position and number pair.
            if (!n.clip.empty() && clipOfName.find(namePosition) == clipOfName.end()) {
                if (namePosition > kMaxId || whole_.clips.size() >= static_cast<size_t>(kMaxId)) {
                    return kTooLarge;
                }
                const uint16_t number = static_cast<uint16_t>(whole_.clips.size());
                clipOfName.emplace(namePosition, number);
                clipIndex.push_back(static_cast<int16_t>(namePosition));
                clipIndex.push_back(static_cast<int16_t>(number));
                whole_.clips.push_back({number, n.clip});
            }
        }
        const int32_t position = lists.place(entry);
        if (position > kMaxId) {
            return kTooLarge;
        }
        listIndex = static_cast<int16_t>(position);
        return kOk;
    };

    auto encodeSegment = [&](const Segment& s, bool isPrimary,
                             std::vector<uint8_t>& out) -> int32_t {
        // The count written below leaves out the first point and has 14 bits, so 0x4000 points is
        // the maximum. The two bits above it carry flags in secondary records.
        if (s.points.empty() || s.points.size() > 0x3fff + 1) {
            return kBadPoints;
        }
        if (s.roadClass < 0 || s.roadClass > 7 || s.roadType < 0 || s.roadType > 15 ||
            (!s.heights.empty() && s.heights.size() != s.points.size())) {
            return kBadValue;
        }
        const Point& first = s.points.front();
        if (first.x < 0 || first.x > 0xffffff || first.y < 0 || first.y > 0xffffff) {
            return kBadPoints;
        }
        // Only the starting point travels in full, as two unsigned 24-bit values; the others are
        // steps from the point before.
        put24(out, static_cast<uint32_t>(first.x));
        put24(out, static_cast<uint32_t>(first.y));
        put8(out, (s.heights.empty() ? 0u : 1u) | (static_cast<uint32_t>(s.roadClass) << 1) |
                      (static_cast<uint32_t>(s.roadType) << 4));
        uint32_t count = static_cast<uint32_t>(s.points.size() - 1);
        if (isPrimary) {
            int16_t listIndex = -1;
            if (int32_t st = encodeNames(s.names, listIndex); st != kOk) {
                return st;
            }
            put16(out, static_cast<uint16_t>(listIndex));
        } else {
            // Secondary records have no room for names or successor lists. Each direction can have
            // one successor, and a flag in the count word tells whether its id follows.
            if (!s.names.empty() || s.forward.successors.size() > 1 ||
                s.reverse.successors.size() > 1) {
                return kBadSuccessors;
            }
            count |= (s.forward.successors.empty() ? 0u : 0x8000u) |
                     (s.reverse.successors.empty() ? 0u : 0x4000u);
        }
        put16(out, count);
        for (size_t i = 0; i < s.points.size(); ++i) {
            const Point& p = s.points[i];
            widenArea(p);
            if (i == 0) {
                continue;
            }
            // A step has to fit a signed byte on both axes, so longer stretches need points in
            // between. From x 1000 to 990 the byte is 0xF6. The subtraction is done in 64 bits
            // because two distant 32-bit coordinates could overflow.
            const int64_t dx = static_cast<int64_t>(p.x) - s.points[i - 1].x;
            const int64_t dy = static_cast<int64_t>(p.y) - s.points[i - 1].y;
            if (dx < -128 || dx > 127 || dy < -128 || dy > 127) {
                return kBadPoints;
            }
            put8(out, static_cast<uint8_t>(dx));
            put8(out, static_cast<uint8_t>(dy));
        }
        if (!s.heights.empty()) {
            // Two heights share a byte, the earlier one in the low half: 3, 7 and 2 become 0x73
            // 0x02.
            std::vector<uint8_t> nibbles((s.points.size() + 1) / 2, 0);
            for (size_t i = 0; i < s.heights.size(); ++i) {
                if (s.heights[i] > 15) {
                    return kBadValue;
                }
                nibbles[i / 2] =
                    static_cast<uint8_t>(nibbles[i / 2] | (s.heights[i] << ((i % 2) * 4)));
            }
            append(out, nibbles);
        }
        if (isPrimary) {
            if (int32_t st = encodeDirection(s.forward, route.shift1, route.shift2, out);
                st != kOk) {
                return st;
            }
            return encodeDirection(s.reverse, route.shift1, route.shift2, out);
        }
        // The ids go forward first, in the order of the two flags in the count word. An absent
        // direction takes no bytes.
        for (const Direction* d : {&s.forward, &s.reverse}) {
            if (!d->successors.empty()) {
                const int32_t id = d->successors.front().id;
                if (id < -kMaxId || id > kMaxId) {
                    return kBadId;
                }
                put16(out, static_cast<uint16_t>(id));
            }
        }
        return kOk;
    };

    // Encodes the segments of one table from index first on: an absent one gets the absent
    // offset; every index records where its record ends in bytes.
    auto encodeTable = [&](const std::vector<const Segment*>& table, size_t first, bool isPrimary,
                           std::vector<uint32_t>& offsets, std::vector<uint8_t>& bytes,
                           std::vector<int32_t>& recordEnds) -> int32_t {
        // For the primary table first is 1, so entry 0 keeps its end of 0 and gets no offset.
        // recordEnds is therefore one entry longer than offsets there, which dataBlocks allows for
        // with endBase.
        recordEnds.assign(table.size(), 0);
        for (size_t i = first; i < table.size(); ++i) {
            if (table[i] == nullptr) {
                offsets.push_back(kAbsentOffset);
            } else {
                offsets.push_back(static_cast<uint32_t>(bytes.size()));
                if (int32_t st = encodeSegment(*table[i], isPrimary, bytes); st != kOk) {
                    return st;
                }
            }
            // An absent id repeats the previous end. A 20-byte record, a gap and a 30-byte record
            // give offsets 0, absent, 20 and ends 20, 20, 50.
            recordEnds[i] = static_cast<int32_t>(bytes.size());
        }
        return kOk;
    };
    if (int32_t st =
            encodeTable(primary, 1, true, w.primaryOffsets, w.primaryBytes, primaryRecordEnds_);
        st != kOk) {
        return st;
    }
    if (int32_t st = encodeTable(secondary, 0, false, w.secondaryOffsets, w.secondaryBytes,
                                 secondaryRecordEnds_);
        st != kOk) {
        return st;
    }
    // The pooled buffers are limited to 65535 bytes because their sizes travel as u16 in the
    // header.
    if (w.primaryBytes.size() >= kAbsentOffset || w.secondaryBytes.size() >= kAbsentOffset ||
        w.nameBytes.size() > kMaxU16 || w.nameListBytes.size() > kMaxU16 ||
        w.extraBytes.size() > kMaxU16) {
        return kTooLarge;
    }
    // The client takes no tables from a header without primary or name bytes, so a route without
    // names still announces one name byte.
    if (w.nameBytes.empty()) {
        w.nameBytes.push_back(0);
    }
    for (const Event& e : route.events) {
        if (int32_t st = appendEvent(e, route.shift1, w.eventBytes); st != kOk) {
            return st;
        }
    }
    for (const Mark& m : route.marks) {
        if (int32_t st = appendMark(m, route.shift1, w.markBytes); st != kOk) {
            return st;
        }
    }
    // A negative capacity means exactly as many as the route has.
    const int32_t eventCapacity =
        route.eventCapacity < 0 ? static_cast<int32_t>(route.events.size()) : route.eventCapacity;
    const int32_t markCapacity =
        route.markCapacity < 0 ? static_cast<int32_t>(route.marks.size()) : route.markCapacity;
    std::vector<uint8_t> treeBytes = route.treeBytes;
    uint8_t treeDepth = route.treeDepth;
    // With tile levels set, a tree built here replaces the route's own tree bytes and depth.
    // Otherwise those pass through unchanged.
    if (route.tileLevels > 0) {
        std::vector<TileTreeBuilder::Item> items;
        // points[0] exists for every segment, because encodeSegment has refused empty ones by now.
        // This step therefore has to stay after the tables are encoded.
        for (const Segment& s : route.segments) {
            TileTreeBuilder::Item item{s.id,          s.id >= firstSecondary, s.points[0].x,
                                       s.points[0].y, s.points[0].x,          s.points[0].y};
            for (const Point& p : s.points) {
                item.minX = std::min(item.minX, p.x);
                item.minY = std::min(item.minY, p.y);
                item.maxX = std::max(item.maxX, p.x);
                item.maxY = std::max(item.maxY, p.y);
            }
            items.push_back(item);
        }
        std::vector<TileTreeBuilder::Point> points;
        for (const Point& p : route.tilePoints) {
            widenArea(p);
            points.push_back({p.x, p.y});
        }
        // The tree's root box is a square over the area: on a long narrow route, a box as
        // tight as the route would split into thin strips, and a small search box would meet
        // more tiles than a reader collects. The box travels as the route's bounds.
        const int64_t side = std::max(int64_t{maxX} - minX, int64_t{maxY} - minY);
        // The minimum corner stays and the maximum moves out: an area of 1000 by 50 becomes 1000
        // by 1000. The sum is tested in 64 bits before it is narrowed to the header's 32-bit
        // bounds.
        if (int64_t{minX} + side > std::numeric_limits<int32_t>::max() ||
            int64_t{minY} + side > std::numeric_limits<int32_t>::max()) {
            return kBadValue;
        }
        maxX = static_cast<int32_t>(minX + side);
        maxY = static_cast<int32_t>(minY + side);
        TileTreeBuilder::Result tiles;
        if (int32_t st = TileTreeBuilder::build({minX, minY, maxX, maxY}, items, points,
                                                route.tileLevels, route.idsPerTile, tiles);
            st != kOk) {
            return st;
        }
        treeBytes = std::move(tiles.tree);
        treeDepth = tiles.depth;
        pointTable_ = std::move(tiles.pointTable);
    }
    if (eventCapacity > static_cast<int32_t>(kMaxU16) ||
        markCapacity > static_cast<int32_t>(kMaxU16) || treeBytes.size() > 0xffffff) {
        return kTooLarge;
    }
    // A patch length is one byte, so the tree is cut every 255 bytes, while the target is given as
    // a 256-byte page and an offset. The third patch starts at 510, which is page 1, offset 254.
    // The 0xffffff limit above keeps the page within 16 bits.
    for (size_t pos = 0; pos < treeBytes.size(); pos += 255) {
        TreePatch patch;
        patch.page = static_cast<uint16_t>(pos >> 8);
        patch.offsetInPage = static_cast<uint8_t>(pos & 0xff);
        const size_t end = std::min(treeBytes.size(), pos + 255);
        patch.bytes.assign(treeBytes.begin() + static_cast<std::ptrdiff_t>(pos),
                           treeBytes.begin() + static_cast<std::ptrdiff_t>(end));
        w.patches.push_back(std::move(patch));
    }

    HeaderFields& h = headerFields_;
    h.total1 = route.total1;
    h.total2 = route.total2;
    h.total3 = route.total3;
    h.total4 = route.total4;
    h.value13 = route.value13;
    h.shift1 = static_cast<uint8_t>(route.shift1);
    h.shift2 = static_cast<uint8_t>(route.shift2);
    h.endIds[0] = route.endIds[0];
    h.endIds[1] = route.endIds[1];
    h.endOffsets[0] = route.endOffsets[0];
    h.endOffsets[1] = route.endOffsets[1];
    h.flag31 = static_cast<uint8_t>(route.flag31);
    h.mode31 = static_cast<uint8_t>(route.mode31);
    h.primarySize = static_cast<int32_t>(w.primaryBytes.size());
    h.primaryIdCount = static_cast<uint16_t>(maxPrimary);
    h.secondarySize = static_cast<int32_t>(w.secondaryBytes.size());
    h.firstSecondaryId = static_cast<int16_t>(firstSecondary);
    h.secondaryIdCount = static_cast<uint16_t>(secondaryCount);
    h.nameListSize = static_cast<uint16_t>(w.nameListBytes.size());
    h.nameSize = static_cast<uint16_t>(w.nameBytes.size());
    h.extraSize = static_cast<uint16_t>(w.extraBytes.size());
    h.eventCapacity = static_cast<uint16_t>(eventCapacity);
    h.markCapacity = static_cast<uint16_t>(markCapacity);
    h.timeStamp = route.timeStamp;
    h.minX = minX;
    h.minY = minY;
    h.maxX = maxX;
    h.maxY = maxY;
    h.treeDepth = treeDepth;
    h.treeSize = static_cast<uint32_t>(treeBytes.size());
    h.clipSlots = static_cast<uint16_t>(w.clips.size());
    h.clipIndex = clipIndex;
    w.firstPrimaryId = 1;
    // Without secondary segments the block says -1, while the header still carries the computed
    // boundary.
    w.firstSecondaryId = secondaryCount > 0 ? static_cast<int16_t>(firstSecondary) : int16_t{-1};
    return kOk;
}

int32_t RouteRecordWriter::dataBlocks(int32_t segmentsPerBlock,
                                      std::vector<std::vector<uint8_t>>& out) const {
    out.clear();
    // A failed construction yields its own code and an empty list of blocks.
    if (status_ != kOk) {
        return status_;
    }
    if (segmentsPerBlock < 1) {
        return kBadValue;
    }
    const BlockFields& w = whole_;
    std::vector<BlockFields> blocks;
    // The first block carries the tree, the names, the events, the marks and the clips.
    BlockFields first;
    first.patches = w.patches;
    first.nameListBytes = w.nameListBytes;
    first.nameBytes = w.nameBytes;
    first.extraBytes = w.extraBytes;
    first.eventBytes = w.eventBytes;
    first.markBytes = w.markBytes;
    first.clips = w.clips;
    if (first.patches.size() > 255) {
        // More tree than one block's patch count carries: the rest goes in blocks of its own.
        for (size_t i = 255; i < w.patches.size(); i += 255) {
            BlockFields patchBlock;
            const size_t end = std::min(w.patches.size(), i + 255);
            patchBlock.patches.assign(w.patches.begin() + static_cast<std::ptrdiff_t>(i),
                                      w.patches.begin() + static_cast<std::ptrdiff_t>(end));
            blocks.push_back(std::move(patchBlock));
        }
        first.patches.resize(255);
    }
    // The first block is put at the front after the patch blocks are made, so the names and clips
    // lead and the records come last.
    blocks.insert(blocks.begin(), std::move(first));

    // Records go in runs of consecutive ids whose bytes fit one block's u16 length.
    auto addRuns = [&](const std::vector<uint32_t>& offsets, const std::vector<int32_t>& ends,
                       size_t endBase, const std::vector<uint8_t>& bytes, bool isPrimary) {
        size_t i = 0;
        while (i < offsets.size()) {
            // A run starts where the record before it ended. The offset table can't tell, because
            // its entry may be the absent marker.
            const int32_t start = i == 0 ? 0 : ends[endBase + i - 1];
            // The run grows until it has segmentsPerBlock ids or its bytes would pass 65535.
            // Absent ids count towards the former but add no bytes. With ends 20, 20, 50 and two
            // ids per block, the runs are bytes 0 to 20 and 20 to 50.
            size_t j = i;
            while (j < offsets.size() && j - i < static_cast<size_t>(segmentsPerBlock) &&
                   static_cast<size_t>(ends[endBase + j] - start) <= kMaxU16) {
                ++j;
            }
            if (j == i) {
                j = i + 1;  // one record longer than a block: the block write reports it
            }
            BlockFields* block = &blocks.back();
            // The first run joins the leading block if no patch blocks follow it. Every later run
            // opens a new block, so a block never holds two runs.
            const bool reuse = blocks.size() == 1 && block->primaryOffsets.empty() &&
                               block->secondaryOffsets.empty();
            if (!reuse) {
                blocks.emplace_back();
                // The pointer is taken again because emplace_back may move the blocks to new
                // storage.
                block = &blocks.back();
            }
            const int32_t end = ends[endBase + j - 1];
            std::vector<uint8_t> slice(bytes.begin() + start, bytes.begin() + end);
            // The offsets are copied as they are, counted from the start of all records rather
            // than of this slice. The block's own start offset links the two.
            std::vector<uint32_t> table(offsets.begin() + static_cast<std::ptrdiff_t>(i),
                                        offsets.begin() + static_cast<std::ptrdiff_t>(j));
            if (isPrimary) {
                block->firstPrimaryId = static_cast<int16_t>(i + 1);
                block->primaryOffset = start;
                block->primaryOffsets = std::move(table);
                block->primaryBytes = std::move(slice);
            } else {
                block->firstSecondaryId =
                    static_cast<int16_t>(headerFields_.firstSecondaryId + static_cast<int32_t>(i));
                block->secondaryOffset = static_cast<uint32_t>(start);
                block->secondaryOffsets = std::move(table);
                block->secondaryBytes = std::move(slice);
            }
            i = j;
        }
    };
    addRuns(w.primaryOffsets, primaryRecordEnds_, 1, w.primaryBytes, true);
    addRuns(w.secondaryOffsets, secondaryRecordEnds_, 0, w.secondaryBytes, false);

    // A single block that can't be written discards those already produced, so the caller gets the
    // complete series or none.
    for (const BlockFields& block : blocks) {
        std::vector<uint8_t> bytes;
        if (int32_t st = writeDataBlock(block, bytes); st != kOk) {
            out.clear();
            return st;
        }
        out.push_back(std::move(bytes));
    }
    return kOk;
}

}  // namespace kelvor
