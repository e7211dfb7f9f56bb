/*
 * Keeps a place as seven texts, a title, a position and a few values, and copies, clears,
 * classifies and streams it. The texts are reached through one ordered array, which the copying,
 * clearing and streaming loops share. The stream form comes in a short and a long variant, and
 * reader and writer must agree on which is used.
 */
#include "foundation/Location.h"

#include "foundation/ByteStream.h"

namespace kelvor {
namespace {

bool hasText(const String& text) { return !text.isNull() && text.length() > 0; }

}  // namespace

Location::Location(int32_t kind, int32_t contextValue) : kind(kind), contextValue_(contextValue) {
    // A stored location clears itself once its own fields exist.
    if (kind != kKindStored) {
        // Has to come before the flag is set below, because clearing puts it back to true.
        clearLocation();
    }
    if (kind == 11 || kind == 12 || kind == 16) {
        flag = false;
    }
}

// The order here is also the order of the texts in the stream, so changing it changes the format.
// The title is not among them, so each user of the array that needs it handles it separately.
std::array<String*, 7> Location::texts() {
    return {&text1, &text2, &text3, &text4, &text5, &text6, &text7};
}

std::array<const String*, 7> Location::texts() const {
    return {&text1, &text2, &text3, &text4, &text5, &text6, &text7};
}

void Location::copyTo(Location& target) const {
    if (&target == this) {
        return;
    }
    target.kind = kind;
    const auto from = texts();
    const auto to = target.texts();
    for (size_t i = 0; i < from.size(); ++i) {
        *to[i] = *from[i];
    }
    target.latitude = latitude;
    target.longitude = longitude;
    target.value1 = value1;
    target.value2 = value2;
    target.value3 = value3;
    target.value4 = value4;
    target.byteValue = byteValue;
    target.flag = flag;
    target.title = title;
}

// Takes over only the texts and title; kind, position and values stay as they are. The holder is
// emptied in every case, and only after the copy, since it may be what keeps the source alive.
void Location::copyTextsFrom(SharedRef<Location>& holder) {
    const Location* source = holder.get();
    if (source != nullptr && source != this) {
        const auto from = source->texts();
        const auto to = texts();
        for (size_t i = 0; i < from.size(); ++i) {
            *to[i] = *from[i];
        }
        title = source->title;
    }
    holder.reset();
}

void Location::clear() { clearLocation(); }

// Leaves kind alone, so a cleared location still has the kind it had before.
void Location::clearLocation() {
    for (String* text : texts()) {
        text->clear();
    }
    title.clear();
    latitude = kUnset;
    longitude = kUnset;
    value1 = kUnset;
    value2 = kUnset;
    value3 = kUnset;
    value4 = kUnset;
    byteValue = 2;
    flag = true;
}

String Location::countryCode() const {
    if (text1.isNull() || text1.length() < 2) {
        return String();
    }
    return text1.substring(0, 2);
}

// The region is whatever follows the two country characters in text1: "USCA" gives "CA", while
// "US" and "US--" give an empty text.
String Location::regionCode() const {
    if (text1.isNull() || text1.length() < 3) {
        return String();
    }
    String region = text1.substringFrom(2);
    if (region.equals("--")) {
        return String();
    }
    return region;
}

String Location::titleText(bool longForm) const {
    return hasText(title) ? title : displayText(longForm);
}

void Location::fitTexts() {
    for (String* text : texts()) {
        *text = ByteStream::fitText(*text);
    }
    title = ByteStream::fitText(title);
}

// The first filled text in the order 5, 4, 3, 2 decides, so text2 and text4 together give 1, not
// 3. A position counts only when all four are empty and both coordinates are set; text1, text6 and
// text7 play no part.
int32_t Location::deriveKind() {
    if (hasText(text5)) {
        kind = 4;
    } else if (hasText(text4)) {
        kind = 1;
    } else if (hasText(text3)) {
        kind = 8;
    } else if (hasText(text2)) {
        kind = 3;
    } else if (latitude != kUnset && longitude != kUnset) {
        kind = kKindCoordinates;
    } else {
        kind = kKindUnknown;
    }
    return kind;
}

int32_t Location::readFrom(ByteStream& stream, bool longForm, bool /*withList*/) {
    const int32_t status = readLocationForm(stream, longForm);
    if (status != ByteStream::kOk) {
        // A failed read may have filled some fields already; clearing keeps a half-read place from
        // being used.
        clear();
    }
    return status;
}

int32_t Location::writeTo(ByteStream& stream, bool longForm, bool /*asLocation*/) const {
    return writeLocationForm(stream, longForm, kind);
}

// After the first failure the remaining fields are skipped and that status is returned; what was
// written before it is not taken back.
int32_t Location::writeLocationForm(ByteStream& stream, bool longForm, int32_t kindByte) const {
    int32_t status = stream.writeByte(kindByte);
    for (const String* text : texts()) {
        if (status == ByteStream::kOk) {
            status = stream.writeString(*text);
        }
    }
    if (status == ByteStream::kOk) {
        status = stream.writeInt(latitude);
    }
    if (status == ByteStream::kOk) {
        status = stream.writeInt(longitude);
    }
    if (status == ByteStream::kOk && longForm) {
        status = stream.writeString(title);
    }
    for (int32_t value : {value1, value2, value3, value4}) {
        if (status == ByteStream::kOk) {
            status = stream.writeInt(value);
        }
    }
    if (status == ByteStream::kOk) {
        status = stream.writeByte(byteValue);
    }
    if (status == ByteStream::kOk && longForm) {
        status = stream.writeBool(flag);
    }
    return status;
}

// The kind byte that the writer puts first is not read here, so the caller must have taken it off
// the stream already.
int32_t Location::readLocationForm(ByteStream& stream, bool longForm) {
    for (String* text : texts()) {
        if (const int32_t status = stream.readString(*text); status != ByteStream::kOk) {
            return status;
        }
    }
    int32_t* const position[] = {&latitude, &longitude};
    for (int32_t* field : position) {
        if (const int32_t status = stream.readInt(*field); status != ByteStream::kOk) {
            return status;
        }
    }
    // In the long form the title sits between position and values, so a reader using the wrong
    // form would take its bytes for value1.
    if (longForm) {
        if (const int32_t status = stream.readString(title); status != ByteStream::kOk) {
            return status;
        }
    }
    int32_t* const values[] = {&value1, &value2, &value3, &value4};
    for (int32_t* field : values) {
        if (const int32_t status = stream.readInt(*field); status != ByteStream::kOk) {
            return status;
        }
    }
    if (const int32_t status = stream.readByte(byteValue); status != ByteStream::kOk) {
        return status;
    }
    if (longForm) {
        return stream.readBool(flag);
    }
    return ByteStream::kOk;
}

}  // namespace kelvor
