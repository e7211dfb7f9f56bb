/*
 * Describes a place by its kind: the kind selects the text, the coordinates or the image number,
 * and the context supplies the formatter, the texts and the images. The place holds a plain
 * pointer to that context and hands the same pointer to its clones, so the context has to outlive
 * them all.
 */
#include "foundation/AppLocation.h"

#include "foundation/CoordinateFormatter.h"
#include "foundation/LocationContext.h"
#include "foundation/TextSource.h"

namespace kelvor {

AppLocation::AppLocation(LocationContext& context, int32_t kind)
    : Location(kind, context.contextValue()), context_(&context) {
    setClassTag(kClassApp);
}

// The context and kind go in through the constructor, and copyTo then carries over the place's
// data.
std::unique_ptr<Location> AppLocation::clone() const {
    auto copy = std::make_unique<AppLocation>(*context_, kind);
    copyTo(*copy);
    return copy;
}

String AppLocation::displayText(bool longForm) const {
    switch (kind) {
        case 1:
        case 3:
        case 4:
        case 8:
        case 10:
            return text7;
        case 11:
        case 12: {
            // The formatter is asked for on each call and may be missing; the answer is then a
            // default String instead of coordinates.
            const CoordinateFormatter* formatter = context_->coordinateFormatter();
            if (formatter == nullptr) {
                return String();
            }
            // The separator is attached to the latitude first, and the longitude is appended after
            // it.
            const String first(
                formatter->formatCoordinate(latitude, CoordinateFormatter::kLatitude),
                longForm ? "," : "\n");
            return String(first,
                          formatter->formatCoordinate(longitude, CoordinateFormatter::kLongitude));
        }
        default: {
            const TextSource* texts = context_->textSource();
            if (texts == nullptr) {
                return String();
            }
            return texts->getText(kind == 16 ? kTextNoPosition : kTextUnknownPlace);
        }
    }
}

// Latitude and longitude must match exactly, with no tolerance. The class of the other place is
// not compared, only its fields.
bool AppLocation::equals(const Location& other) const {
    return kind == other.kind && text3.equals(other.text3) && text4.equals(other.text4) &&
           text2.equals(other.text2) && text1.equals(other.text1) && text5.equals(other.text5) &&
           text6.equals(other.text6) && latitude == other.latitude && longitude == other.longitude;
}

int32_t AppLocation::iconImageId(bool alternative) const {
    switch (kind) {
        case 1:
            return 48;
        case 3:
            return 49;
        case 4:
            return 52;
        case 8:
            return 55;
        case 10:
            return 54;
        case 11:
            return 53;
        case 12:
            // Only this kind looks at the alternative flag: 50 with it, 51 without, and 51 is also
            // the image of kind 16.
            return alternative ? 50 : 51;
        case 16:
            return 51;
        default:
            return kNoImage;
    }
}

void AppLocation::icon(SharedRef<Image>& out, bool alternative) {
    // A kind without an image still reaches getImage, with kNoImage as the id.
    context_->getImage(out, iconImageId(alternative), 1);
}

}  // namespace kelvor
