// The catalogue images the program has loaded, by id: each image is decoded once and shared
// by reference. Images that do not load are not remembered, so a later request tries again.
#pragma once

#include <cstdint>

#include "foundation/HashMap.h"
#include "foundation/IntMap.h"
#include "foundation/SharedRef.h"
#include "platform/Image.h"

namespace kelvor {

class DrawingServices;

class ImageCache {
public:
    // Catalogue ids run from 0 to this.
    static constexpr int32_t kMaxId = 255;

    ImageCache() = default;

    // The drawing services whose LoadSplashImage loads an image by catalogue id; not owned.
    void setLoader(DrawingServices* loader) { loader_ = loader; }
    // Forgets every image; the map is empty.
    void clearAll();

    // The image of id: the cached one, else the loader's, kept when cache is set and the
    // image loaded. Ids outside 0..kMaxId never reach the loader and give an empty reference,
    // as does a missing image.
    SharedRef<Image> getImage(int32_t id, bool cache);

    int32_t size() const { return map_.size(); }
    int32_t bucketCount() const { return map_.bucketCount(); }

private:
    // Bucket ((n x 3 + 1) XOR id) mod n; the ids are never negative here.
    HashMap<int32_t, SharedRef<Image>, IntKeyPolicy> map_;
    DrawingServices* loader_ = nullptr;
};

}  // namespace kelvor
