// A Graphics for tests over an RGB565 surface in memory. It appends every call that changes
// state or draws to an op log that tests compare as text, and rasterises each drawing call
// into the surface by the platform's pixel rules (see platform/Graphics.h), so a test can
// check both what was asked and what the screen would show.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "tests/support/FixedWidthFont.h"

namespace kelvor {

// Op log lines (getters are not logged):
//   state calls:   "setColor(0x2b3b41)", "setClip(0,0,10,10)", "clipRect(...)",
//                  "translate(5,5)", "setFont(kind=2,h=10)" or "setFont(null)", "flush"
//   drawing calls: "fillRect(1,2,3,4) c=0x2b3b41 clip=0,0,240,320 t=0,0"
//                  with the colour, the clip (x, y, width, height without the translation)
//                  and the translation at the time of the call; text calls carry the text:
//                  "drawChars(\"abc\",10,20,20) c=... clip=... t=..." (UTF-8).
// Text in a native font is drawn as one filled cell per character: charWidth - 1 columns by
// the font's height in the current colour, nothing for a space or a character at most 1
// pixel wide, placed by the anchor as the platform places native text (kRight, else kHCenter;
// kVCenter, else kBottom, else kBaseline with the font's descent, else the top). Text in a
// bitmap font is drawn by the font. The default font is a FixedWidthFont (6 x 10).
class RecordingGraphics final : public Graphics {
public:
    // A surface of width x height pixels (rows padded to 32 bits as the platform's DIB
    // sections are), every pixel set to background.
    RecordingGraphics(int32_t width, int32_t height, uint16_t background = 0xFFFF);

    // The log.
    const std::vector<std::string>& ops() const { return ops_; }
    // The log lines joined by newlines, each line ended by one.
    std::string logText() const;
    void clearLog() {
        ops_.clear();
        words_.clear();
    }
    // The texts drawn since construction or the last clearLog, in the order drawn, joined by
    // single spaces: a wrapped paragraph reads as it was written.
    const std::string& drawnWords() const { return words_; }
    int32_t flushCount() const { return flushCount_; }

    // The surface.
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    std::span<const uint16_t> pixels() const { return surface_; }
    // The pixel at absolute x, y; 0 outside the surface.
    uint16_t pixel(int32_t x, int32_t y) const;
    // The pixel widened to 0xRRGGBB (the low bits of each channel 0).
    int32_t rgbAt(int32_t x, int32_t y) const;
    // Rows of the rectangle as text, one line each: '.' for a pixel that still holds the
    // background, '#' for any other.
    std::string picture(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // When KELVOR_TEST_PNG_DIR is set, writes the surface there as name + ".png". True when
    // it was written or not asked for.
    [[nodiscard]] bool writePngIfAsked(const std::string& name) const;

    static uint16_t toRgb565(int32_t rgb);
    static int32_t toRgb888(uint16_t pixel);
    // The platform's blend of colour (0xRRGGBB) over an RGB565 pixel with weight alpha.
    static uint16_t blend(uint16_t pixel, int32_t rgb, int32_t alpha);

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
    uint16_t* getPixelBuffer() override { return surface_.data(); }
    int32_t getRowStride() const override { return rowStride_; }

private:
    void log(const std::string& call);
    void logDrawing(const std::string& call);
    void drawText(const char* name, const char16_t* chars, int32_t length, int32_t x, int32_t y,
                  int32_t anchor);
    void drawImagePart(const Image& image, int32_t srcX, int32_t srcY, int32_t width,
                       int32_t height, int64_t left, int64_t top);
    // Absolute coordinates from here on.
    bool visible(int64_t x, int64_t y) const;
    void plot(int64_t x, int64_t y, uint16_t value);
    void blendAt(int64_t x, int64_t y, int32_t rgb, int32_t alpha);
    void fillAbsolute(int64_t left, int64_t top, int64_t width, int64_t height);
    void lineAbsolute(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
    void roundRectAbsolute(int64_t left, int64_t top, int64_t width, int64_t height, int32_t arc,
                           bool outline);

    int32_t width_;
    int32_t height_;
    int32_t rowStride_;
    uint16_t background_;
    std::vector<uint16_t> surface_;
    std::vector<std::string> ops_;
    std::string words_;
    int32_t flushCount_ = 0;
    int32_t color_ = 0;
    // Clip in untranslated coordinates, right and bottom exclusive.
    int32_t clipLeft_ = 0;
    int32_t clipTop_ = 0;
    int32_t clipRight_;
    int32_t clipBottom_;
    int32_t translateX_ = 0;
    int32_t translateY_ = 0;
    FixedWidthFont defaultFont_;
    Font* font_;
};

}  // namespace kelvor
