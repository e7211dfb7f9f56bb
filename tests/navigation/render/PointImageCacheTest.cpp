#include "navigation/render/PointImageCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "tests/navigation/render/RendererFixtures.h"
#include "tests/support/FakeImage.h"

namespace kelvor {
namespace {

SharedRef<Image> solidIcon(uint32_t argb) {
    auto icon = std::make_unique<FakeImage>(2, 2, false, true);
    icon->pixels().assign(4, argb);
    return SharedRef<Image>(std::move(icon));
}

// A point's image is asked for once and kept; a bucket (ids equal modulo 11) keeps its eight
// newest points, so a long drive past many points holds a bounded number of images.
TEST(PointImageCacheTest, KeepsEachPointsImageUntilItsBucketIsFull) {
    test::TestRendererServices provider;
    provider.pointIcon = solidIcon(0x80FF0000u);
    PointImageCache cache;
    const OffscreenRenderer::CachedImage& first = cache.imageFor(0, provider);
    EXPECT_EQ(first.width, 2);
    EXPECT_EQ(first.pixels[0], 0x80FF0000u);
    for (int32_t k = 1; k < PointImageCache::kPerBucket; ++k) {
        (void)cache.imageFor(k * PointImageCache::kBuckets, provider);
    }
    (void)cache.imageFor(0, provider);
    EXPECT_EQ(provider.pointsAsked.size(), 8u);
    // A ninth point of the bucket takes the place of the oldest one; other buckets keep theirs.
    (void)cache.imageFor(1, provider);
    (void)cache.imageFor(8 * PointImageCache::kBuckets, provider);
    (void)cache.imageFor(1, provider);
    (void)cache.imageFor(7 * PointImageCache::kBuckets, provider);
    EXPECT_EQ(provider.pointsAsked.size(), 10u);
    (void)cache.imageFor(0, provider);
    EXPECT_EQ(provider.pointsAsked.size(), 11u);
    EXPECT_EQ(provider.pointsAsked.back(), 0);
}

// A point without an image is remembered as such; clear forgets every point.
TEST(PointImageCacheTest, RemembersAPointWithoutAnImageUntilCleared) {
    test::TestRendererServices provider;
    PointImageCache cache;
    EXPECT_TRUE(cache.imageFor(5, provider).empty());
    EXPECT_TRUE(cache.imageFor(5, provider).empty());
    EXPECT_EQ(provider.pointsAsked.size(), 1u);
    provider.pointIcon = solidIcon(0xFF00FF00u);
    cache.clear();
    EXPECT_FALSE(cache.imageFor(5, provider).empty());
    EXPECT_EQ(provider.pointsAsked.size(), 2u);
}

}  // namespace
}  // namespace kelvor
