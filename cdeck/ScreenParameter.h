// One named, typed value of the server-driven screens: read from a "screenparameter" element,
// made from a form field, or kept in a page's history file; forms carry them to the server.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/StringMap.h"
#include "foundation/XmlHandler.h"

namespace kelvor {

class ByteStream;
class Location;
class NavigatorCore;
class XmlParser;

// Stream forms: name (string), type (one byte), then by type: 0 a 32-bit integer, 1 one byte
// flag, 2 16 bits, 3 one byte, 4 a string (empty when no value), 5 a location. A parameter of
// types 0-3 without a value writes 0, one of type 5 without a place the place of kind -1: the
// readers always read a value of the type. Any other type writes no value.
//
// Locations: writeTo hands the location its own write with (withKind, !withKind), so with
// withKind it writes its full form, kind byte first; without it the plain location form, whose
// first byte is the kind too (3 for a stored or rich place). readFrom reads the kind byte
// itself only with withKind, to pick the class (13 stored, 15 rich, else an application place
// of that kind); without withKind it makes an application place of kind -1 and lets it read.
// So history files (withKind) read back what they wrote, while a form's bytes (written without
// withKind) would not read back here: the client never reads a form, only the stand-in server
// does, from the writer's bytes.
class ScreenParameter : public XmlHandler {
public:
    static constexpr int8_t kTypeUnset = -1;
    static constexpr int8_t kTypeInt = 0;
    static constexpr int8_t kTypeFlag = 1;
    static constexpr int8_t kTypeShort = 2;
    static constexpr int8_t kTypeByte = 3;
    static constexpr int8_t kTypeText = 4;
    static constexpr int8_t kTypeLocation = 5;
    // readFrom's answer for a type outside 0..5.
    static constexpr int32_t kErrBadType = -20;

    explicit ScreenParameter(NavigatorCore& core);
    ~ScreenParameter() override;

    ScreenParameter(const ScreenParameter&) = delete;
    ScreenParameter& operator=(const ScreenParameter&) = delete;

    // Only for "screenparameter" (false otherwise): pushes itself on the parser, takes "name"
    // lower-cased and "type" in radix 10 keeping its low 8 bits. True only when both are there
    // and "type" parsed.
    bool begin(XmlParser& parser, const String& tag, const StringMap& attributes);

    [[nodiscard]] int32_t writeTo(ByteStream& stream, bool withKind) const;
    // Reads name, type and value; non-zero on a failed read or a type outside 0..5.
    [[nodiscard]] int32_t readFrom(ByteStream& stream, bool withKind);
    // Same owner, name, type and value, with a copy of the location.
    [[nodiscard]] std::unique_ptr<ScreenParameter> clone() const;

    const String& name() const { return name_; }
    void setName(const String& name) { name_ = name; }
    int8_t type() const { return type_; }
    // Sets the type and drops the value and the location.
    void setType(int8_t type);
    bool hasValue() const { return hasValue_; }
    // Types 0, 2 and 3 (1 too, as 0 or 1); 0 without value.
    int32_t intValue() const { return hasValue_ ? number_ : 0; }
    bool flagValue() const { return hasValue_ && number_ != 0; }
    // Type 4; null without value.
    const String& textValue() const { return text_; }
    const SharedRef<Location>& location() const { return location_; }

    // Each sets the type that holds such a value, and the value.
    void setInt(int32_t value);
    void setFlag(bool value);
    void setText(const String& value);
    void setLocation(SharedRef<Location> location);

    // XmlHandler: the element's text builds the value; the end tag pops the parser.
    bool begin(int32_t mode, int32_t quote) override;
    bool startTag(const String& name, const StringMap& attributes) override;
    bool endTag(const String& name) override;
    bool endDocument() override;
    bool text(const String& elementName, const String& text) override;
    bool attach(XmlParser& parser, const String& name) override;

private:
    void setNumber(int32_t value);
    [[nodiscard]] int32_t writeValue(ByteStream& stream, bool withKind) const;
    [[nodiscard]] int32_t readValue(ByteStream& stream, bool withKind);
    [[nodiscard]] int32_t readLocation(ByteStream& stream, bool withKind);
    void dropValue();

    NavigatorCore* core_;
    XmlParser* parser_ = nullptr;
    String name_;
    int8_t type_ = kTypeUnset;
    // Types 0-3 keep their value here (a flag as 0 or 1), type 4 in text_.
    bool hasValue_ = false;
    int32_t number_ = 0;
    String text_;
    SharedRef<Location> location_;
};

}  // namespace kelvor
