/*
 * Holds one named, typed value and carries it between a page's XML, a byte stream and copies in
 * memory. From XML, begin takes the name and type and puts the parameter on the parser's handler
 * stack, text converts the content by that type, and endTag takes it off again. From a stream,
 * readFrom reads the name and the type byte, then lets the type decide how the value is read;
 * writeTo mirrors that order. In each path type_ tells whether number_, text_ or location_ carries
 * the value, so it has to be set before the value.
 */
#include "cdeck/ScreenParameter.h"

#include "core/api/NavigatorCore.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "foundation/RichLocation.h"
#include "foundation/RichLocationContext.h"
#include "foundation/StoredLocation.h"
#include "foundation/XmlParser.h"

namespace kelvor {

namespace {

constexpr const char* kParameterTag = "screenparameter";

// The place class that a history file's kind byte names.
std::unique_ptr<Location> makeParameterPlace(NavigatorCore& core, int32_t kind) {
    RichLocationContext& context = core.richLocationContext();
    if (kind == Location::kKindStored) {
        return std::make_unique<StoredLocation>(context);
    }
    if (kind == RichLocation::kKindRich) {
        return std::make_unique<RichLocation>(context);
    }
    return std::make_unique<AppLocation>(context, kind);
}

}  // namespace

ScreenParameter::ScreenParameter(NavigatorCore& core) : core_(&core) {}

ScreenParameter::~ScreenParameter() = default;

bool ScreenParameter::begin(XmlParser& parser, const String& tag, const StringMap& attributes) {
    if (!tag.equals(kParameterTag)) {
        return false;
    }
    parser_ = &parser;
    // The push happens before the attributes are checked, so a false result for a missing name or
    // type still leaves this object on the parser's stack until its end tag. It has to stay alive
    // that long.
    parser.pushHandler(*this);
    const String* name = attributes.find(String("name"));
    if (name != nullptr) {
        name_ = name->toLowerCase();
    }
    const String* type = attributes.find(String("type"));
    int32_t value = 0;
    const bool typeParsed = type != nullptr && type->parseInt(value, 10);
    if (typeParsed) {
        // Only the low byte of the number is kept, so "260" gives type 4.
        type_ = static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
    }
    return name != nullptr && typeParsed;
}

// The typed setters call this before they store anything: it clears the value held so far, and
// called afterwards it would wipe the new one. The name is kept.
void ScreenParameter::setType(int8_t type) {
    dropValue();
    type_ = type;
}

void ScreenParameter::dropValue() {
    hasValue_ = false;
    number_ = 0;
    text_ = String();
    location_.reset();
}

void ScreenParameter::setNumber(int32_t value) {
    hasValue_ = true;
    number_ = value;
}

void ScreenParameter::setInt(int32_t value) {
    setType(kTypeInt);
    setNumber(value);
}

void ScreenParameter::setFlag(bool value) {
    setType(kTypeFlag);
    setNumber(value ? 1 : 0);
}

void ScreenParameter::setText(const String& value) {
    setType(kTypeText);
    hasValue_ = true;
    text_ = value;
}

void ScreenParameter::setLocation(SharedRef<Location> location) {
    setType(kTypeLocation);
    // hasValue_ stays false for a place; writeValue goes by location_ itself, so an empty
    // reference is written as "no place".
    location_ = std::move(location);
}

int32_t ScreenParameter::writeTo(ByteStream& stream, bool withKind) const {
    int32_t status = stream.writeString(name_);
    if (status == ByteStream::kOk) {
        status = stream.writeByte(type_);
    }
    return status == ByteStream::kOk ? writeValue(stream, withKind) : status;
}

int32_t ScreenParameter::writeValue(ByteStream& stream, bool withKind) const {
    // Every reader of these forms reads a value after the type byte, so a parameter without
    // one still writes a value of its type's width: 0 for the numbers, and for a place the
    // place of kind -1, which readers take for "no place".
    const int32_t number = hasValue_ ? number_ : 0;
    switch (type_) {
        case kTypeInt:
            return stream.writeInt(number);
        case kTypeFlag:
        case kTypeByte:
            return stream.writeByte(number);
        case kTypeShort:
            return stream.writeShort(number);
        case kTypeText:
            return stream.writeString(text_);
        case kTypeLocation:
            if (location_) {
                return location_->writeTo(stream, withKind, !withKind);
            }
            return AppLocation(core_->richLocationContext(), Location::kKindUnknown)
                .writeTo(stream, withKind, !withKind);
        default:
            return ByteStream::kOk;
    }
}

int32_t ScreenParameter::readFrom(ByteStream& stream, bool withKind) {
    // The old value goes first, so a read that fails part way cannot leave it standing under a new
    // name. type_ changes only once the type byte has arrived.
    dropValue();
    int32_t status = stream.readString(name_);
    int8_t type = kTypeUnset;
    if (status == ByteStream::kOk) {
        status = stream.readByte(type);
    }
    if (status != ByteStream::kOk) {
        return status;
    }
    type_ = type;
    return readValue(stream, withKind);
}

int32_t ScreenParameter::readValue(ByteStream& stream, bool withKind) {
    int32_t status = ByteStream::kOk;
    switch (type_) {
        case kTypeInt: {
            int32_t value = 0;
            status = stream.readInt(value);
            number_ = value;
            break;
        }
        case kTypeFlag: {
            bool value = false;
            status = stream.readBool(value);
            number_ = value ? 1 : 0;
            break;
        }
        case kTypeShort: {
            int16_t value = 0;
            status = stream.readShort(value);
            // The 16 bits are read as signed, so 0xFFFF comes back as -1.
            number_ = value;
            break;
        }
        case kTypeByte: {
            int8_t value = 0;
            status = stream.readByte(value);
            number_ = value;
            break;
        }
        case kTypeText:
            status = stream.readString(text_);
            break;
        case kTypeLocation:
            return readLocation(stream, withKind);
        default:
            // The width of a value follows from its type, so after an unknown type there is no
            // telling where the next field starts, and reading has to stop.
            return kErrBadType;
    }
    // After a failed read hasValue_ stays false, and writeValue then sends 0 instead of a
    // half-read number. Places never get here, as their case returns directly.
    hasValue_ = status == ByteStream::kOk;
    return status;
}

int32_t ScreenParameter::readLocation(ByteStream& stream, bool withKind) {
    int8_t kind = Location::kKindUnknown;
    if (withKind) {
        // The kind is read ahead of the place because it decides which class is built to read the
        // rest. Without a kind byte it stays kKindUnknown and an AppLocation does the reading.
        const int32_t status = stream.readByte(kind);
        if (status != ByteStream::kOk) {
            return status;
        }
    }
    std::unique_ptr<Location> place = makeParameterPlace(*core_, kind);
    const int32_t status = place->readFrom(stream, withKind, true);
    if (status == ByteStream::kOk) {
        // The place is taken over only after a complete read; on failure it is freed here and
        // location_ stays empty, as readFrom left it.
        location_ = SharedRef<Location>(std::move(place));
    }
    return status;
}

std::unique_ptr<ScreenParameter> ScreenParameter::clone() const {
    auto copy = std::make_unique<ScreenParameter>(*core_);
    copy->name_ = name_;
    copy->type_ = type_;
    copy->hasValue_ = hasValue_;
    copy->number_ = number_;
    copy->text_ = text_;
    if (location_) {
        // The place is cloned, not shared, so a change to the copy's place does not reach this
        // one. parser_ is not copied either, since the copy is on no handler stack.
        copy->location_ = SharedRef<Location>(location_->clone());
    }
    return copy;
}

bool ScreenParameter::begin(int32_t /*mode*/, int32_t /*quote*/) { return false; }

bool ScreenParameter::startTag(const String& /*name*/, const StringMap& /*attributes*/) {
    return true;
}

bool ScreenParameter::endTag(const String& name) {
    // Clearing parser_ with the pop makes sure that one push is answered by one pop, even if
    // another end tag of this name arrives.
    if (name.equals(kParameterTag) && parser_ != nullptr) {
        parser_->popHandler();
        parser_ = nullptr;
    }
    return true;
}

bool ScreenParameter::endDocument() { return false; }

bool ScreenParameter::text(const String& elementName, const String& text) {
    // Text of elements nested inside the parameter is accepted and ignored.
    if (!elementName.equals(kParameterTag)) {
        return true;
    }
    switch (type_) {
        case kTypeInt:
        case kTypeShort:
        case kTypeByte: {
            int32_t value = 0;
            // Text that is no decimal number is reported as a failure and leaves the value as it
            // was.
            if (!text.parseInt(value, 10)) {
                return false;
            }
            // The number is kept at its full 32 bits whatever the type: "70000" in a short
            // parameter is held as 70000.
            setNumber(value);
            return true;
        }
        case kTypeFlag:
            // Only "true", in either case, sets the flag; "1" and "yes" both give 0.
            setNumber(text.equalsIgnoreCase(String("true")) ? 1 : 0);
            return true;
        case kTypeText:
            hasValue_ = true;
            // A further call replaces the text instead of adding to it.
            text_ = text;
            return true;
        default:
            return true;
    }
}

bool ScreenParameter::attach(XmlParser& parser, const String& name) {
    return begin(parser, name, StringMap());
}

}  // namespace kelvor
