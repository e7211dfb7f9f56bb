#pragma once
// A place delivered inside a server-driven screen: a Location with a name, a phone number, an
// image name, a short and a full description and named extra fields. It reads itself from
// the subtree of its "location" element and has a stream form of its own for storing.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/Location.h"
#include "foundation/String.h"
#include "foundation/StringMap.h"
#include "foundation/XmlHandler.h"

namespace kelvor {

class ByteStream;
class RichLocationContext;
class XmlParser;

class RichLocation : public Location, public XmlHandler {
public:
    static constexpr int32_t kKindRich = 15;
    // The image the core shows for a place whose screen holds no picture under its name.
    static constexpr int32_t kDefaultImageId = 13;
    // The stream form counts the extra fields in one byte.
    static constexpr int32_t kMaxStoredFields = 255;

    explicit RichLocation(RichLocationContext& context);

    std::unique_ptr<Location> clone() const override;
    // The Location clear, then name, phone number, full description, image and fields.
    void clear() override;
    // The short description (title) when set, else the name.
    String titleText(bool longForm) const override;
    // Reads what writeTo wrote after the kind byte (which the caller has read): a class tag
    // other than 0 or any failed read leaves the place cleared (kind kept).
    [[nodiscard]] int32_t readFrom(ByteStream& stream, bool longForm, bool withList) override;
    // asLocation: the Location form with kind 3. Otherwise kind, class tag, name, latitude,
    // longitude, full description, title, phone number, image, the field count (one byte)
    // and each field's key and value, in the order of their keys, so that a place writes the
    // same bytes however often it is read and written. At most 255 fields are written (the
    // first by key), so the count byte always matches the pairs that follow it.
    [[nodiscard]] int32_t writeTo(ByteStream& stream, bool longForm,
                                  bool asLocation) const override;
    void fitTexts() override;
    String extraText() const override { return phoneNumber; }
    String detailText() const override { return text7; }
    // Same kind, position, name, phone number, image, descriptions and the same fields.
    bool equals(const Location& other) const override;
    // The screen content's picture named by image, else the default image.
    void icon(SharedRef<Image>& out, bool alternative) override;
    String displayText(bool /*longForm*/) const override { return text7; }

    // The reader of the "location" element. begin and endDocument answer false: this
    // handler only ever reads a subtree.
    bool begin(int32_t mode, int32_t quote) override;
    bool startTag(const String& name, const StringMap& attributes) override;
    bool endTag(const String& name) override;
    bool endDocument() override;
    bool text(const String& elementName, const String& text) override;
    // Takes over the parser for a "location" element (pushes itself); false for any other.
    bool attach(XmlParser& parser, const String& name) override;

    String phoneNumber;
    String name;
    String image;
    StringMap fields;
    // The name of the "locationfield" element being read.
    String currentField;

private:
    // The first count fields, ordered by key.
    std::vector<std::pair<const String*, const String*>> fieldsByKey(int32_t count) const;
    void clearRich();

    RichLocationContext* context_;
    XmlParser* parser_ = nullptr;
};

}  // namespace kelvor
