// What the branded logo images need of the point-of-interest category data: whether a logo
// number belongs to a known category, that category's image name and its own image. The
// category data implements it; tests fake it.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "platform/Image.h"

namespace kelvor {

class PoiImageSource {
public:
    virtual ~PoiImageSource() = default;

    virtual bool knowsNumber(int32_t number) const = 0;
    // The name under which the category's image is kept; a null string when unknown.
    virtual String categoryImageName(int32_t number) const = 0;
    // The category's own image; empty when it has none.
    virtual SharedRef<Image> categoryImage(int32_t number) = 0;
};

}  // namespace kelvor
