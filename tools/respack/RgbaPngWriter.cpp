/*
 * Turns packed pixels into PNG bytes in a vector. encode checks the sizes, reorders the channels,
 * builds the row pointers libpng asks for and lets writeRows drive the library, whose output comes
 * back through appendBytes. The libpng structures are freed on success and failure alike.
 */
#include "tools/respack/RgbaPngWriter.h"

#include <png.h>

namespace kelvor {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Memory needs no flushing, but a null callback would make libpng fall back to its own, which
// treats the io pointer as a FILE.
void noFlush(png_structp) {}

// libpng reports a failure by a long jump; the writer only needs to know that one happened.
bool writeRows(png_structp png, png_infop info, std::vector<png_bytep>& rows, int32_t width,
               int32_t height) {
    // A libpng error in the calls below returns here a second time with a nonzero value. Objects
    // with destructors belong in encode, since the jump would skip them in this function.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool RgbaPngWriter::encode(std::span<const uint32_t> pixels, int32_t width, int32_t height,
                           std::vector<uint8_t>& out) {
    out.clear();
    if (width < 1 || height < 1 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < bytes.size() / 4; ++i) {
        // For example 0x80FF4020 becomes FF 40 20 80: red, green, blue, then alpha.
        const uint32_t p = pixels[i];
        bytes[4 * i] = static_cast<uint8_t>(p >> 16);
        bytes[4 * i + 1] = static_cast<uint8_t>(p >> 8);
        bytes[4 * i + 2] = static_cast<uint8_t>(p);
        bytes[4 * i + 3] = static_cast<uint8_t>(p >> 24);
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r] = bytes.data() + r * static_cast<size_t>(width) * 4;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    bool ok = info != nullptr;
    if (ok) {
        png_set_write_fn(png, &out, appendBytes, noFlush);
        ok = writeRows(png, info, rows, width, height);
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!ok) {
        // A failure part way may have left the start of a PNG in out.
        out.clear();
    }
    return ok;
}

}  // namespace kelvor
