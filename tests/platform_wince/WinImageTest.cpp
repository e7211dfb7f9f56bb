/*
 * Checks how WinImage stores and returns pixels by building images three ways, from pixel arrays,
 * as empty mutable surfaces and from file bytes, and reading the first two back with getRgb.
 * Colours go in as 0xAARRGGBB and come back cut to 5, 6 and 5 bits for red, green and blue, so
 * expected values differ from the input. Input that cannot make an image gives a null pointer,
 * which is why tests assert on the pointer before using it.
 */
#include "platform/wince/WinImage.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Graphics.h"
#include "tests/platform_wince/Surface.h"
#include "tests/support/TempDeviceFolder.h"

namespace kelvor {
namespace {

class WinImageTest : public ::testing::Test {
protected:
    // The value is not reset afterwards, so it stays set for later tests in the same process.
    void SetUp() override { ::setenv("KELVOR_HEADLESS", "1", 1); }
    TempDeviceFolder device_;
};

TEST_F(WinImageTest, PixelsReadBackAtRgb565PrecisionWithTheirAlpha) {
    const std::vector<uint32_t> pixels = {0x80123456, 0x00ffffff, 0xff0000ff};
    const auto withAlpha = WinImage::fromPixels(pixels, 3, 1, true);
    const auto opaque = WinImage::fromPixels(pixels, 3, 1, false);
    ASSERT_TRUE(withAlpha && opaque);
    std::vector<uint32_t> out(3);
    withAlpha->getRgb(out, 0, 3, 0, 0, 3, 1);
    // The low bits are dropped and come back as zeros: red 0x12 becomes 0x10, green 0x34 keeps its
    // six bits, blue 0x56 becomes 0x50. Alpha 0x80 is kept whole.
    EXPECT_EQ(out[0], 0x80103450u);
    EXPECT_EQ(out[1], 0x00f8fcf8u);
    EXPECT_EQ(out[2], 0xff0000f8u);
    EXPECT_TRUE(withAlpha->hasAlpha());
    opaque->getRgb(out, 0, 3, 0, 0, 3, 1);
    // Without alpha the input's 0x80 is ignored and the pixel reads as opaque.
    EXPECT_EQ(out[0], 0xff103450u);
    EXPECT_EQ(out[1], 0xfff8fcf8u);
    EXPECT_FALSE(opaque->hasAlpha());
    EXPECT_FALSE(opaque->isMutable());
    EXPECT_EQ(opaque->getGraphics(), nullptr);
    // Too few pixels, or sides beyond 16 bits, make no image.
    EXPECT_EQ(WinImage::fromPixels(pixels, 2, 2, false), nullptr);
    EXPECT_EQ(WinImage::fromPixels(pixels, 0, 1, false), nullptr);
    EXPECT_EQ(WinImage::fromPixels(pixels, 0x10000, 1, false), nullptr);
}

TEST_F(WinImageTest, GetRgbWritesOnlyThePartInsideTheImageAndTheTarget) {
    std::vector<uint32_t> pixels(6);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Steps of 8 are the smallest that survive five-bit blue, so each pixel stays distinct:
        // index 5 gives 0x28.
        pixels[i] = 0xff000000u | static_cast<uint32_t>(i << 3);  // blue i
    }
    const auto image = WinImage::fromPixels(pixels, 3, 2, false);
    ASSERT_NE(image, nullptr);
    constexpr uint32_t kUntouched = 0xdeadbeef;
    std::vector<uint32_t> out(9, kUntouched);
    // A 4 x 3 rectangle from (-1, 1): its row 0 holds the image's row 1 from column 1 on.
    image->getRgb(out, 1, 4, -1, 1, 4, 3);
    // Offset 1 plus rectangle column 1 is index 2, so pixels 3, 4 and 5 land at 2 to 4. Index 1
    // belongs to x = -1, and rows 1 and 2 lie below the image.
    const std::vector<uint32_t> expected = {kUntouched,  kUntouched,  0xff000018u,
                                            0xff000020u, 0xff000028u, kUntouched,
                                            kUntouched,  kUntouched,  kUntouched};
    EXPECT_EQ(out, expected);
    // A target too small for the rectangle is written only where it has room.
    std::vector<uint32_t> small(2, kUntouched);
    image->getRgb(small, 0, 3, 0, 0, 3, 2);
    EXPECT_EQ(small, (std::vector<uint32_t>{0xff000000u, 0xff000008u}));
}

TEST_F(WinImageTest, MutableImagesAreTheSurfaceTheyDrawInto) {
    auto image = WinImage::createMutable(5, 4);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isMutable());
    EXPECT_FALSE(image->hasAlpha());
    Graphics* g = image->getGraphics();
    ASSERT_NE(g, nullptr);
    g->setColor(0x00ff00);
    g->fillRect(1, 1, 2, 2);
    g->flush();  // no window: nothing happens
    std::vector<uint32_t> out(20);
    image->getRgb(out, 0, 5, 0, 0, 5, 4);
    EXPECT_EQ(out[0], 0xff000000u);
    // With five pixels a row, index 6 is (1, 1) and 12 is (2, 2), the filled square's corners; 13
    // is (3, 2), just right of it.
    EXPECT_EQ(out[6], 0xff00fc00u);
    EXPECT_EQ(out[12], 0xff00fc00u);
    EXPECT_EQ(out[13], 0xff000000u);
    EXPECT_EQ(WinImage::createMutable(0, 4), nullptr);
}

TEST_F(WinImageTest, BytesThatAreNoPngMakeNoImage) {
    const std::vector<uint8_t> bytes = {'B', 'M', 0, 0, 0, 0};
    EXPECT_EQ(WinImage::fromBytes(bytes), nullptr);
    EXPECT_EQ(WinImage::fromBytes({}), nullptr);
}

}  // namespace
}  // namespace kelvor
