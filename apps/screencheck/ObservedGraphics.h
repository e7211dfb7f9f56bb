// The back buffer as the screen check sees it: every operation goes on to the phone layer's
// graphics, and besides it notes, in screen coordinates, the clip each text was drawn in (by
// the drawn-text log's numbers of its entries), each picture and opaque fill drawn (with the
// log's newest number at that moment, so that one drawn over an earlier text can be told; an
// image with its whole area and the clip it was drawn in), and each filled triangle (the scroll
// marks) with its colour. A painting run that begins by setting the clip to
// the whole screen makes a whole frame: its flush keeps its notes and pixels as the last frame.
// Runs that paint a part again (an animation's strip) are not frames of their own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <windows.h>

#include "platform/Graphics.h"

namespace kelvor {

class WinGraphics;

class ObservedGraphics final : public Graphics {
public:
    // The texts of one drawing call: the log's entries first..last, drawn within clip.
    struct TextCall {
        uint64_t first;
        uint64_t last;
        RECT clip;
    };
    struct Picture {
        // What the clip showed of it; empty when it showed nothing.
        RECT area;
        // The newest drawn-text number when the picture was drawn.
        uint64_t after;
        // An image (not a fill), the whole of it clipped or not, and the clip it was drawn in.
        bool image = false;
        RECT whole{};
        RECT box{};
    };
    // A filled triangle (a scroll mark), as far as the clip shows it, in its colour (RGB565).
    struct Triangle {
        RECT area;
        uint16_t colour;
    };
    struct Frame {
        std::vector<TextCall> texts;
        std::vector<Picture> pictures;
        std::vector<Triangle> triangles;
        std::vector<uint16_t> pixels;  // width x height, rows packed
    };

    explicit ObservedGraphics(WinGraphics& target);

    // The whole frames so far, and the last one.
    int32_t frames() const { return frames_; }
    const Frame& lastFrame() const { return last_; }

    void flush() override;
    int32_t getColor() const override;
    void setColor(int32_t rgb) override;
    int32_t getClipX() const override;
    int32_t getClipY() const override;
    int32_t getClipHeight() const override;
    int32_t getClipWidth() const override;
    void clipRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setClip(int32_t x, int32_t y, int32_t width, int32_t height) override;
    int32_t getTranslateX() const override;
    int32_t getTranslateY() const override;
    void translate(int32_t dx, int32_t dy) override;
    void drawImage(const Image* image, int32_t x, int32_t y, int32_t anchor) override;
    void drawRegion(const Image* image, int32_t srcX, int32_t srcY, int32_t width, int32_t height,
                    int32_t x, int32_t y) override;
    void drawRgb565(std::span<const uint16_t> pixels, int32_t offset, int32_t rowLength, int32_t x,
                    int32_t y, int32_t width, int32_t height) override;
    void drawAlphaMask(std::span<const uint8_t> mask, int32_t offset, int32_t rowLength, int32_t x,
                       int32_t y, int32_t width, int32_t height, int32_t opacityPercent) override;
    void setFont(Font* font) override;
    Font* getFont() const override;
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
    uint16_t* getPixelBuffer() override;
    int32_t getRowStride() const override;

private:
    // The clip in screen coordinates.
    RECT clip() const;
    // Notes a picture (an image, or an opaque fill) over the block at x, y (translated).
    void notePicture(int32_t x, int32_t y, int32_t width, int32_t height, bool image);
    // Notes the log's entries that the call made drew within the clip.
    template <typename Draw>
    void noteText(Draw draw);

    WinGraphics& target_;
    Frame open_;
    Frame last_;
    // Whether the running paint has set its clip yet, and whether that clip was the whole
    // screen.
    bool runStarted_ = false;
    bool wholeRun_ = false;
    int32_t frames_ = 0;
};

}  // namespace kelvor
