#pragma once
// A place the application makes to show (the session's end points, search and message
// results): it describes itself by its kind through the application's texts and images.

#include <cstdint>
#include <memory>

#include "foundation/Location.h"

namespace kelvor {

class LocationContext;

class AppLocation : public Location {
public:
    // Text ids of the descriptions for kind 16 and for kinds without a description.
    static constexpr int32_t kTextNoPosition = 324;
    static constexpr int32_t kTextUnknownPlace = 266;
    // What iconImageId answers for kinds without an image.
    static constexpr int32_t kNoImage = -1;

    AppLocation(LocationContext& context, int32_t kind);

    std::unique_ptr<Location> clone() const override;
    // Kinds 1, 3, 4, 8 and 10: text7; 11 and 12: the formatted latitude and longitude, joined
    // by "," in the long form and a line break in the short one; 16: text 324; others: 266.
    String displayText(bool longForm) const override;
    // Same kind, address texts 1 to 6 and position; text7, title and values do not count.
    bool equals(const Location& other) const override;
    void icon(SharedRef<Image>& out, bool alternative) override;

    // The catalogue image that marks this kind, or kNoImage.
    int32_t iconImageId(bool alternative) const;

private:
    LocationContext* context_;
};

}  // namespace kelvor
