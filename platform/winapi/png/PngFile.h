// The project's one PNG writer and reader, over RGB565 pixels: the stand-in's screenshots, and
// the pictures that tests paint for people to look at and check on the PNG read back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvor {

// Writes width x height pixels, row r starting at pixels[r x rowStride], as an 8-bit RGB PNG
// (each channel widened by repeating its top bits). False when a side is not positive, the
// stride is below the width, the pixels are too few, or the file cannot be written.
[[nodiscard]] bool writePng(const std::string& path, std::span<const uint16_t> pixels,
                            int32_t width, int32_t height, int32_t rowStride);

// Reads a PNG into RGB565 pixels, width a row (alpha is dropped). False, with nothing
// changed, when the file is missing or does not decode.
[[nodiscard]] bool readPng(const std::string& path, std::vector<uint16_t>& pixels, int32_t& width,
                           int32_t& height);

}  // namespace kelvor
