// The logos of branded points of interest, loaded by number and kept until the core ends,
// falling back to the category's image or the catalogue's general point-of-interest image.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/StringRefMap.h"
#include "platform/Image.h"

namespace kelvor {

class DrawingServices;
class ImageCache;
class PoiImageSource;

class BrandedPoiImages {
public:
    // All three must outlive this object; poi may be null (no category data).
    BrandedPoiImages(DrawingServices& drawing, ImageCache& cache, PoiImageSource* poi);
    ~BrandedPoiImages();

    BrandedPoiImages(const BrandedPoiImages&) = delete;
    BrandedPoiImages& operator=(const BrandedPoiImages&) = delete;

    // The category data, once it is loaded (null: none); it must outlive its use here.
    void setPoiSource(PoiImageSource* poi) { poi_ = poi; }
    // Loads the logo of number unless it is held; whether it is held afterwards.
    bool load(int32_t number);
    // The logo of number, loaded once; without one, the image of the number's category when
    // the category data knows the number, else (when fallback is set) the catalogue's
    // general point-of-interest image; empty when none applies.
    SharedRef<Image> getImage(int32_t number, bool fallback);

    // The key a logo is kept under: the image folder + "branded_poi/" + number + ".png".
    String logoKey(int32_t number) const;
    int32_t size() const { return map_.size(); }

private:
    SharedRef<Image> logo(int32_t number);

    DrawingServices& drawing_;
    ImageCache& cache_;
    PoiImageSource* poi_;
    StringRefMap<Image> map_;
};

}  // namespace kelvor
