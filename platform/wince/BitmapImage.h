#pragma once
// A device-independent bitmap in memory: one block with the 40-byte information header, a
// colour table and the rows, stored bottom-up. Indexed bitmaps draw through a GDI palette.
// The pixel operations address memory rows (row 0 is the bottom of the picture).

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace kelvor {

class ImageSource;

class BitmapImage {
public:
    // Flag bits: bits 0 and 1 together mark an indexed image with a palette (PNG's colour
    // types are stored here, and RGB is 2), bit 2 an alpha channel.
    static constexpr int32_t kPaletteFlags = 3;
    static constexpr int32_t kAlphaFlag = 4;
    static constexpr size_t kHeaderSize = 40;
    static constexpr size_t kColourTableSize = 1024;

    BitmapImage() = default;
    virtual ~BitmapImage();
    BitmapImage(const BitmapImage&) = delete;
    BitmapImage& operator=(const BitmapImage&) = delete;

    bool isInside(int32_t x, int32_t y) const;
    // A zero-filled bitmap; false (and no bits) for sides below 1, an unknown depth or no
    // memory. A negative flags becomes 0 up to 8 bits per pixel and 2 above.
    [[nodiscard]] virtual bool create(int32_t width, int32_t height, int32_t bitsPerPixel,
                                      int32_t flags);
    // -1 outside or above 8 bits per pixel.
    virtual int32_t getPixelIndex(int32_t x, int32_t y) const;
    [[nodiscard]] virtual bool getPixelRGB(int32_t x, int32_t y, uint8_t& r, uint8_t& g,
                                           uint8_t& b) const;
    [[nodiscard]] virtual bool setPixelIndex(int32_t x, int32_t y, int32_t index);
    [[nodiscard]] virtual bool setPixelRGB(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
    // The base has no reader.
    [[nodiscard]] virtual bool load(ImageSource& source);
    // Why the last load failed, for the log; empty after a load that worked.
    const std::string& loadError() const { return loadError_; }

    // Palettes: separate channel arrays (a missing green takes red, a missing blue green or
    // red), packed red-green-blue triples (at most 256), or a copy of an existing palette.
    [[nodiscard]] bool setPalette(int32_t count, const uint8_t* red, const uint8_t* green,
                                  const uint8_t* blue);
    [[nodiscard]] bool setPalette(std::span<const uint8_t> triples);
    [[nodiscard]] bool setPalette(HPALETTE palette);
    HPALETTE palette() const { return palette_; }

    // RGB565 pixels of the picture top-down, width a row. With an alpha channel the alpha
    // plane (width x height bytes) is filled. Indexes beyond the palette give keyColour;
    // usedKeyColour tells whether the palette path ran and so could show it. Null without bits
    // or memory.
    std::unique_ptr<uint16_t[]> decodeToRgb565(int32_t keyColour,
                                               std::unique_ptr<uint8_t[]>& alpha);
    bool usedKeyColour() const { return usedKey_; }
    uint16_t keyColour565() const { return key565_; }

    uint8_t* bits() const { return bits_; }
    bool hasBits() const { return bits_ != nullptr; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t bitsPerPixel() const { return bitsPerPixel_; }
    int32_t flags() const { return flags_; }
    int32_t stride() const { return stride_; }
    const uint8_t* dib() const { return dib_.get(); }
    // Memory row y (from the bottom).
    uint8_t* row(int32_t y) const { return bits_ + static_cast<size_t>(stride_) * y; }

protected:
    void setLoadError(std::string text) { loadError_ = std::move(text); }

private:
    [[nodiscard]] bool adoptPalette(HPALETTE palette, int32_t count);
    void freePalette();

    uint8_t* bits_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bitsPerPixel_ = 0;
    int32_t flags_ = 0;
    int32_t stride_ = 0;
    std::unique_ptr<uint8_t[]> dib_;
    HPALETTE palette_ = nullptr;
    bool usedKey_ = false;
    uint16_t key565_ = 0;
    std::string loadError_;
};

}  // namespace kelvor
