/*
 * Serves images by id from a map and asks the loader for those not held.
 */
#include "ui/images/ImageCache.h"

#include "platform/DrawingServices.h"

namespace kelvor {

void ImageCache::clearAll() { map_ = HashMap<int32_t, SharedRef<Image>, IntKeyPolicy>(); }

SharedRef<Image> ImageCache::getImage(int32_t id, bool cache) {
    if (id < 0 || id > kMaxId) {
        return SharedRef<Image>();
    }
    // The cache is consulted before the loader, so held images are still served when no loader is
    // set.
    if (const SharedRef<Image>* cached = map_.find(id); cached != nullptr && *cached) {
        return *cached;
    }
    if (loader_ == nullptr) {
        return SharedRef<Image>();
    }
    SharedRef<Image> image(loader_->LoadSplashImage(id));
    if (cache && image) {
        (void)map_.put(id, image);
    }
    return image;
}

}  // namespace kelvor
