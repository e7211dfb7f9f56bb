/*
 * Parses the fetch and change request bodies into lists of states, deletions, additions and
 * updates. readChange takes its three counts before any content, then passes the entries through
 * readEntries to readEntry, which parses each place only to check it and find its end, and keeps
 * the raw bytes. Results are appended and nothing is cleared: a second read into the same object
 * adds to the first, and a failed one leaves what was read so far.
 */
#include "net/codec/StoredDataQuery.h"

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "foundation/RichLocation.h"
#include "foundation/RichLocationContext.h"
#include "foundation/StoredLocation.h"

#include <memory>

namespace kelvor {

namespace {

constexpr int32_t kFetchTailBytes = 7;

// The low word goes through uint32_t so that its sign does not spread over the high word: high 1
// and low -1 give 0x1FFFFFFFF, where a sign-extended low word would give -1.
int64_t joinId(int32_t high, int32_t low) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                static_cast<uint32_t>(low));
}

// id stays untouched unless both words were read.
int32_t readId(ByteStream& stream, int64_t& id) {
    int32_t high = 0;
    int32_t low = 0;
    int32_t status = stream.readInt(high);
    if (status == ByteStream::kOk) status = stream.readInt(low);
    if (status == ByteStream::kOk) id = joinId(high, low);
    return status;
}

// The class chosen here decides how the place's bytes are parsed, and so how many belong to it. A
// kind that is neither stored nor rich becomes an AppLocation, which is told the kind.
std::unique_ptr<Location> makeForKind(int32_t kind, RichLocationContext& places) {
    if (kind == Location::kKindStored) return std::make_unique<StoredLocation>(places);
    if (kind == RichLocation::kKindRich) return std::make_unique<RichLocation>(places);
    return std::make_unique<AppLocation>(places, kind);
}

// Nothing is reserved for count, and entries read before a failure stay in out.
int32_t readEntries(ByteStream& stream, RichLocationContext& places, int32_t count,
                    std::vector<StoredDataQuery::Entry>& out) {
    for (int32_t i = 0; i < count; ++i) {
        StoredDataQuery::Entry entry;
        const int32_t status = StoredDataQuery::readEntry(stream, places, entry);
        if (status != ByteStream::kOk) return status;
        out.push_back(std::move(entry));
    }
    return ByteStream::kOk;
}

}  // namespace

int32_t StoredDataQuery::readEntry(ByteStream& stream, RichLocationContext& places, Entry& out) {
    int32_t status = readId(stream, out.id);
    if (status == ByteStream::kOk) status = stream.readString(out.name);
    if (status == ByteStream::kOk) status = stream.readString(out.description);
    if (status == ByteStream::kOk) status = stream.readString(out.phone);
    int8_t kind = 0;
    if (status == ByteStream::kOk) status = stream.readByte(kind);
    if (status == ByteStream::kOk) status = stream.readBool(out.flag);
    if (status != ByteStream::kOk) return status;
    out.kind = kind;
    if (kind != Location::kKindStored) {
        // The place's own form repeats its kind.
        int8_t again = 0;
        status = stream.readByte(again);
        if (status != ByteStream::kOk) return status;
        if (again != kind) return Location::kErrBadRecord;
    }
    // Taken after the repeated kind byte, which keeps that byte out of placeForm. If start is 40
    // and the parse ends at 52, the 12 bytes from first are copied. The pointer is held across the
    // parse, so reading must not move the stream's buffer.
    const int32_t start = stream.readPosition();
    const uint8_t* first = stream.readPointer();
    std::unique_ptr<Location> place = makeForKind(kind, places);
    status = place->readFrom(stream, false, true);
    if (status != ByteStream::kOk) return status;
    out.placeForm.assign(first, first + (stream.readPosition() - start));
    return ByteStream::kOk;
}

int32_t StoredDataQuery::readFetch(ByteStream& stream) {
    uint8_t count = 0;
    int32_t status = stream.readByte(count);
    // The status in the condition ends the loop at the first failed read, and the tail is then
    // skipped too.
    for (int32_t i = 0; status == ByteStream::kOk && i < count; ++i) {
        int8_t kind = 0;
        int32_t value = 0;
        status = stream.readByte(kind);
        if (status == ByteStream::kOk) status = stream.readCount(value);
        if (status == ByteStream::kOk) states.emplace_back(kind, value);
    }
    uint8_t tail[kFetchTailBytes];
    // The tail is consumed so that the stream ends up behind the body; its values are neither
    // checked nor kept.
    if (status == ByteStream::kOk) status = stream.read(tail, kFetchTailBytes);
    return status;
}

int32_t StoredDataQuery::readChange(ByteStream& stream, RichLocationContext& places) {
    int8_t modeByte = 0;
    uint8_t deleted = 0;
    uint8_t added = 0;
    uint8_t updated = 0;
    int32_t status = stream.readByte(modeByte);
    if (status == ByteStream::kOk) status = stream.readByte(deleted);
    if (status == ByteStream::kOk) status = stream.readByte(added);
    if (status == ByteStream::kOk) status = stream.readByte(updated);
    // Set even when a read above failed, so mode means something only with a good status.
    mode = modeByte;
    for (int32_t i = 0; status == ByteStream::kOk && i < deleted; ++i) {
        int64_t id = 0;
        status = readId(stream, id);
        if (status == ByteStream::kOk) deletions.push_back(id);
    }
    if (status == ByteStream::kOk) status = readEntries(stream, places, added, additions);
    if (status == ByteStream::kOk) status = readEntries(stream, places, updated, updates);
    return status;
}

}  // namespace kelvor
