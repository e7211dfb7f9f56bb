// The names of the program's 256 catalogue images and the paths of their files: prefix + name
// + suffix, for example "res/i/" + "general/all_poi" + ".png"; and the paths of branded logos.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/String.h"
#include "foundation/StringBuffer.h"

namespace kelvor {

class ImageCatalog {
public:
    static constexpr int32_t kImageCount = 256;
    // Paths are composed in a fixed buffer of this many units.
    static constexpr int32_t kMaxPathLength = 127;
    // Catalogue ids the screens ask for by name.
    static constexpr int32_t kBackground = 1;
    static constexpr int32_t kSplashScreen = 5;
    static constexpr int32_t kAllPoi = 13;

    // The table is filled at once (fillNames).
    ImageCatalog(const String& prefix, const String& suffix);
    ~ImageCatalog();

    ImageCatalog(const ImageCatalog&) = delete;
    ImageCatalog& operator=(const ImageCatalog&) = delete;

    // Allocates the table (every name empty) and fills it.
    void fillNames();
    // The name of id; a null string for an id outside the table or without a name.
    String nameOf(int32_t id) const;
    // prefix + name + suffix; an empty string for a negative id, an id without a name or a
    // path longer than kMaxPathLength.
    String imagePath(int32_t id) const;
    // prefix + "branded_poi/" + the decimal number + suffix.
    String brandedPoiPath(int32_t number) const;

private:
    String prefix_;
    String suffix_;
    std::unique_ptr<String[]> names_;
    mutable StringBuffer work_{kMaxPathLength};
};

}  // namespace kelvor
