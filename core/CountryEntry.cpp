/*
 * Keeps a country's flag encoded until getImage() first needs it, so building the table costs no
 * decoding.
 */
#include "core/CountryEntry.h"

#include "platform/DrawingServices.h"

#include <span>
#include <utility>

namespace kelvor {

CountryEntry::CountryEntry(const String& group, const String& name, const String& secondText,
                           const String& regionCode, ImageBytes imageBytes,
                           DrawingServices* imageSource)
    : group_(group),
      name_(name),
      secondText_(secondText),
      regionCode_(regionCode),
      imageBytes_(std::move(imageBytes)),
      imageSource_(imageSource),
      available_(1) {}

SharedRef<Image> CountryEntry::getImage() {
    // The image belongs to this entry: a copy made before the first decoding decodes for itself,
    // one made later shares the result.
    if (image_) {
        return image_;
    }
    // A default-built entry has neither bytes nor a source.
    if (imageBytes_.isEmpty() || imageSource_ == nullptr) {
        return SharedRef<Image>();
    }
    const std::vector<uint8_t>& bytes = *imageBytes_;
    image_ = SharedRef<Image>(imageSource_->CreateImageFromBytes(std::span(bytes)));
    return image_;
}

}  // namespace kelvor
