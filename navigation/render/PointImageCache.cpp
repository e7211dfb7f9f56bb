/*
 * Looks a point up in its bucket and, on a miss, copies the provider's image over the bucket's
 * next slot in turn.
 */
#include "navigation/render/PointImageCache.h"

#include <cstdlib>

#include "foundation/SharedRef.h"
#include "navigation/render/RendererServices.h"
#include "platform/Image.h"

namespace kelvor {

// The reference points into the cache, so a later miss in the same bucket or clear() can change
// what it shows.
const OffscreenRenderer::CachedImage& PointImageCache::imageFor(int32_t id,
                                                                RendererServices& provider) {
    // The remainder keeps the sign of id: -12 gives -1, which abs turns into bucket 1.
    Bucket& bucket = buckets_[static_cast<size_t>(std::abs(id % kBuckets))];
    for (const Entry& entry : bucket.entries) {
        if (entry.id == id && id >= 0) {
            return entry.image;
        }
    }
    // A negative id never matches above, so each such call takes a slot.
    Entry& entry = bucket.entries[static_cast<size_t>(bucket.next)];
    bucket.next = (bucket.next + 1) % kPerBucket;
    SharedRef<Image> image;
    provider.pointImage(image, id);
    entry.id = id;
    OffscreenRenderer::copyImage(image.get(), entry.image);
    return entry.image;
}

void PointImageCache::clear() {
    for (Bucket& bucket : buckets_) {
        for (Entry& entry : bucket.entries) {
            entry.id = -1;
            entry.image = {};
        }
        bucket.next = 0;
    }
}

}  // namespace kelvor
