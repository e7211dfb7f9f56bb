#pragma once
// What a place record reaches of the application: its context value, the texts, the
// coordinate formatter and the image catalogue. The core implements it; tests fake it.

#include <cstdint>

#include "foundation/SharedRef.h"

namespace kelvor {

class CoordinateFormatter;
class Image;  // the platform's picture; records only pass references to it along
class TextSource;

class LocationContext {
public:
    virtual ~LocationContext() = default;

    // The value that every place made for this context keeps.
    virtual int32_t contextValue() const = 0;
    // Null when the application has none (yet).
    virtual const TextSource* textSource() const = 0;
    virtual const CoordinateFormatter* coordinateFormatter() const = 0;
    // Sets out to the catalogue image of imageId, or to an empty reference for an id outside
    // 0 ... 255 or an image that does not load.
    virtual void getImage(SharedRef<Image>& out, int32_t imageId, int32_t variant) = 0;
};

}  // namespace kelvor
