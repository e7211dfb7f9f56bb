#pragma once
// One country of the address search's country table: its group, display name, second text,
// region code and flag, whose image is decoded on first use and then kept.

#include <cstdint>
#include <vector>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "platform/Image.h"

namespace kelvor {

class DrawingServices;

class CountryEntry {
public:
    // The encoded flag, shared by the table and every entry (and copy) that shows it, so that
    // an entry outlives the table it came from.
    using ImageBytes = SharedRef<std::vector<uint8_t>>;

    // An entry with no texts, no image and not available.
    CountryEntry() = default;
    // An entry read from the table: available. imageBytes may be empty (no flag).
    CountryEntry(const String& group, const String& name, const String& secondText,
                 const String& regionCode, ImageBytes imageBytes, DrawingServices* imageSource);

    // Copies share the texts, the flag bytes and the decoded image.
    CountryEntry(const CountryEntry& other) = default;
    CountryEntry& operator=(const CountryEntry& other) = default;
    void assign(const CountryEntry& other) { *this = other; }

    // The group's name, which the address search compares.
    String getKey() const { return group_; }
    String getName() const { return name_; }
    String getSecondText() const { return secondText_; }
    String getRegionCode() const { return regionCode_; }
    bool isAvailable() const { return available_ != 0; }

    // The flag, decoded through the platform on the first call and kept; an empty reference
    // when the entry has no flag or its bytes do not decode (then the next call tries again).
    SharedRef<Image> getImage();

private:
    String group_;
    String name_;
    String secondText_;
    String regionCode_;
    ImageBytes imageBytes_;
    DrawingServices* imageSource_ = nullptr;
    SharedRef<Image> image_;
    uint8_t available_ = 0;
};

}  // namespace kelvor
