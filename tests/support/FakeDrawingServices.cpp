/*
 * Makes fonts and images without any real drawing system. Requests for fonts, splash images and
 * logos are logged, and the images built from a size, from bytes or from pixels are counted in
 * imagesMade. Refused input gives null, so callers can be tested on that path too.
 */
#include "tests/support/FakeDrawingServices.h"

#include "platform/Font.h"
#include "tests/support/FakeImage.h"
#include "tests/support/FixedWidthFont.h"

namespace kelvor {

namespace {

// Answers null unless the test listed the id. All 16 pixels of the 4 by 4 image hold the id, so a
// test can tell from the pixels which image was loaded.
std::unique_ptr<Image> scriptedImage(const std::set<int32_t>& present, int32_t id) {
    if (present.count(id) == 0) {
        return nullptr;
    }
    auto image = std::make_unique<FakeImage>(4, 4);
    image->pixels().assign(16, static_cast<uint32_t>(id));
    return image;
}

}  // namespace

std::unique_ptr<Font> FakeDrawingServices::CreateFont(int32_t style, int32_t sizeCode) {
    fontRequests.push_back({style, sizeCode});
    return std::make_unique<FixedWidthFont>(FixedWidthFont::heightOfSize(sizeCode),
                                            FixedWidthFont::kDefaultWidth, style, sizeCode);
}

std::unique_ptr<Image> FakeDrawingServices::CreateMutableImage(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    ++imagesMade;
    return std::make_unique<FakeImage>(width, height, true);
}

std::unique_ptr<Image> FakeDrawingServices::LoadSplashImage(int32_t kind) {
    // Logged before the lookup, so a load that finds nothing is seen as well.
    splashLoads.push_back(kind);
    return scriptedImage(splashImages, kind);
}

std::unique_ptr<Image> FakeDrawingServices::CreateImageFromBytes(std::span<const uint8_t> bytes) {
    if (!imagesDecode || bytes.empty()) {
        return nullptr;
    }
    ++imagesMade;
    // The bytes are not decoded: the size is the one the test set, and the bytes are kept for
    // comparison.
    auto image = std::make_unique<FakeImage>(decodedWidth, decodedHeight);
    image->sourceBytes().assign(bytes.begin(), bytes.end());
    return image;
}

std::unique_ptr<Image> FakeDrawingServices::CreateImageFromPixels(std::span<const uint32_t> pixels,
                                                                  int32_t width, int32_t height,
                                                                  bool hasAlpha) {
    // Widened before multiplying, because 65536 by 65536 would not fit in 32 bits. Surplus pixels
    // are allowed: of 6 given for a 2 by 2 image, the first 4 are taken.
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return nullptr;
    }
    ++imagesMade;
    auto image = std::make_unique<FakeImage>(width, height, false, hasAlpha);
    image->pixels().assign(pixels.begin(),
                           pixels.begin() + static_cast<std::ptrdiff_t>(width) * height);
    return image;
}

std::unique_ptr<Image> FakeDrawingServices::LoadImage(int32_t id) {
    logoLoads.push_back(id);
    return scriptedImage(logoImages, id);
}

}  // namespace kelvor
