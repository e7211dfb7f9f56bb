/*
 * Stores one inbox message as a record and reads it back, field by field in a fixed order that
 * both directions must share. A step runs only while the status is kOk, so the caller gets the
 * first failure. id and title are not in the record; reading leaves them as they were.
 */
#include "places/InboxMessage.h"

#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "places/LocationFactory.h"

#include <memory>
#include <utility>

namespace kelvor {

int32_t InboxMessage::write(ByteStream& stream) const {
    // Checked before the first byte goes out, so a message without a place leaves nothing in the
    // stream.
    if (location.isEmpty()) return Location::kErrBadRecord;
    int32_t status = stream.writeCount(kind);
    if (status == ByteStream::kOk) status = stream.writeString(sender);
    if (status == ByteStream::kOk) status = stream.writeString(text2);
    if (status == ByteStream::kOk) status = stream.writeString(text);
    if (status == ByteStream::kOk) status = stream.writeByte(readFlag ? 1 : 0);
    if (status == ByteStream::kOk) status = location->writeTo(stream, true, false);
    return status;
}

int32_t InboxMessage::read(ByteStream& stream, RichLocationContext& places) {
    int32_t status = stream.readCount(kind);
    if (status == ByteStream::kOk) status = stream.readString(sender);
    if (status == ByteStream::kOk) status = stream.readString(text2);
    if (status == ByteStream::kOk) status = stream.readString(text);
    uint8_t readByte = 0;
    if (status == ByteStream::kOk) status = stream.readByte(readByte);
    readFlag = readByte != 0;
    // The kind is one signed byte: 0xFF reads back as -1, as it was written.
    int8_t placeKind = 0;
    if (status == ByteStream::kOk) status = stream.readByte(placeKind);
    if (status != ByteStream::kOk) return status;
    std::unique_ptr<Location> place = LocationFactory::makeForKind(placeKind, places);
    status = place->readFrom(stream, true, true);
    // Only a place read whole is attached; after a failure location keeps its old value, though
    // the earlier fields may have changed.
    if (status == ByteStream::kOk) location = SharedRef<Location>(std::move(place));
    return status;
}

}  // namespace kelvor
