/*
 * Builds images from ARGB pixels, from PNG bytes or as an empty drawing surface, and reads them
 * back as ARGB. Immutable images own their pixels, with transparency in an alpha plane or marked
 * by a key colour; mutable ones borrow the bits of their WinGraphics. The factories return null on
 * failure and fill in sizes and stride only once the pixels exist, so a caller never receives a
 * half-made image.
 */
#include "platform/wince/WinImage.h"

#include <algorithm>
#include <new>

#include "platform/wince/ImageDecoder.h"
#include "platform/wince/ImageSource.h"
#include "platform/wince/WinGraphics.h"

namespace kelvor {

std::unique_ptr<WinImage> WinImage::fromPixels(std::span<const uint32_t> pixels, int32_t width,
                                               int32_t height, bool alpha) {
    // The sides are checked first, so the product cannot wrap: 65535 x 65535 still fits 32
    // unsigned bits.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        pixels.size() < static_cast<size_t>(width) * height) {
        return nullptr;
    }
    std::unique_ptr<WinImage> image(new (std::nothrow) WinImage());
    const size_t count = static_cast<size_t>(width) * height;
    if (!image) {
        return nullptr;
    }
    image->pixels_.reset(new (std::nothrow) uint16_t[count]);
    if (!image->pixels_) {
        return nullptr;
    }
    if (alpha) {
        image->alpha_.reset(new (std::nothrow) uint8_t[count]);
        if (!image->alpha_) {
            return nullptr;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        // The top byte is masked off here and kept only in the alpha plane: 0x80FF0000 gives pixel
        // 0xF800 and alpha 0x80.
        image->pixels_[i] = WinGraphics::toRgb565(static_cast<int32_t>(p & 0xffffff));
        if (alpha) {
            image->alpha_[i] = static_cast<uint8_t>(p >> 24);
        }
    }
    image->width_ = width;
    image->height_ = height;
    image->stride_ = width;
    image->hasAlpha_ = alpha;
    return image;
}

std::unique_ptr<WinImage> WinImage::createMutable(int32_t width, int32_t height) {
    if (width > kMaxSide || height > kMaxSide) {
        return nullptr;
    }
    std::unique_ptr<WinImage> image(new (std::nothrow) WinImage());
    if (!image) {
        return nullptr;
    }
    image->graphics_ = WinGraphics::create(nullptr, width, height, false);
    if (!image->graphics_) {
        return nullptr;
    }
    image->width_ = width;
    image->height_ = height;
    // The stride is the surface's own, since DIB rows are padded to four bytes and may be longer
    // than the width.
    image->stride_ = image->graphics_->getRowStride();
    return image;
}

std::unique_ptr<WinImage> WinImage::fromBytes(std::span<const uint8_t> bytes) {
    std::string why;
    return fromBytes(bytes, why);
}

std::unique_ptr<WinImage> WinImage::fromBytes(std::span<const uint8_t> bytes, std::string& why) {
    ImageSource source("", bytes);
    ImageDecoder decoder(source, ImageDecoder::kPng);
    if (!decoder.opened()) {
        why = decoder.bitmap() != nullptr ? decoder.bitmap()->loadError() : "no reader";
        return nullptr;
    }
    std::unique_ptr<WinImage> image(new (std::nothrow) WinImage());
    if (!image) {
        why = "no memory for the image";
        return nullptr;
    }
    // Fills the alpha plane through its second argument; a plane left null means that the image
    // has none.
    image->pixels_ = decoder.decodeToRgb565(kKeyColour, image->alpha_);
    if (!image->pixels_) {
        why = "no memory for the pixels";
        return nullptr;
    }
    const BitmapImage& bitmap = *decoder.bitmap();
    image->width_ = bitmap.width();
    image->height_ = bitmap.height();
    image->stride_ = bitmap.width();
    // Kept as RGB565 because getRgb compares it with stored pixels.
    if (bitmap.usedKeyColour()) {
        image->keyColour_ = bitmap.keyColour565();
    }
    // Pixels of the key colour stay unseen in palette images; the alpha plane does the same
    // for the others.
    image->hasAlpha_ = image->alpha_ != nullptr || bitmap.usedKeyColour();
    return image;
}

// Defined here, where WinGraphics is a complete type, as deleting the graphics_ member requires.
WinImage::~WinImage() = default;

Graphics* WinImage::getGraphics() { return graphics_.get(); }

const uint16_t* WinImage::pixels() const { return graphics_ ? graphics_->pixels() : pixels_.get(); }

void WinImage::getRgb(std::span<uint32_t> target, int32_t offset, int32_t rowLength, int32_t x,
                      int32_t y, int32_t width, int32_t height) const {
    const uint16_t* source = pixels();
    if (source == nullptr) {
        return;
    }
    // Clips the block to the image in 64 bits, so extreme arguments do not overflow. With x = -2,
    // width 5 and an image 10 wide, columns 2 to 4 are copied, from image columns 0 to 2; target
    // entries for the others keep their values.
    const int64_t r0 = std::max<int64_t>(0, -int64_t{y});
    const int64_t r1 = std::min<int64_t>(height, int64_t{height_} - y);
    const int64_t c0 = std::max<int64_t>(0, -int64_t{x});
    const int64_t c1 = std::min<int64_t>(width, int64_t{width_} - x);
    const auto size = static_cast<int64_t>(target.size());
    for (int64_t r = r0; r < r1; ++r) {
        const int64_t sy = y + r;
        for (int64_t c = c0; c < c1; ++c) {
            const int64_t at = int64_t{offset} + r * rowLength + c;
            if (at < 0 || at >= size) {
                continue;
            }
            const int64_t sx = x + c;
            const uint16_t p = source[sy * stride_ + sx];
            uint32_t a = 0xff;
            // The alpha plane wins over the key colour. It is indexed by width, the pixels by
            // stride.
            if (alpha_) {
                a = alpha_[static_cast<size_t>(sy * width_ + sx)];
            } else if (hasAlpha_ && p == keyColour_) {
                a = 0;
            }
            // Moves each channel to the top of its byte and leaves the low bits zero, so white
            // 0xFFFF reads back as 0xF8FCF8.
            const uint32_t rgb = (uint32_t{p & 0xf800u} << 8) | (uint32_t{p & 0x07e0u} << 5) |
                                 (uint32_t{p & 0x001fu} << 3);
            target[static_cast<size_t>(at)] = (a << 24) | rgb;
        }
    }
}

}  // namespace kelvor
