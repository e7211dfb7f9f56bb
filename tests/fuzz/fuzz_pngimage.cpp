// Decodes arbitrary bytes as a PNG picture of the phone layer, as a pack's or a map's picture
// is opened. A picture that loads lies within the decoder's limits and converts to RGB565 (with
// its alpha plane when it has one); one that does not load says why and holds no bits.
#include "platform/wince/BitmapImage.h"
#include "platform/wince/ImageDecoder.h"
#include "platform/wince/ImageSource.h"
#include "platform/wince/PngImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace {

using namespace kelvor;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    ImageSource source("picture.png", std::span<const uint8_t>(data, size));
    ImageDecoder decoder(source, ImageDecoder::kPng);
    check(decoder.format() == ImageDecoder::kPng);
    BitmapImage* bitmap = decoder.bitmap();
    check(bitmap != nullptr);
    if (!decoder.opened()) {
        check(!bitmap->loadError().empty());
        return 0;
    }
    check(bitmap->loadError().empty() && bitmap->hasBits());
    const int32_t width = bitmap->width();
    const int32_t height = bitmap->height();
    check(width >= 1 && height >= 1);
    check(static_cast<uint32_t>(width) <= PngImage::kMaxSide &&
          static_cast<uint32_t>(height) <= PngImage::kMaxSide);
    check(static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= PngImage::kMaxPixels);
    std::unique_ptr<uint8_t[]> alpha;
    const std::unique_ptr<uint16_t[]> pixels = decoder.decodeToRgb565(0xff00ff, alpha);
    check(pixels != nullptr);
    check((alpha != nullptr) == ((bitmap->flags() & BitmapImage::kAlphaFlag) != 0));
    return 0;
}
