#include "ui/images/BrandedPoiImages.h"

#include "tests/support/FakeDrawingServices.h"
#include "tests/support/FakeImage.h"
#include "ui/images/ImageCache.h"
#include "ui/images/PoiImageSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvor {
namespace {

// Category data that knows number 50 (image name "cat_fuel") and counts the images it makes.
class FakePoiImages final : public PoiImageSource {
public:
    bool knowsNumber(int32_t number) const override { return number == 50; }
    String categoryImageName(int32_t number) const override {
        return number == 50 ? String("cat_fuel") : String();
    }
    SharedRef<Image> categoryImage(int32_t number) override {
        ++imagesMade;
        return number == 50 ? SharedRef<Image>(std::make_unique<FakeImage>(2, 2))
                            : SharedRef<Image>();
    }
    int32_t imagesMade = 0;
};

class BrandedPoiImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        services.logoImages = {17};
        services.splashImages = {13};
        cache.setLoader(&services);
    }

    FakeDrawingServices services;
    ImageCache cache;
    FakePoiImages poi;
    BrandedPoiImages logos{services, cache, &poi};
};

TEST_F(BrandedPoiImagesTest, ALogoAskedTwiceLoadsOnce) {
    const SharedRef<Image> first = logos.getImage(17, true);
    const SharedRef<Image> second = logos.getImage(17, true);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(services.logoLoads, std::vector<int32_t>{17});
    EXPECT_TRUE(logos.load(17));
    EXPECT_EQ(services.logoLoads.size(), 1u);
    EXPECT_EQ(logos.size(), 1);
    const auto key = logos.logoKey(17).toMultiByte();
    EXPECT_STREQ(key.get(), "res/i/branded_poi/17.png");
}

TEST_F(BrandedPoiImagesTest, FallsBackToTheCategoryOrTheGeneralImage) {
    // A known number without a logo: its category's image, made once and kept by name.
    const SharedRef<Image> category = logos.getImage(50, true);
    ASSERT_TRUE(category);
    EXPECT_TRUE(logos.getImage(50, false) == category);
    EXPECT_EQ(poi.imagesMade, 1);
    EXPECT_TRUE(services.splashLoads.empty());

    // An unknown number without a logo: the catalogue's general image 13, when asked.
    EXPECT_FALSE(logos.getImage(99, false));
    const SharedRef<Image> general = logos.getImage(99, true);
    ASSERT_TRUE(general);
    EXPECT_TRUE(general == cache.getImage(13, true));
    EXPECT_EQ(services.splashLoads, std::vector<int32_t>{13});

    // Logos that do not load are asked for again each time, never kept.
    EXPECT_FALSE(logos.load(99));
    EXPECT_EQ(services.logoLoads, (std::vector<int32_t>{50, 50, 99, 99, 99}));

    BrandedPoiImages withoutData(services, cache, nullptr);
    EXPECT_TRUE(withoutData.getImage(50, true) == general);
}

}  // namespace
}  // namespace kelvor
