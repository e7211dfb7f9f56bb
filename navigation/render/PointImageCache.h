#pragma once
// The map view's images of the points of interest, kept by the point's index in the route's
// point table so that a frame asks the image provider only for points it has not met yet. The
// index picks one of 11 buckets; a full bucket gives up its oldest entry, so that a long drive
// past many points keeps at most 11 x 8 images. A point the provider has no image for is kept
// as an empty image, and is not asked for again.

#include <array>
#include <cstdint>

#include "navigation/render/OffscreenRenderer.h"

namespace kelvor {

class RendererServices;

class PointImageCache {
public:
    static constexpr int32_t kBuckets = 11;
    static constexpr int32_t kPerBucket = 8;

    // The pixels of point id's image, from the cache or else from the provider.
    const OffscreenRenderer::CachedImage& imageFor(int32_t id, RendererServices& provider);
    void clear();

private:
    struct Entry {
        int32_t id = -1;
        OffscreenRenderer::CachedImage image;
    };
    struct Bucket {
        std::array<Entry, kPerBucket> entries;
        int32_t next = 0;  // the entry a miss replaces
    };

    std::array<Bucket, kBuckets> buckets_;
};

}  // namespace kelvor
