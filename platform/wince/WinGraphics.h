#pragma once
// The platform's Graphics: an RGB565 top-down DIB section selected into a memory device
// context. It is the window's back buffer (on-screen: flush copies the clip rectangle to the
// window) or the surface of a mutable image. Shapes, blends and images are drawn in software
// into the section's bits; native text goes through the device context.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "platform/Graphics.h"

namespace kelvor {

class WinFont;
class WinImage;

class WinGraphics : public Graphics {
public:
    // A width x height surface; window is where flush copies to (on-screen only, may be null
    // otherwise). Null when the device refuses the context, the section or the default font.
    static std::unique_ptr<WinGraphics> create(HWND window, int32_t width, int32_t height,
                                               bool onScreen);
    ~WinGraphics() override;
    WinGraphics(const WinGraphics&) = delete;
    WinGraphics& operator=(const WinGraphics&) = delete;

    void flush() override;
    int32_t getColor() const override { return color_; }
    void setColor(int32_t rgb) override;
    int32_t getClipX() const override { return clipLeft_ - translateX_; }
    int32_t getClipY() const override { return clipTop_ - translateY_; }
    int32_t getClipHeight() const override { return clipBottom_ - clipTop_; }
    int32_t getClipWidth() const override { return clipRight_ - clipLeft_; }
    void clipRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setClip(int32_t x, int32_t y, int32_t width, int32_t height) override;
    int32_t getTranslateX() const override { return translateX_; }
    int32_t getTranslateY() const override { return translateY_; }
    void translate(int32_t dx, int32_t dy) override;
    void drawImage(const Image* image, int32_t x, int32_t y, int32_t anchor) override;
    void drawRegion(const Image* image, int32_t srcX, int32_t srcY, int32_t width, int32_t height,
                    int32_t x, int32_t y) override;
    void drawRgb565(std::span<const uint16_t> pixels, int32_t offset, int32_t rowLength, int32_t x,
                    int32_t y, int32_t width, int32_t height) override;
    void drawAlphaMask(std::span<const uint8_t> mask, int32_t offset, int32_t rowLength, int32_t x,
                       int32_t y, int32_t width, int32_t height, int32_t opacityPercent) override;
    void setFont(Font* font) override;
    Font* getFont() const override { return font_; }
    void drawChar(char16_t ch, int32_t x, int32_t y, int32_t anchor) override;
    void drawChars(const char16_t* chars, int32_t offset, int32_t length, int32_t x, int32_t y,
                   int32_t anchor) override;
    void drawString(const StringRep& text, int32_t x, int32_t y, int32_t anchor) override;
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void drawRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void drawRoundRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t arc) override;
    void fillRectBlended(int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t alpha) override;
    void fillRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void fillRoundRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t arc) override;
    void fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                      int32_t y3) override;
    uint16_t* getPixelBuffer() override { return bits_; }
    int32_t getRowStride() const override { return stride_; }

    const uint16_t* pixels() const { return bits_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    HDC dc() const { return dc_; }

    static uint16_t toRgb565(int32_t rgb) {
        return static_cast<uint16_t>((((rgb >> 16) & 0xf8) << 8) | (((rgb >> 8) & 0xfc) << 3) |
                                     ((rgb & 0xff) >> 3));
    }
    // One pixel blended towards the colour (0xRRGGBB) with weight alpha (0..255). Defined here:
    // translucent images and masks call it for each of their pixels.
    static uint16_t blend(uint16_t pixel, int32_t rgb, int32_t alpha) {
        if (alpha <= 0) {
            return pixel;
        }
        if (alpha >= 255) {
            return toRgb565(rgb);
        }
        const int32_t pr = (pixel >> 8) & 0xf8;
        const int32_t pg = (pixel >> 3) & 0xfc;
        const int32_t pb = (pixel & 0x1f) << 3;
        const int32_t r = (((rgb >> 16) & 0xff) * alpha + pr * (255 - alpha)) >> 8;
        const int32_t g = (((rgb >> 8) & 0xff) * alpha + pg * (255 - alpha)) >> 8;
        const int32_t b = ((rgb & 0xff) * alpha + pb * (255 - alpha)) >> 8;
        return static_cast<uint16_t>(((r & 0xf8) << 8) | ((g & 0xfc) << 3) | (b >> 3));
    }

private:
    WinGraphics() = default;

    void makePenAndBrush(int32_t rgb);
    void applyClipRegion();
    // Untranslated coordinates from here on; ends exclusive.
    void fillSpan(int64_t x0, int64_t x1, int64_t y, uint16_t colour);
    void fillBox(int64_t left, int64_t top, int64_t right, int64_t bottom, uint16_t colour);
    void roundShape(int64_t left, int64_t top, int64_t width, int64_t height, int32_t arc,
                    bool outline);
    void drawPart(const Image& image, int64_t srcX, int64_t srcY, int64_t width, int64_t height,
                  int64_t x, int64_t y);
    // Calls put(pixels, values, count) for each row of the width x height block at (x, y),
    // translated, with the run of its pixels that lie inside the clip and whose source index
    // (offset + row * rowLength + column) lies inside values.
    template <typename T, typename Put>
    void forEachBlockRow(std::span<const T> values, int32_t offset, int32_t rowLength, int32_t x,
                           int32_t y, int32_t width, int32_t height, Put put);

    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    uint16_t* bits_ = nullptr;
    int32_t stride_ = 0;
    bool onScreen_ = false;
    int32_t color_ = 0;
    HPEN pen_ = nullptr;
    HBRUSH brush_ = nullptr;
    HGDIOBJ previousPen_ = nullptr;
    HGDIOBJ previousBrush_ = nullptr;
    Font* font_ = nullptr;
    HGDIOBJ previousFont_ = nullptr;
    int32_t translateX_ = 0;
    int32_t translateY_ = 0;
    // Untranslated, always inside the surface, right and bottom exclusive.
    int32_t clipLeft_ = 0;
    int32_t clipTop_ = 0;
    int32_t clipRight_ = 0;
    int32_t clipBottom_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<WinFont> defaultFont_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
};

}  // namespace kelvor
