/*
 * Encodes places in three forms: a plain location, a stored place that wraps a location, and a
 * rich place with named fields. The methods build on one another: writeStored adds a kind byte to
 * writeStoredForm, which embeds a whole writePlace, which in turn adds a kind byte to
 * writeLocationBody. Each passes on the first failed status, and what was written before it stays
 * in the stream.
 */
#include "net/codec/PlaceFormWriter.h"

#include "foundation/ByteStream.h"
#include "foundation/String.h"

namespace kelvor {

namespace {

int32_t writeText(ByteStream& out, const std::string& utf8) {
    return out.writeString(String(utf8.c_str()));
}

}  // namespace

// Writes no kind byte, so a caller that needs one must have written it first; writePlace does so.
int32_t PlaceFormWriter::writeLocationBody(ByteStream& out, const Place& place) {
    int32_t s = ByteStream::kOk;
    for (const std::string& text : place.texts) {
        if (s == ByteStream::kOk) s = writeText(out, text);
    }
    if (s == ByteStream::kOk) s = out.writeInt(place.latitude);
    if (s == ByteStream::kOk) s = out.writeInt(place.longitude);
    for (const int32_t value : place.values) {
        if (s == ByteStream::kOk) s = out.writeInt(value);
    }
    if (s == ByteStream::kOk) s = out.writeByte(place.byteValue);
    return s;
}

int32_t PlaceFormWriter::writePlace(ByteStream& out, const Place& place) {
    const int32_t s = out.writeByte(place.kind);
    return s == ByteStream::kOk ? writeLocationBody(out, place) : s;
}

int32_t PlaceFormWriter::writeStored(ByteStream& out, const Stored& stored) {
    const int32_t s = out.writeByte(kKindStored);
    return s == ByteStream::kOk ? writeStoredForm(out, stored) : s;
}

// The stored place's own kind byte is left to writeStored, so this form can also follow a kind
// written elsewhere.
int32_t PlaceFormWriter::writeStoredForm(ByteStream& out, const Stored& stored) {
    int32_t s = out.writeInt(stored.pairHigh);
    if (s == ByteStream::kOk) s = out.writeInt(stored.pairLow);
    for (const std::string& text : stored.texts) {
        if (s == ByteStream::kOk) s = writeText(out, text);
    }
    // The embedded place brings its own kind byte, so a stored place sent through writeStored
    // holds two: kKindStored at the start and place.kind here.
    if (s == ByteStream::kOk) s = writePlace(out, stored.place);
    if (s == ByteStream::kOk) s = out.writeInt(stored.storedValue);
    if (s == ByteStream::kOk) s = out.writeInt(stored.iconId);
    // This count takes 32 bits, unlike the one-byte field count of writeRich, so the list needs no
    // limit of 255.
    if (s == ByteStream::kOk) s = out.writeInt(static_cast<int32_t>(stored.list.size()));
    for (const auto& [key, value] : stored.list) {
        if (s == ByteStream::kOk) s = writeText(out, key);
        if (s == ByteStream::kOk) s = writeText(out, value);
    }
    return s;
}

int32_t PlaceFormWriter::writeRich(ByteStream& out, const Rich& rich) {
    // The field count travels in one byte, so 255 fields pass and 256 are refused. Checking before
    // the first write means a refused place leaves nothing in the stream.
    if (rich.fields.size() > 255) return kErrTooManyFields;
    int32_t s = out.writeByte(kKindRich);
    if (s == ByteStream::kOk) s = out.writeByte(kRichClassTag);
    if (s == ByteStream::kOk) s = writeText(out, rich.name);
    if (s == ByteStream::kOk) s = out.writeInt(rich.latitude);
    if (s == ByteStream::kOk) s = out.writeInt(rich.longitude);
    // These four texts follow the coordinates in this fixed order, while the name goes before
    // them.
    for (const std::string* text :
         {&rich.fullDescription, &rich.shortDescription, &rich.phoneNumber, &rich.image}) {
        if (s == ByteStream::kOk) s = writeText(out, *text);
    }
    if (s == ByteStream::kOk) s = out.writeByte(static_cast<int32_t>(rich.fields.size()));
    for (const auto& [key, value] : rich.fields) {
        if (s == ByteStream::kOk) s = writeText(out, key);
        if (s == ByteStream::kOk) s = writeText(out, value);
    }
    return s;
}

}  // namespace kelvor
