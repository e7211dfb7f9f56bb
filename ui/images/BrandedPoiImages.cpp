/*
 * Finds the image for a branded point of interest, trying its logo first, then its category's
 * image, then the general one. Logos and category images share one map, under a file path and a
 * category name respectively, so size() counts both.
 */
#include "ui/images/BrandedPoiImages.h"

#include "platform/DrawingServices.h"
#include "ui/images/ImageCache.h"
#include "ui/images/ImageCatalog.h"
#include "ui/images/PoiImageSource.h"

namespace kelvor {

BrandedPoiImages::BrandedPoiImages(DrawingServices& drawing, ImageCache& cache, PoiImageSource* poi)
    : drawing_(drawing), cache_(cache), poi_(poi) {}

BrandedPoiImages::~BrandedPoiImages() = default;

// No separator is added after the folder, so the folder must bring its own: "res/" and 42 give
// "res/branded_poi/42.png".
String BrandedPoiImages::logoKey(int32_t number) const {
    return String(String(String(drawing_.GetImageResourcePath(), "branded_poi/"), number), ".png");
}

SharedRef<Image> BrandedPoiImages::logo(int32_t number) {
    // Looked up and stored under the one key, so a logo is decoded once; one that does not
    // load is not stored and is asked for again next time.
    const String key = logoKey(number);
    SharedRef<Image> image = map_.get(key);
    if (!image) {
        image = SharedRef<Image>(drawing_.LoadImage(number));
        if (image) {
            (void)map_.put(key, image);
        }
    }
    return image;
}

bool BrandedPoiImages::load(int32_t number) { return static_cast<bool>(logo(number)); }

SharedRef<Image> BrandedPoiImages::getImage(int32_t number, bool fallback) {
    SharedRef<Image> image = logo(number);
    if (image) {
        return image;
    }
    const bool known = poi_ != nullptr && poi_->knowsNumber(number);
    if (known) {
        const String name = poi_->categoryImageName(number);
        // A category without a name has no key, so its image is fetched from the source at each
        // request.
        if (!name.isNull()) {
            image = map_.get(name);
        }
        if (!image) {
            image = poi_->categoryImage(number);
            if (image && !name.isNull()) {
                (void)map_.put(name, image);
            }
        }
        // A known number ends here even when its category image is empty; fallback applies only to
        // unknown numbers.
        return image;
    }
    if (fallback) {
        return cache_.getImage(ImageCatalog::kAllPoi, true);
    }
    return image;
}

}  // namespace kelvor
