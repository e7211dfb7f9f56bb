/*
 * Serialises answer bodies into the caller's stream; the answer numbers are not written here. The
 * two patch writers begin with a flag byte built from the struct's bools, and the same bools then
 * decide which optional fields follow, so byte and layout agree. Some lengths come from vector
 * sizes and others from the struct as given, which are not compared with the data.
 */
#include "net/codec/RouteUpdateAnswers.h"

#include "foundation/ByteStream.h"

namespace kelvor {

int32_t RouteUpdateAnswers::writeParameters(ByteStream& out, const Parameters& parameters) {
    int32_t s = out.writeShort(static_cast<int32_t>(parameters.routeIds.size()));
    // An empty list is sent as the count 0 alone; data() of an empty vector may be null.
    if (s == ByteStream::kOk && !parameters.routeIds.empty()) {
        s = out.write(parameters.routeIds.data(), static_cast<int32_t>(parameters.routeIds.size()));
    }
    if (s == ByteStream::kOk) s = out.writeInt(parameters.updateSeconds);
    // These 6 zero bytes keep the body at its full length: with 2 route ids it is 2 + 2 + 4 + 6 =
    // 14 bytes.
    if (s == ByteStream::kOk) s = out.writeByte(0);
    if (s == ByteStream::kOk) s = out.writeInt(0);
    if (s == ByteStream::kOk) s = out.writeByte(0);
    return s;
}

int32_t RouteUpdateAnswers::writePatchHeader(ByteStream& out, const PatchHeader& header) {
    // For example, newTime and withBlock without points give 0x1 | 0x4 = 5.
    const int32_t flags =
        (header.newTime ? 0x1 : 0) | (header.points ? 0x2 : 0) | (header.withBlock ? 0x4 : 0);
    int32_t s = out.writeByte(flags);
    if (s == ByteStream::kOk && header.newTime) {
        s = out.writeInt(header.timeReference);
        if (s == ByteStream::kOk) s = out.writeShort(header.entryCount);
    }
    if (s == ByteStream::kOk && header.points) s = out.writeShort(header.pointCount);
    if (s == ByteStream::kOk && header.withBlock) {
        // An empty block still sends its length 0, because bit 2 has announced the field.
        s = out.writeInt(static_cast<int32_t>(header.block.size()));
        if (s == ByteStream::kOk && !header.block.empty()) {
            s = out.write(header.block.data(), static_cast<int32_t>(header.block.size()));
        }
    }
    return s;
}

int32_t RouteUpdateAnswers::writePatchTables(ByteStream& out, const PatchTables& tables) {
    const int32_t flags = (tables.withEntries ? 0x1 : 0) | (tables.withPoints ? 0x2 : 0) |
                          (tables.withLinks ? 0x4 : 0);
    int32_t s = out.writeByte(flags);
    if (s == ByteStream::kOk && tables.withEntries) s = out.writeInt(tables.entriesLength);
    if (s == ByteStream::kOk && tables.withPoints) s = out.writeInt(tables.pointsLength);
    if (s == ByteStream::kOk && tables.withLinks) s = out.writeShort(tables.linkCount);
    // The contents follow as one run after all the lengths, and are written whenever there are
    // any, whatever the flags say.
    if (s == ByteStream::kOk && !tables.bytes.empty()) {
        s = out.write(tables.bytes.data(), static_cast<int32_t>(tables.bytes.size()));
    }
    return s;
}

int32_t RouteUpdateAnswers::writeUpdateEnd(ByteStream& out) {
    int32_t s = out.writeByte(0);
    if (s == ByteStream::kOk) s = out.writeByte(0);
    return s;
}

int32_t RouteUpdateAnswers::writeChangeRoute(ByteStream& out, int32_t routeId, int32_t reason) {
    int32_t s = out.writeByte(routeId);
    if (s == ByteStream::kOk) s = out.writeByte(reason);
    return s;
}

}  // namespace kelvor
