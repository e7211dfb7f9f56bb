/*
 * Collects pairs of store kind and state value, then writes them as a one-byte count, the pairs in
 * the order they were added and a fixed tail.
 */
#include "net/StoredDataStateMessage.h"

#include "foundation/ByteStream.h"

namespace kelvor {

namespace {

// Sent after the entries as they stand; the server knows what they mean.
constexpr uint8_t kTail[] = {3, 1, 3, 13, 4, 15, 0};

}  // namespace

bool StoredDataStateMessage::addEntry(int32_t storeKind, int32_t value) {
    if (kinds_.size() >= static_cast<size_t>(kMaxEntries)) {
        return false;
    }
    // Both vectors must grow together, since write takes the value of kinds_[i] from values_[i].
    kinds_.push_back(static_cast<uint8_t>(storeKind));
    values_.push_back(value);
    return true;
}

int32_t StoredDataStateMessage::write(ByteStream& stream) const {
    int32_t result = stream.writeByte(static_cast<int32_t>(kinds_.size()));
    for (size_t i = 0; i < kinds_.size(); ++i) {
        if (result == ByteStream::kOk) result = stream.writeByte(kinds_[i]);
        // The value goes in the stream's count width, so an entry's length depends on the stream.
        if (result == ByteStream::kOk) result = stream.writeCount(values_[i]);
    }
    if (result == ByteStream::kOk) result = stream.write(kTail, static_cast<int32_t>(sizeof kTail));
    return result;
}

}  // namespace kelvor
