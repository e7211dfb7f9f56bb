#pragma once
// The platform's Image: RGB565 pixels with an optional 8-bit alpha plane, or for a mutable
// image the surface of its WinGraphics, which the core draws into.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/Image.h"

namespace kelvor {

class WinGraphics;

class WinImage : public Image {
public:
    // The key colour of decoded images (0x1F7FFF), held as RGB565: it is only ever compared
    // with RGB565 pixels.
    static constexpr uint16_t kKeyColour565 = 0x1bff;
    static constexpr int32_t kKeyColour = 0x1f7fff;
    // Sides beyond 16 bits do not fit the image's fields.
    static constexpr int32_t kMaxSide = 0xffff;

    // From width x height 0xAARRGGBB pixels: the alpha plane from the top byte when alpha is
    // set. Null for sides outside 1..kMaxSide or too few pixels.
    static std::unique_ptr<WinImage> fromPixels(std::span<const uint32_t> pixels, int32_t width,
                                                int32_t height, bool alpha);
    // An empty (black) image the core draws into; null when the device refuses the surface.
    static std::unique_ptr<WinImage> createMutable(int32_t width, int32_t height);
    // Decodes PNG bytes; null when they do not decode, and then why says why.
    static std::unique_ptr<WinImage> fromBytes(std::span<const uint8_t> bytes);
    static std::unique_ptr<WinImage> fromBytes(std::span<const uint8_t> bytes, std::string& why);

    ~WinImage() override;
    WinImage(const WinImage&) = delete;
    WinImage& operator=(const WinImage&) = delete;

    Graphics* getGraphics() override;
    void getRgb(std::span<uint32_t> target, int32_t offset, int32_t rowLength, int32_t x, int32_t y,
                int32_t width, int32_t height) const override;
    int32_t getHeight() const override { return height_; }
    int32_t getWidth() const override { return width_; }
    bool isMutable() const override { return graphics_ != nullptr; }
    bool hasAlpha() const override { return hasAlpha_; }

    // Row r starts at pixels() + r x rowStride().
    const uint16_t* pixels() const;
    int32_t rowStride() const { return stride_; }
    // One byte per pixel, width a row; null when the image has none.
    const uint8_t* alphaPlane() const { return alpha_.get(); }
    uint16_t keyColour() const { return keyColour_; }

private:
    WinImage() = default;

    std::unique_ptr<WinGraphics> graphics_;
    std::unique_ptr<uint16_t[]> pixels_;
    std::unique_ptr<uint8_t[]> alpha_;
    uint16_t keyColour_ = kKeyColour565;
    int32_t stride_ = 0;
    bool hasAlpha_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace kelvor
