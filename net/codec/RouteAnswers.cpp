/*
 * Serialises the route, location and traffic answers field by field into a caller's stream.
 * writeRoute puts its own three fields in front of what writePackage writes, and the picture
 * answer goes the same way. The status of each write is carried along, so after a failure the rest
 * is skipped, while what was already written stays in the stream.
 */
#include "net/codec/RouteAnswers.h"

#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "foundation/String.h"

namespace kelvor {
namespace {

int32_t writeText(ByteStream& out, const std::string& text) {
    // Goes through a C string, so the text ends at its first zero byte.
    return out.writeString(String(text.c_str()));
}

}  // namespace

int32_t RouteAnswers::writeRoute(ByteStream& out, int32_t distance, int32_t flag, int32_t value,
                                 const Package& package) {
    // Seven bytes come before the package: 4 for the distance, 1 for the flag and 2 for the value.
    int32_t s = out.writeInt(distance);
    if (s == ByteStream::kOk) s = out.writeByte(flag);
    if (s == ByteStream::kOk) s = out.writeShort(value);
    if (s == ByteStream::kOk) s = writePackage(out, package);
    return s;
}

// A package without bytes or entries takes 36 bytes: 24 of header, 2 for value16, 4 for the block
// size, 4 for the server time and 2 for the entry count.
int32_t RouteAnswers::writePackage(ByteStream& out, const Package& package) {
    int32_t s = ByteStream::kOk;
    for (const int32_t value : package.header) {
        if (s == ByteStream::kOk) s = out.writeInt(value);
    }
    if (s == ByteStream::kOk) s = out.writeShort(package.value16);
    if (s == ByteStream::kOk) s = out.writeInt(static_cast<int32_t>(package.bytes.size()));
    // An empty vector's data() may be null, so the block is written only when it has bytes; its
    // size of 0 has gone out already.
    if (s == ByteStream::kOk && !package.bytes.empty()) {
        s = out.write(package.bytes.data(), static_cast<int32_t>(package.bytes.size()));
    }
    if (s == ByteStream::kOk) s = out.writeInt(package.serverTime);
    if (s == ByteStream::kOk) s = out.writeShort(static_cast<int32_t>(package.entries.size()));
    for (const Entry& entry : package.entries) {
        if (s == ByteStream::kOk) s = out.writeByte(entry.kind);
        if (s == ByteStream::kOk) s = writeText(out, entry.text);
    }
    return s;
}

int32_t RouteAnswers::writeLocations(ByteStream& out, int32_t recordId, int32_t a, int32_t b,
                                     const std::vector<const Location*>& places) {
    int32_t s = out.writeInt(recordId);
    if (s == ByteStream::kOk) s = out.writeInt(a);
    if (s == ByteStream::kOk) s = out.writeInt(b);
    if (s == ByteStream::kOk) s = out.writeInt(static_cast<int32_t>(places.size()));
    for (const Location* place : places) {
        // The pointers are borrowed and must not be null, since each place writes itself.
        if (s == ByteStream::kOk) s = place->writeTo(out, false, false);
    }
    return s;
}

int32_t RouteAnswers::writeTrafficOffer(ByteStream& out, const TrafficOffer& offer) {
    int32_t s = out.writeInt(offer.validitySeconds);
    if (s == ByteStream::kOk) s = out.writeShort(offer.setId);
    if (s == ByteStream::kOk) s = out.writeInt(offer.delay);
    if (s == ByteStream::kOk) s = out.writeInt(offer.replyTime);
    // The list counts differ in width: one byte for the alternatives here, 16 bits for the events
    // of each. An offer without alternatives ends after this byte, 15 bytes long.
    if (s == ByteStream::kOk) s = out.writeByte(static_cast<int32_t>(offer.alternatives.size()));
    for (const Alternative& alternative : offer.alternatives) {
        if (s == ByteStream::kOk) s = out.writeByte(alternative.index);
        if (s == ByteStream::kOk) s = out.writeByte(alternative.id);
        if (s == ByteStream::kOk) s = out.writeInt(alternative.flags);
        if (s == ByteStream::kOk) s = writeText(out, alternative.summary);
        if (s == ByteStream::kOk) s = out.writeByte(alternative.choice);
        if (s == ByteStream::kOk)
            s = out.writeShort(static_cast<int32_t>(alternative.events.size()));
        for (const Event& event : alternative.events) {
            if (s == ByteStream::kOk) s = out.writeByte(event.kind);
            if (s == ByteStream::kOk) s = writeText(out, event.text);
        }
    }
    return s;
}

}  // namespace kelvor
