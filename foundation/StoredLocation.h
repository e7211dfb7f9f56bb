#pragma once
// The place the system keeps in its files (address book, recent locations, inbox, route end
// points): a Location with seven stored texts, a value pair, a stored kind and an icon id.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/Location.h"

namespace kelvor {

class LocationContext;

class StoredLocation : public Location {
public:
    explicit StoredLocation(LocationContext& context);

    std::unique_ptr<Location> clone() const override;
    // The Location clear, then the stored fields: texts empty, storedValue and pairLow
    // unset, pairHigh -1, iconId 1 (separator and storedKind kept).
    void clear() override;
    // storedText4 when set, else title when set, else displayText(longForm).
    String titleText(bool longForm) const override;
    // Short form: pairHigh, pairLow, storedText2, 3, 4, 5, 7, 6, the Location short form
    // with storedKind as its kind, storedValue, iconId and an empty list (count 0). Long
    // form: the Location long form, pairHigh, pairLow, the six texts, iconId, storedKind.
    // asLocation: the Location form with kind 3.
    [[nodiscard]] int32_t writeTo(ByteStream& stream, bool longForm,
                                  bool asLocation) const override;
    // The forms of writeTo; the long form's first byte (the Location kind) has been read by
    // the caller, the short form is read whole. withList reads the short form's list too (its
    // entries are dropped). Any failure clears the record and keeps kind and storedKind.
    [[nodiscard]] int32_t readFrom(ByteStream& stream, bool longForm, bool withList) override;
    void fitTexts() override;
    String extraText() const override { return storedText7; }
    String detailText() const override { return text7; }
    // Same kind, value pair and stored texts; the Location texts and position do not count.
    bool equals(const Location& other) const override;
    // The catalogue image of iconId; none for the ids below kFirstMarkImageId.
    void icon(SharedRef<Image>& out, bool alternative) override;
    // text7 when set, else storedText4 and storedText5 joined by separator.
    String displayText(bool longForm) const override;

    String separator;
    int32_t storedValue = kUnset;
    int32_t pairLow = kUnset;
    int32_t pairHigh = -1;
    String storedText1;
    String storedText2;
    String storedText3;
    String storedText4;
    String storedText5;
    String storedText6;
    String storedText7;
    int32_t storedKind = 12;  // the kind the short form carries
    int32_t iconId = 1;

    // The catalogue's first ids are whole-screen and logo pictures (the about and start
    // screens' pictures, the background): a row that took one as a place's mark would be a
    // screen tall and hide its name. A cleared record's id 1 is one of them.
    static constexpr int32_t kFirstMarkImageId = 6;

private:
    StoredLocation(const StoredLocation&) = default;

    void clearStored();
    // Both forms: the value pair and the six texts that the stream carries.
    [[nodiscard]] int32_t writePairAndTexts(ByteStream& stream) const;
    [[nodiscard]] int32_t readPairAndTexts(ByteStream& stream);
    [[nodiscard]] int32_t readShortForm(ByteStream& stream, bool withList);
    [[nodiscard]] int32_t readLongForm(ByteStream& stream);
    // The texts in stream order: 2, 3, 4, 5, 7, 6.
    std::array<String*, 6> streamTexts();
    std::array<const String*, 6> streamTexts() const;

    LocationContext* context_;
};

}  // namespace kelvor
