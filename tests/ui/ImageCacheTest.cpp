/*
 * Checks when ImageCache asks its loader for an image and when it answers from its own map. The
 * fake services log each requested id and return images whose pixels hold that id, so a test can
 * see both how often an image was loaded and whether the right one came back.
 */
#include "ui/images/ImageCache.h"

#include "tests/support/FakeDrawingServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kelvor {
namespace {

// The id a scripted image was loaded for (its pixels hold it).
uint32_t loadedId(const SharedRef<Image>& image) {
    uint32_t pixel = 0;
    image->getRgb(std::span<uint32_t>(&pixel, 1), 0, 1, 0, 0, 1, 1);
    return pixel;
}

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These are the ids the loader can supply. 9 is left out and serves as the image that does
        // not exist.
        services.splashImages = {0, 1, 2, 3, 4, 5, 6, 7, 13, 255};
        cache.setLoader(&services);
    }

    // Declared before the cache, which is given its address, so it is destroyed after it.
    FakeDrawingServices services;
    ImageCache cache;
};

TEST_F(ImageCacheTest, IdsOutsideTheCatalogueNeverReachTheLoader) {
    EXPECT_FALSE(cache.getImage(256, true));
    EXPECT_FALSE(cache.getImage(-1, true));
    EXPECT_FALSE(cache.getImage(INT32_MIN, true));
    EXPECT_TRUE(services.splashLoads.empty());
    ASSERT_TRUE(cache.getImage(255, true));
    EXPECT_EQ(services.splashLoads, std::vector<int32_t>{255});
}

TEST_F(ImageCacheTest, CachedImagesLoadOnce) {
    const SharedRef<Image> first = cache.getImage(5, true);
    const SharedRef<Image> second = cache.getImage(5, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(loadedId(first), 5u);
    EXPECT_TRUE(first == second);
    // With cache off an image that is not held loads every time.
    EXPECT_TRUE(cache.getImage(6, false));
    EXPECT_TRUE(cache.getImage(6, false));
    // A missing image is not remembered: a later request tries again.
    EXPECT_FALSE(cache.getImage(9, true));
    EXPECT_FALSE(cache.getImage(9, true));
    EXPECT_EQ(services.splashLoads, (std::vector<int32_t>{5, 6, 6, 9, 9}));
    // Only 5 is held: 6 was requested without caching and 9 was not found.
    EXPECT_EQ(cache.size(), 1);

    cache.clearAll();
    EXPECT_EQ(cache.size(), 0);
    EXPECT_TRUE(cache.getImage(5, true));
    EXPECT_EQ(services.splashLoads.size(), 6u);

    // Without a loader the result is an empty reference.
    ImageCache unloaded;
    EXPECT_FALSE(unloaded.getImage(5, true));
}

TEST_F(ImageCacheTest, TheEighthImageGrowsTheMap) {
    for (int32_t id = 0; id < 7; ++id) {
        ASSERT_TRUE(cache.getImage(id, true));
    }
    EXPECT_EQ(cache.bucketCount(), 11);  // 3 x 7 = 21 is below 22
    // The map grows once three times its size reaches twice the bucket count, and 11 buckets
    // become 2 x 11 + 1 = 23.
    ASSERT_TRUE(cache.getImage(7, true));
    EXPECT_EQ(cache.bucketCount(), 23);  // 3 x 8 = 24 reaches 22
    for (int32_t id = 0; id < 8; ++id) {
        EXPECT_EQ(loadedId(cache.getImage(id, true)), static_cast<uint32_t>(id));
    }
    // Still eight loads, so the images were all found again in the larger map.
    EXPECT_EQ(services.splashLoads.size(), 8u);
}

}  // namespace
}  // namespace kelvor
