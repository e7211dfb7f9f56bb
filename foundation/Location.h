#pragma once
// The base record of every place: a kind, seven address texts, a position and a few
// attributes, with the one stream form that all places share.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

#include "foundation/SharedRef.h"
#include "foundation/String.h"

namespace kelvor {

class ByteStream;
class Image;

class Location {
public:
    // Marks a coordinate or value that is not set.
    static constexpr int32_t kUnset = std::numeric_limits<int32_t>::min();

    static constexpr int32_t kKindUnknown = -1;
    // The kind a subclass writes when asked for the plain location form.
    static constexpr int32_t kKindAsLocation = 3;
    static constexpr int32_t kKindCoordinates = 11;
    static constexpr int32_t kKindStored = 13;
    // The kinds that the record's one kind byte holds.
    static constexpr int32_t kMinStoredKind = -128;
    static constexpr int32_t kMaxStoredKind = 127;

    // A read status beside the stream's own: a count in the record that cannot be right.
    static constexpr int32_t kErrBadRecord = -16;

    // Which class a record belongs to.
    static constexpr int32_t kClassLocation = 0;
    static constexpr int32_t kClassApp = 3;
    static constexpr int32_t kClassStored = 4;

    // Texts empty, position and values unset; kinds 11, 12 and 16 start with flag false.
    Location(int32_t kind, int32_t contextValue);
    virtual ~Location() = default;

    // A new record of the same class with the same content.
    virtual std::unique_ptr<Location> clone() const = 0;
    // Copies kind, texts, position, values, byteValue, flag and title into target.
    virtual void copyTo(Location& target) const;
    // Takes the seven texts and the title of the held location, then lets go of the holder.
    virtual void copyTextsFrom(SharedRef<Location>& holder);
    // Texts and title empty, position and values unset, byteValue 2, flag true; kind kept.
    virtual void clear();
    // The first two characters of text1 (the state code): null when text1 is shorter.
    virtual String countryCode() const;
    // text1 from its third character; null when shorter or "--" (no region).
    virtual String regionCode() const;
    // title when set, else displayText(longForm).
    virtual String titleText(bool longForm) const;
    String fullText() const { return displayText(true); }
    // Sets kind from what is filled in (text5, text4, text3, text2, then the position) and
    // answers it.
    virtual int32_t deriveKind();
    // Reads the record after its kind byte (which the caller has read to pick the class). On
    // a failed read the record is cleared (kind kept) and the status answered.
    [[nodiscard]] virtual int32_t readFrom(ByteStream& stream, bool longForm, bool withList);
    // Writes the record, its kind byte first. asLocation asks a subclass for the plain
    // location form, which this class always writes.
    [[nodiscard]] virtual int32_t writeTo(ByteStream& stream, bool longForm, bool asLocation) const;
    // Cuts every text the record writes to what its stored form holds (ByteStream::fitText),
    // so that a place kept from outside always writes and reads back.
    virtual void fitTexts();
    // Whether a record's kind byte holds kind: it is read back as one signed byte.
    static bool isStorableKind(int32_t kind) {
        return kind >= kMinStoredKind && kind <= kMaxStoredKind;
    }
    virtual String extraText() const { return String(); }
    virtual String detailText() const { return String(); }
    virtual bool equals(const Location& other) const = 0;
    // Sets out to the image that marks the place (empty when there is none).
    virtual void icon(SharedRef<Image>& out, bool alternative) = 0;
    virtual String displayText(bool longForm) const = 0;

    int32_t classTag() const { return classTag_; }
    int32_t contextValue() const { return contextValue_; }

    int32_t kind;
    String text1;  // state code: two letters of the country, two of the region ("GB--")
    String text2;
    String text3;
    String text4;
    String text5;
    String text6;
    String text7;  // the description line
    int32_t latitude = kUnset;
    int32_t longitude = kUnset;
    int32_t value1 = kUnset;
    int32_t value2 = kUnset;
    int32_t value3 = kUnset;
    int32_t value4 = kUnset;
    int8_t byteValue = 2;
    bool flag = true;
    String title;  // a name given to the place; only the long form keeps it

protected:
    Location(const Location&) = default;
    Location& operator=(const Location&) = default;

    void setClassTag(int32_t classTag) { classTag_ = classTag; }
    // The shared form with kindByte as its first byte.
    [[nodiscard]] int32_t writeLocationForm(ByteStream& stream, bool longForm,
                                            int32_t kindByte) const;
    // The shared form after the kind byte; stops at the first failed read and answers it,
    // leaving the caller to clear.
    [[nodiscard]] int32_t readLocationForm(ByteStream& stream, bool longForm);
    // The seven texts in order, for the operations that treat them alike.
    std::array<String*, 7> texts();
    std::array<const String*, 7> texts() const;

private:
    void clearLocation();

    int32_t classTag_ = kClassLocation;
    int32_t contextValue_;
};

}  // namespace kelvor
