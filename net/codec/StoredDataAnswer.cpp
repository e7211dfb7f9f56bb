/*
 * Writes the two sync answer bodies and single entries to the caller's stream; once a write has
 * failed, the later ones are skipped. Sync data takes two passes over the same stores, headers
 * first and contents after, so both must keep the same store order. The entry form differs from
 * the one StoredDataQuery::readEntry accepts, so the two cannot be used as a round trip.
 */
#include "net/codec/StoredDataAnswer.h"

#include "foundation/ByteStream.h"

namespace kelvor {

namespace {

// The unsigned casts keep the bit pattern of a negative id. The id 0x100000002 is written as 1,
// then 2.
int32_t writeId(ByteStream& stream, int64_t id) {
    const auto bits = static_cast<uint64_t>(id);
    int32_t status = stream.writeInt(static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)));
    if (status == ByteStream::kOk) status = stream.writeInt(static_cast<int32_t>(static_cast<uint32_t>(bits)));
    return status;
}

}  // namespace

int32_t StoredDataAnswer::writeEntry(ByteStream& stream, const StoredDataQuery::Entry& entry) {
    int32_t status = writeId(stream, entry.id);
    if (status == ByteStream::kOk) status = stream.writeString(entry.name);
    if (status == ByteStream::kOk) status = stream.writeString(entry.description);
    if (status == ByteStream::kOk) status = stream.writeString(entry.phone);
    if (status == ByteStream::kOk) status = stream.writeByte(entry.kind);
    // Without this filler the flag and the place would arrive one byte early.
    if (status == ByteStream::kOk) status = stream.writeByte(0);
    if (status == ByteStream::kOk) status = stream.writeBool(entry.flag);
    // No length goes before these bytes, so a placeForm that does not match the kind would
    // misalign whatever follows.
    if (status == ByteStream::kOk && !entry.placeForm.empty()) {
        status = stream.write(entry.placeForm.data(), static_cast<int32_t>(entry.placeForm.size()));
    }
    return status;
}

int32_t StoredDataAnswer::writeSyncData(ByteStream& stream, const std::vector<Store>& stores) {
    int32_t status = stream.writeByte(static_cast<int32_t>(stores.size()));
    for (const Store& store : stores) {
        if (status == ByteStream::kOk) status = stream.writeByte(store.kind);
        if (status == ByteStream::kOk) status = stream.writeInt(store.value);
        if (status == ByteStream::kOk) status = stream.writeShort(static_cast<int32_t>(store.ids.size()));
        if (status == ByteStream::kOk)
            status = stream.writeShort(static_cast<int32_t>(store.records.size()));
    }
    // The contents start only after all the headers: with two stores of 9 header bytes each, at
    // offset 1 + 2 * 9 = 19.
    for (const Store& store : stores) {
        for (const int64_t id : store.ids) {
            if (status == ByteStream::kOk) status = writeId(stream, id);
        }
        for (const StoredDataQuery::Entry& entry : store.records) {
            if (status == ByteStream::kOk) status = writeEntry(stream, entry);
        }
    }
    return status;
}

int32_t StoredDataAnswer::writeAddedIds(ByteStream& stream, const std::vector<int64_t>& ids) {
    int32_t status = stream.writeByte(static_cast<int32_t>(ids.size()));
    for (const int64_t id : ids) {
        if (status == ByteStream::kOk) status = writeId(stream, id);
    }
    return status;
}

}  // namespace kelvor
