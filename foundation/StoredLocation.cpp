/*
 * Saves, loads, compares and titles a place whose own fields travel beside those of its Location
 * base. Writing and reading are mirror images that share the pair-and-texts helpers and the
 * streamTexts order, so a new field or a changed order has to go into both sides together. A step
 * that does not answer kOk ends the work, and its status goes back to the caller. The read helpers
 * store straight into the fields, because readFrom wipes the record when one of them fails.
 */
#include "foundation/StoredLocation.h"

#include "foundation/ByteStream.h"
#include "foundation/LocationContext.h"

namespace kelvor {
namespace {

bool hasText(const String& text) { return !text.isNull() && text.length() > 0; }

// Bytes of the smallest list entry: two empty texts.
constexpr int32_t kMinListEntryBytes = 4;

}  // namespace

StoredLocation::StoredLocation(LocationContext& context)
    : Location(kKindStored, context.contextValue()), separator(", "), context_(&context) {
    clear();
    storedKind = 12;
    setClassTag(kClassStored);
}

std::unique_ptr<Location> StoredLocation::clone() const {
    // The copy constructor is private, so std::make_unique could not reach it. The copy holds the
    // same context pointer, which neither object owns.
    return std::unique_ptr<Location>(new StoredLocation(*this));
}

void StoredLocation::clear() {
    Location::clear();
    clearStored();
}

void StoredLocation::clearStored() {
    storedValue = kUnset;
    pairLow = kUnset;
    pairHigh = -1;
    for (String* text : {&storedText1, &storedText2, &storedText3, &storedText4, &storedText5,
                         &storedText6, &storedText7}) {
        text->clear();
    }
    iconId = 1;
}

// Index order is stream order, with 7 ahead of 6. The const overload must list the same texts in
// the same order, because writing goes through that one and reading through this one.
std::array<String*, 6> StoredLocation::streamTexts() {
    return {&storedText2, &storedText3, &storedText4, &storedText5, &storedText7, &storedText6};
}

std::array<const String*, 6> StoredLocation::streamTexts() const {
    return {&storedText2, &storedText3, &storedText4, &storedText5, &storedText7, &storedText6};
}

void StoredLocation::fitTexts() {
    Location::fitTexts();
    for (String* text : {&storedText1, &storedText2, &storedText3, &storedText4, &storedText5,
                         &storedText6, &storedText7}) {
        *text = ByteStream::fitText(*text);
    }
}

String StoredLocation::titleText(bool longForm) const {
    if (hasText(storedText4)) {
        return storedText4;
    }
    // displayText is reached only with storedText4 blank, so here it gives text7, else storedText5
    // alone, else the blank storedText4.
    return hasText(title) ? title : displayText(longForm);
}

String StoredLocation::displayText(bool /*longForm*/) const {
    if (hasText(text7)) {
        return text7;
    }
    // Only the parts that are there, so a missing one leaves no stray separator.
    if (!hasText(storedText5)) {
        return storedText4;
    }
    if (!hasText(storedText4)) {
        return storedText5;
    }
    return String(String(storedText4, separator), storedText5);
}

bool StoredLocation::equals(const Location& other) const {
    const auto* stored = dynamic_cast<const StoredLocation*>(&other);
    // storedText1 is left out: no stream form carries it, so a place would not equal itself
    // after a save and load.
    return stored != nullptr && kind == stored->kind && pairLow == stored->pairLow &&
           pairHigh == stored->pairHigh && storedText2.equals(stored->storedText2) &&
           storedText3.equals(stored->storedText3) && storedText7.equals(stored->storedText7) &&
           storedText4.equals(stored->storedText4) && storedText5.equals(stored->storedText5) &&
           storedText6.equals(stored->storedText6);
}

void StoredLocation::icon(SharedRef<Image>& out, bool /*alternative*/) {
    // An id outside the catalogue gets an empty reference from the context.
    constexpr int32_t kNoImage = -1;
    context_->getImage(out, iconId < kFirstMarkImageId ? kNoImage : iconId, 1);
}

int32_t StoredLocation::writePairAndTexts(ByteStream& stream) const {
    // A status other than kOk skips the writes after it, so the caller gets the first error. What
    // was written before it is not taken back here.
    int32_t status = stream.writeInt(pairHigh);
    if (status == ByteStream::kOk) {
        status = stream.writeInt(pairLow);
    }
    for (const String* text : streamTexts()) {
        if (status == ByteStream::kOk) {
            status = stream.writeString(*text);
        }
    }
    return status;
}

int32_t StoredLocation::writeTo(ByteStream& stream, bool longForm, bool asLocation) const {
    // Tested first, so with asLocation set longForm only picks the base layout, and the pair, the
    // stored texts and the icon id are not written.
    if (asLocation) {
        return writeLocationForm(stream, longForm, kKindAsLocation);
    }
    if (longForm) {
        int32_t status = writeLocationForm(stream, true, kind);
        if (status == ByteStream::kOk) {
            status = writePairAndTexts(stream);
        }
        if (status == ByteStream::kOk) {
            status = stream.writeInt(iconId);
        }
        if (status == ByteStream::kOk) {
            status = stream.writeByte(storedKind);
        }
        return status;
    }
    int32_t status = writePairAndTexts(stream);
    if (status == ByteStream::kOk) {
        status = writeLocationForm(stream, false, storedKind);
    }
    // The last 0 is the list count that readShortForm takes when withList is set; without it the
    // reader stops in front of that count.
    for (int32_t value : {storedValue, iconId, 0}) {
        if (status == ByteStream::kOk) {
            status = stream.writeInt(value);
        }
    }
    return status;
}

int32_t StoredLocation::readPairAndTexts(ByteStream& stream) {
    int32_t a = 0;
    int32_t b = 0;
    if (const int32_t status = stream.readInt(a); status != ByteStream::kOk) {
        return status;
    }
    if (const int32_t status = stream.readInt(b); status != ByteStream::kOk) {
        return status;
    }
    // A negative second value forces pairHigh to -1 whatever was sent: 7 then -5 gives pairHigh -1
    // and pairLow -5. Both values wait in locals, so a failed second read changes neither field.
    pairHigh = b < 0 ? -1 : a;
    pairLow = b;
    for (String* text : streamTexts()) {
        if (const int32_t status = stream.readString(*text); status != ByteStream::kOk) {
            return status;
        }
    }
    return ByteStream::kOk;
}

int32_t StoredLocation::readShortForm(ByteStream& stream, bool withList) {
    if (const int32_t status = readPairAndTexts(stream); status != ByteStream::kOk) {
        return status;
    }
    int8_t kindByte = 0;
    if (const int32_t status = stream.readByte(kindByte); status != ByteStream::kOk) {
        return status;
    }
    // The kind byte at the head of the embedded Location form belongs to storedKind here, while
    // kind itself is fixed. It has to be taken before readLocationForm, which expects that byte to
    // be read already.
    storedKind = kindByte;
    kind = kKindStored;
    if (const int32_t status = readLocationForm(stream, false); status != ByteStream::kOk) {
        return status;
    }
    if (const int32_t status = stream.readInt(storedValue); status != ByteStream::kOk) {
        return status;
    }
    if (const int32_t status = stream.readInt(iconId); status != ByteStream::kOk) {
        return status;
    }
    if (!withList) {
        return ByteStream::kOk;
    }
    int32_t count = 0;
    if (const int32_t status = stream.readInt(count); status != ByteStream::kOk) {
        return status;
    }
    if (count < 0) {
        return kErrBadRecord;
    }
    // Turns away a count that the bytes at hand cannot hold before reading an entry. With 10 bytes
    // available at most 2 entries fit, so a count of 3 is answered as not yet, or as closed once
    // the stream is.
    if (count > stream.available() / kMinListEntryBytes) {
        return stream.isClosed() ? ByteStream::kErrClosed : ByteStream::kErrNotYet;
    }
    String dropped;
    for (int32_t i = 0; i < 2 * count; ++i) {
        if (const int32_t status = stream.readString(dropped); status != ByteStream::kOk) {
            return status;
        }
    }
    return ByteStream::kOk;
}

int32_t StoredLocation::readLongForm(ByteStream& stream) {
    if (const int32_t status = readLocationForm(stream, true); status != ByteStream::kOk) {
        return status;
    }
    if (const int32_t status = readPairAndTexts(stream); status != ByteStream::kOk) {
        return status;
    }
    // The tail order differs from the short form: here iconId comes before the kind byte, there
    // after it.
    if (const int32_t status = stream.readInt(iconId); status != ByteStream::kOk) {
        return status;
    }
    int8_t kindByte = 0;
    if (const int32_t status = stream.readByte(kindByte); status != ByteStream::kOk) {
        return status;
    }
    storedKind = kindByte;
    return ByteStream::kOk;
}

int32_t StoredLocation::readFrom(ByteStream& stream, bool longForm, bool withList) {
    // Saved up front because the short form overwrites both kinds before its later reads can fail.
    // A kErrNotYet wipes the record like any other failure, so a later attempt cannot go on from a
    // half-read one.
    const int32_t keptKind = kind;
    const int32_t keptStoredKind = storedKind;
    const int32_t status = longForm ? readLongForm(stream) : readShortForm(stream, withList);
    if (status != ByteStream::kOk) {
        // Nothing of a failed record stays, not even the kinds it carried.
        clear();
        kind = keptKind;
        storedKind = keptStoredKind;
    }
    return status;
}

}  // namespace kelvor
