/*
 * Keeps a place with a name, phone number, image text and a map of extra key and value texts, and
 * moves it between objects, byte records and XML. writeTo and readFrom walk the same sequence,
 * except that the caller reads the kind byte first, so a change to one needs the same change in
 * the other. For XML, attach makes the object the parser's handler, startTag remembers a field's
 * name, text stores the contents, and the closing location tag hands the parser back. The context
 * is held by pointer and passed on to clones, so it must outlive them all.
 */
#include "foundation/RichLocation.h"

#include "foundation/ByteStream.h"
#include "foundation/RichLocationContext.h"
#include "foundation/XmlParser.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kelvor {
namespace {

constexpr int32_t kFieldBuckets = 11;

bool sameText(const String& a, const String& b) { return a.equals(b); }

}  // namespace

// Answers pointers into the map's own strings, so the list is usable only while fields is left
// unchanged.
std::vector<std::pair<const String*, const String*>> RichLocation::fieldsByKey(
    int32_t count) const {
    // The map's own order follows its buckets and, within one, the order of the puts, which a
    // reload reverses: the record would change each time it is read and written again.
    std::vector<std::pair<const String*, const String*>> sorted;
    sorted.reserve(static_cast<size_t>(fields.size()));
    fields.forEach(
        [&sorted](const String& key, const String& value) { sorted.emplace_back(&key, &value); });
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first->compare(*b.first) < 0; });
    // Cut after sorting, so that the lowest keys are kept and the same fields are dropped on every
    // write.
    if (count < static_cast<int32_t>(sorted.size())) sorted.resize(static_cast<size_t>(count));
    return sorted;
}

RichLocation::RichLocation(RichLocationContext& context)
    : Location(kKindRich, context.contextValue()),
      fields(kFieldBuckets, String()),
      context_(&context) {
    clearRich();
    // writeTo stores this tag as the second byte and readFrom accepts only this value, so the two
    // must change together.
    setClassTag(kClassLocation);
}

// copyTo carries the base members; those added by this class are copied by hand, and a new one
// must be added here too. parser_ is not carried over, so a copy made during a parse is not itself
// the active handler.
std::unique_ptr<Location> RichLocation::clone() const {
    auto copy = std::make_unique<RichLocation>(*context_);
    copyTo(*copy);
    copy->phoneNumber = phoneNumber;
    copy->name = name;
    copy->image = image;
    copy->currentField = currentField;
    fields.forEach(
        [&copy](const String& key, const String& value) { copy->fields.put(key, value); });
    return copy;
}

void RichLocation::clear() {
    Location::clear();
    clearRich();
}

// Separate from clear so that the constructor can use it without running the base clearing again.
void RichLocation::clearRich() {
    phoneNumber.clear();
    name.clear();
    text7.clear();
    image.clear();
    fields.clear();
}

void RichLocation::fitTexts() {
    Location::fitTexts();
    for (String* text : {&phoneNumber, &name, &image}) {
        *text = ByteStream::fitText(*text);
    }
    // Cutting can change a key, so the map is rebuilt rather than edited during the walk. The list
    // holds its own strings, which survive the clearing of fields.
    std::vector<std::pair<String, String>> fitted;
    fields.forEach([&fitted](const String& key, const String& value) {
        fitted.emplace_back(ByteStream::fitText(key), ByteStream::fitText(value));
    });
    fields.clear();
    for (const auto& [key, value] : fitted) {
        fields.put(key, value);
    }
}

// Falls back to the name, even an empty one, whichever form is asked for.
String RichLocation::titleText(bool /*longForm*/) const {
    return !title.isNull() && title.length() > 0 ? title : name;
}

// After the first failed write the remaining steps are skipped and that status is answered.
int32_t RichLocation::writeTo(ByteStream& stream, bool longForm, bool asLocation) const {
    // The plain form has no room for name, phoneNumber, image or the fields, so they are lost to
    // whoever reads it back.
    if (asLocation) {
        return writeLocationForm(stream, longForm, kKindAsLocation);
    }
    int32_t status = stream.writeByte(kind);
    if (status == ByteStream::kOk) {
        status = stream.writeByte(classTag());
    }
    if (status == ByteStream::kOk) {
        status = stream.writeString(name);
    }
    if (status == ByteStream::kOk) {
        status = stream.writeInt(latitude);
    }
    if (status == ByteStream::kOk) {
        status = stream.writeInt(longitude);
    }
    // This order is part of the stored form; readFrom lists the same four texts.
    for (const String* text : {&text7, &title, &phoneNumber, &image}) {
        if (status == ByteStream::kOk) {
            status = stream.writeString(*text);
        }
    }
    // The count has one byte: more fields than it can count are left out rather than
    // written behind a count that would misread the rest of the record.
    const int32_t count = fields.size() < kMaxStoredFields ? fields.size() : kMaxStoredFields;
    if (status == ByteStream::kOk) {
        status = stream.writeByte(count);
    }
    for (const auto& [key, value] : fieldsByKey(count)) {
        if (status != ByteStream::kOk) {
            break;
        }
        status = stream.writeString(*key);
        if (status == ByteStream::kOk) {
            status = stream.writeString(*value);
        }
    }
    return status;
}

// Both switches are ignored because the record has a single form. Base members outside the record,
// such as text1 to text6 and value1 to value4, keep what they held after a successful read.
int32_t RichLocation::readFrom(ByteStream& stream, bool /*longForm*/, bool /*withList*/) {
    // Clearing on each failure keeps a half-read record from being taken for a place.
    auto fail = [this](int32_t status) {
        clear();
        return status;
    };
    uint8_t classByte = 0;
    if (const int32_t status = stream.readByte(classByte); status != ByteStream::kOk) {
        return fail(status);
    }
    // Another class tag means another layout, so reading stops before its bytes are taken for a
    // name.
    if (classByte != kClassLocation) {
        return fail(kErrBadRecord);
    }
    if (const int32_t status = stream.readString(name); status != ByteStream::kOk) {
        return fail(status);
    }
    for (int32_t* field : {&latitude, &longitude}) {
        if (const int32_t status = stream.readInt(*field); status != ByteStream::kOk) {
            return fail(status);
        }
    }
    for (String* text : {&text7, &title, &phoneNumber, &image}) {
        if (const int32_t status = stream.readString(*text); status != ByteStream::kOk) {
            return fail(status);
        }
    }
    uint8_t count = 0;
    if (const int32_t status = stream.readByte(count); status != ByteStream::kOk) {
        return fail(status);
    }
    // Without this, fields from the object's earlier content would mix with those of the record.
    fields.clear();
    for (int32_t i = 0; i < count; ++i) {
        String key;
        String value;
        if (const int32_t status = stream.readString(key); status != ByteStream::kOk) {
            return fail(status);
        }
        if (const int32_t status = stream.readString(value); status != ByteStream::kOk) {
            return fail(status);
        }
        fields.put(key, value);
    }
    return ByteStream::kOk;
}

bool RichLocation::equals(const Location& other) const {
    const auto* rich = dynamic_cast<const RichLocation*>(&other);
    if (rich == nullptr) {
        return false;
    }
    if (rich == this) {
        return true;
    }
    // Compares just what the record stores, so a place equals its reloaded copy. Differences in
    // text1 to text6 or in currentField do not count.
    if (kind != rich->kind || latitude != rich->latitude || longitude != rich->longitude ||
        !sameText(name, rich->name) || !sameText(phoneNumber, rich->phoneNumber) ||
        !sameText(image, rich->image) || !sameText(title, rich->title) ||
        !sameText(text7, rich->text7)) {
        return false;
    }
    // Every field of this place must be in the other with the same value; with equal
    // counts that makes the comparison hold both ways.
    if (fields.size() != rich->fields.size()) {
        return false;
    }
    bool same = true;
    fields.forEach([&](const String& key, const String& value) {
        const String* theirs = rich->fields.find(key);
        // The walk cannot be stopped early; testing same first skips further value comparisons
        // once a mismatch is found.
        if (same && (theirs == nullptr || !theirs->equals(value))) {
            same = false;
        }
    });
    return same;
}

// out can still be empty afterwards, when the default image does not load either.
void RichLocation::icon(SharedRef<Image>& out, bool /*alternative*/) {
    context_->getCdeckImage(out, image);
    if (out.isEmpty()) {
        context_->getImage(out, kDefaultImageId, 0);
    }
}

bool RichLocation::begin(int32_t /*mode*/, int32_t /*quote*/) { return false; }

bool RichLocation::endDocument() { return false; }

// Any other element is refused with the parser untouched. Once attached, both this object and the
// parser must stay alive until the closing tag ends the link.
bool RichLocation::attach(XmlParser& parser, const String& elementName) {
    if (!elementName.equals("location")) {
        return false;
    }
    parser_ = &parser;
    parser.pushHandler(*this);
    return true;
}

bool RichLocation::startTag(const String& elementName, const StringMap& attributes) {
    if (elementName.equals("locationfield")) {
        // Attributes are passed only here, so the name waits in currentField until text brings the
        // field's content.
        const String* fieldName = attributes.find(String("name"));
        currentField = fieldName != nullptr ? *fieldName : String("");
    }
    return true;
}

bool RichLocation::endTag(const String& elementName) {
    // Inner elements end here too, but only location gives up the handler. Resetting parser_ keeps
    // a second closing tag from popping someone else's handler.
    if (elementName.equals("location") && parser_ != nullptr) {
        parser_->popHandler();
        parser_ = nullptr;
    }
    return true;
}

// A call replaces what an earlier one stored for a simple element, so the content has to arrive
// whole. Unknown elements are passed over and still answer true.
bool RichLocation::text(const String& elementName, const String& content) {
    if (elementName.equals("name")) {
        name = content;
    } else if (elementName.equals("img")) {
        image = content;
    } else if (elementName.equals("phonenumber")) {
        phoneNumber = content;
    } else if (elementName.equals("latitude") || elementName.equals("longitude")) {
        // Microdegrees; a text that is not a number leaves the coordinate as it was.
        int32_t value = 0;
        // Parsed into a local first, so the member is assigned only after the whole conversion
        // succeeds.
        if (content.trim().parseInt(value, 10)) {
            (elementName.equals("latitude") ? latitude : longitude) = value;
        }
    } else if (elementName.equals("shortdescription")) {
        // titleText prefers this text over the name.
        title = content;
    } else if (elementName.equals("fulldescription")) {
        text7 = content;
    } else if (elementName.equals("locationfield") && !currentField.isNull()) {
        // currentField is not reset afterwards; the next locationfield tag replaces it.
        fields.put(currentField, content);
    }
    return true;
}

}  // namespace kelvor
