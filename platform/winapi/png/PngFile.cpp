/*
 * Converts between RGB565 pixels in memory and 8-bit RGB PNG files through libpng's simplified
 * png_image interface. Both directions go through a packed buffer of three bytes a pixel. Neither
 * function keeps state between calls, and the reader undoes the writer's widening exactly.
 */
#include "platform/winapi/png/PngFile.h"

#include <png.h>

#include <cstring>

namespace kelvor {

bool writePng(const std::string& path, std::span<const uint16_t> pixels, int32_t width,
              int32_t height, int32_t rowStride) {
    // The last row needs only its visible pixels, not a full stride: width 2, height 3 and stride
    // 4 need 4 x 2 + 2 = 10 pixels. The sign tests come first so that the casts to size_t cannot
    // wrap.
    if (width <= 0 || height <= 0 || rowStride < width ||
        pixels.size() < static_cast<size_t>(rowStride) * static_cast<size_t>(height - 1) +
                            static_cast<size_t>(width)) {
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    size_t place = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(rowStride) +
                                      static_cast<size_t>(x)];
            const uint32_t r = (p >> 11) & 0x1F;
            const uint32_t g = (p >> 5) & 0x3F;
            const uint32_t b = p & 0x1F;
            // Repeating the top bits reaches the full range: 31 becomes 248 | 7 = 255, and 16
            // becomes 128 | 4 = 132.
            rgb[place++] = static_cast<uint8_t>((r << 3) | (r >> 2));
            rgb[place++] = static_cast<uint8_t>((g << 2) | (g >> 4));
            rgb[place++] = static_cast<uint8_t>((b << 3) | (b >> 2));
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

bool readPng(const std::string& path, std::vector<uint16_t>& pixels, int32_t& width,
             int32_t& height) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        png_image_free(&image);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which computes the buffer's size from the format.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    const size_t count = static_cast<size_t>(image.width) * image.height;
    std::vector<uint16_t> read(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &rgb[i * 3];
        // Keeps the top 5, 6 and 5 bits: a red of 132 gives 16 again.
        read[i] = static_cast<uint16_t>(((p[0] & 0xF8) << 8) | ((p[1] & 0xFC) << 3) | (p[2] >> 3));
    }
    // The outputs are touched only here, after the last failure return.
    pixels = std::move(read);
    width = static_cast<int32_t>(image.width);
    height = static_cast<int32_t>(image.height);
    png_image_free(&image);
    return true;
}

}  // namespace kelvor
