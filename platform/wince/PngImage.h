#pragma once
// A bitmap read from PNG through libpng. Every colour type comes out in a layout the
// conversion to RGB565 reads: palette images without transparency as one index byte per pixel
// with the palette, all others as blue, green, red (and alpha when the image has any, tRNS
// included) bytes. 16-bit samples are cut to 8, smaller ones unpacked.

#include <png.h>

#include "platform/wince/BitmapImage.h"

namespace kelvor {

class PngImage : public BitmapImage {
public:
    // Images beyond these are refused before anything is allocated.
    static constexpr uint32_t kMaxSide = 0xffff;
    static constexpr uint64_t kMaxPixels = uint64_t{4096} * 4096;
    // No chunk but the image data may be longer: libpng allocates a chunk's declared length
    // before it reads the chunk, so a few bytes could otherwise ask for gigabytes.
    static constexpr size_t kMaxChunkBytes = size_t{1} << 20;

    [[nodiscard]] bool load(ImageSource& source) override;

private:
    static void onError(png_structp png, png_const_charp message);

    [[nodiscard]] bool readImage(png_structp png, png_infop info, ImageSource& source);
};

}  // namespace kelvor
