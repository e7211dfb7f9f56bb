/*
 * Reads, writes, copies and compares one saved place: an id, three texts and a location of its
 * own. It knows two forms, chosen by the stored argument: the stored one starts with a version,
 * while the other has no version and carries the location's kind and flag as separate values. The
 * constructor and reset() put a place of unknown kind in the entry, because writing, copying and
 * comparing use place without testing it for empty. A read that fails ends in reset().
 */
#include "places/SavedLocation.h"

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "foundation/RichLocationContext.h"
#include "places/LocationFactory.h"

#include <memory>
#include <utility>

namespace kelvor {

namespace {

String nonNull(const String& text) { return text.isNull() ? String(u"") : text; }

}  // namespace

SavedLocation::SavedLocation(RichLocationContext& places) : places_(&places) { reset(); }

int64_t SavedLocation::joinId(int32_t high, int32_t low) {
    // Both halves turn unsigned before they are widened; a negative low word would otherwise fill
    // the high half with ones. High 1 and low -1 give 0x1FFFFFFFF, which is 8589934591.
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                static_cast<uint32_t>(low));
}

int32_t SavedLocation::write(ByteStream& stream, bool stored) const {
    int32_t status = ByteStream::kOk;
    // The status is carried from step to step, so after the first failure none of the later values
    // is written.
    if (stored) status = stream.writeInt(kEntryVersion);
    if (status == ByteStream::kOk) status = stream.writeInt(highWord(id));
    if (status == ByteStream::kOk) status = stream.writeInt(lowWord(id));
    if (status == ByteStream::kOk) status = stream.writeString(nonNull(name));
    if (status == ByteStream::kOk) status = stream.writeString(nonNull(description));
    if (status == ByteStream::kOk) status = stream.writeString(nonNull(phone));
    if (status != ByteStream::kOk) return status;
    // No kind is written here: readStored() takes the byte after the texts as the kind, so it has
    // to come from the location's own record.
    if (stored) return place->writeTo(stream, true, false);
    status = stream.writeByte(place->kind);
    if (status == ByteStream::kOk) status = stream.writeBool(place->flag);
    if (status == ByteStream::kOk) status = place->writeTo(stream, false, false);
    return status;
}

int32_t SavedLocation::writeEntry(ByteStream& stream) const { return write(stream, false); }

int32_t SavedLocation::read(ByteStream& stream, bool stored) {
    const int32_t status = stored ? readStored(stream) : readWire(stream);
    // A failure midway may already have replaced the id or some texts. Resetting avoids a mix of
    // old and new values, but the entry's earlier content is lost as well.
    if (status != ByteStream::kOk) reset();
    return status;
}

int32_t SavedLocation::readId(ByteStream& stream) {
    int32_t high = 0;
    int32_t low = 0;
    int32_t status = stream.readInt(high);
    if (status == ByteStream::kOk) status = stream.readInt(low);
    // Joined only once both words are read, so a cut stream never leaves half an id.
    if (status == ByteStream::kOk) id = joinId(high, low);
    return status;
}

int32_t SavedLocation::readTexts(ByteStream& stream) {
    int32_t status = stream.readString(name);
    if (status == ByteStream::kOk) status = stream.readString(description);
    if (status == ByteStream::kOk) status = stream.readString(phone);
    return status;
}

int32_t SavedLocation::readStored(ByteStream& stream) {
    int32_t version = 0;
    int32_t status = stream.readInt(version);
    if (status != ByteStream::kOk) return status;
    // An entry of the version without an id gets 0, not the id this object held before. Every
    // other version number is read as having one.
    id = 0;
    if (version != kEntryVersionWithoutId) status = readId(stream);
    if (status == ByteStream::kOk) status = readTexts(stream);
    // Signed, so that a byte of 0xFF gives -1, the unknown kind.
    int8_t kind = 0;
    if (status == ByteStream::kOk) status = stream.readByte(kind);
    if (status != ByteStream::kOk) return status;
    std::unique_ptr<Location> made = LocationFactory::makeForKind(kind, *places_);
    status = made->readFrom(stream, true, true);
    // The new location replaces place only after its record has been read to the end.
    if (status == ByteStream::kOk) place = SharedRef<Location>(std::move(made));
    return status;
}

int32_t SavedLocation::readWire(ByteStream& stream) {
    int32_t status = readId(stream);
    if (status == ByteStream::kOk) status = readTexts(stream);
    int8_t kind = 0;
    uint8_t unused = 0;
    if (status == ByteStream::kOk) status = stream.readByte(kind);
    if (status == ByteStream::kOk) status = stream.readByte(unused);
    if (status != ByteStream::kOk) return status;
    std::unique_ptr<Location> made = LocationFactory::makeForKind(kind, *places_);
    bool flag = true;
    status = stream.readBool(flag);
    if (status != ByteStream::kOk) return status;
    made->flag = flag;
    status = made->readFrom(stream, false, true);
    if (status == ByteStream::kOk) place = SharedRef<Location>(std::move(made));
    return status;
}

std::unique_ptr<SavedLocation> SavedLocation::copy() const {
    auto copy = std::make_unique<SavedLocation>(*places_);
    copy->copyFrom(this);
    return copy;
}

void SavedLocation::copyFrom(const SavedLocation* other) {
    // Copying from null empties the entry.
    if (other == nullptr) {
        reset();
        return;
    }
    if (other == this) return;
    id = other->id;
    name = other->name;
    description = other->description;
    phone = other->phone;
    places_ = other->places_;
    // Cloned, so that a later change to one entry's location does not show in the other.
    place = SharedRef<Location>(other->place->clone());
}

void SavedLocation::reset() {
    place = SharedRef<Location>(std::make_unique<AppLocation>(*places_, Location::kKindUnknown));
    name = String(u"");
    description = String(u"");
    phone = String(u"");
    id = 0;
}

bool SavedLocation::equalsIgnoringId(const SavedLocation& other, bool withId) const {
    // Despite the method's name, the id does count when withId is true.
    if (withId && id != other.id) return false;
    // A null text equals an empty one here, matching write(), which stores both as the empty text.
    return nonNull(name).equals(nonNull(other.name)) &&
           nonNull(description).equals(nonNull(other.description)) &&
           nonNull(phone).equals(nonNull(other.phone)) && place->equals(*other.place);
}

}  // namespace kelvor
