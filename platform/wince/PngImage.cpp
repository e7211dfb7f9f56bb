#include "platform/wince/PngImage.h"

#include <png.h>

#include <span>

#include "platform/wince/ImageSource.h"

namespace kelvor {

namespace {

void onWarning(png_structp png, png_const_charp message) {
    (void)png;
    (void)message;
}

// A cut file ends the load as a libpng error instead of letting libpng read past the bytes.
void readBytes(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<ImageSource*>(png_get_io_ptr(png));
    if (source->read(std::span<uint8_t>(data, length)) != length) {
        png_error(png, "PNG data cut short");
    }
}

}  // namespace

// Keeps libpng's reason for the log, then jumps back to readImage.
void PngImage::onError(png_structp png, png_const_charp message) {
    static_cast<PngImage*>(png_get_error_ptr(png))->setLoadError(message);
    png_longjmp(png, 1);
}

bool PngImage::load(ImageSource& source) {
    setLoadError({});
    // The library's own version: libpng 1.6 refuses to work for callers built for 1.0.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
    if (png == nullptr) {
        setLoadError("no memory for the PNG reader");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        setLoadError("no memory for the PNG reader");
        return false;
    }
    const bool ok = readImage(png, info, source);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

bool PngImage::readImage(png_structp png, png_infop info, ImageSource& source) {
    // Nothing with a destructor lives in this frame: libpng's errors jump back here.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, &source, readBytes);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    // A damaged chunk refuses the image rather than being read on with a warning.
    png_set_benign_errors(png, 0);
    // Texts, colour profiles and the other ancillary chunks are skipped unread (nothing here
    // uses them); transparency still reads, as the critical chunks do.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_check_for_invalid_index(png, 0);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        uint64_t{width} * height > kMaxPixels) {
        setLoadError("image larger than the decoder takes");
        return false;
    }
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (depth == 16) {
        png_set_strip_16(png);
    }
    const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE && !transparency;
    int32_t bitsPerPixel = 8;
    int32_t flags = colourType;
    if (indexed) {
        png_set_packing(png);
    } else {
        png_set_expand(png);
        if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
            png_set_gray_to_rgb(png);
        }
        png_set_bgr(png);
        const bool alpha = transparency || (colourType & PNG_COLOR_MASK_ALPHA) != 0;
        bitsPerPixel = alpha ? 32 : 24;
        flags = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (!create(static_cast<int32_t>(width), static_cast<int32_t>(height), bitsPerPixel, flags) ||
        png_get_rowbytes(png, info) > static_cast<size_t>(stride())) {
        setLoadError("no memory for the bitmap");
        return false;
    }
    if (indexed) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) == 0 || count <= 0 ||
            !setPalette(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(entries),
                                                 static_cast<size_t>(count) * 3))) {
            setLoadError("palette image without a usable palette");
            return false;
        }
    }
    // The first PNG row lands in the last DIB row.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row(static_cast<int32_t>(height - 1 - y)), nullptr);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

}  // namespace kelvor
