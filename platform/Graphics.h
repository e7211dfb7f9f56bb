// The drawing surface that the platform hands to all paint code: the window's back buffer or
// the surface of a mutable image. It keeps an origin, a clip rectangle, a current colour and a
// current font; every coordinate passed to it is relative to the origin.
#pragma once

#include <cstdint>
#include <span>

namespace kelvor {

class Font;
class Image;
class StringRep;

// The two descriptions of the interface name some operations differently; this one takes the
// phone layer's names, and the screens' code adapts:
//
// clang-format off
// | The screens          | The phone layer, here     | Notes                                      |
// |----------------------|---------------------------|--------------------------------------------|
// | (ready test)         | isDoubleBuffered          | always true                                |
// | flushGraphics        | flush                     | copies the clip rectangle, which the       |
// |                      |                           | painter sets to its dirty rectangle        |
// | fillMask             | drawAlphaMask             | opacity in percent                         |
// | fillRectAlpha        | fillRectBlended           | alpha clamped: above 255 counts as 255,    |
// |                      |                           | below 0 as 0                               |
// | getScanLength        | getRowStride              | pixels per row                             |
// | drawRgb565 (... ,    | drawRgb565 (no flag)      | the screens always pass the flag off: the  |
// |   alpha flag)        |                           | pixels are copied                          |
// | pixels, masks,       | spans                     | nothing outside the span is ever read      |
// |   images by pointer  |                           |                                            |
// | pixel images with    | an alpha plane, blended   | the same pixels at alpha 0 and 255; the    |
// |   the alpha flag:    |                           | translucent strips need the blend          |
// |   copied except the  |                           |                                            |
// |   key colour         |                           |                                            |
// clang-format on
//
// Pixel rules every implementation keeps (the tests' RecordingGraphics draws by them too):
// - The surface is RGB565 (red 0xF800, green 0x07E0, blue 0x001F), getRowStride pixels a row.
// - Everything is clipped to the clip rectangle and the surface.
// - drawLine includes both end points (equal ends set one pixel); drawRect covers w + 1 by
//   h + 1 pixels, fillRect w by h.
// - Blending (fillRectBlended, an image's alpha, drawAlphaMask) widens the pixel's channels to
//   8 bits (red (p >> 8) & 0xF8, green (p >> 3) & 0xFC, blue (p & 0x1F) << 3) and makes each
//   (colour x alpha + pixel x (255 - alpha)) >> 8; alpha 255 writes the colour itself and
//   alpha 0 leaves the pixel.
// - Images are read through Image::getRgb. An image with alpha (Image::hasAlpha) is blended by
//   the alpha byte of each pixel (a pixel of its key colour reads alpha 0, so it stays
//   unseen); any other image is copied.
// - Anchors of images: kHCenter centres on x, else kRight puts the right edge on x; kVCenter
//   centres on y, else kBottom puts the bottom edge on y; otherwise x, y is the top left.
//   Text takes the same bits and kBaseline (y is the baseline).
// - Text in a font of kind Font::kBitmapKind is drawn by that font (Font::drawChars) into this
//   graphics, which paints its glyph masks through drawAlphaMask with opacity 100; a native
//   font (Font::kNativeKind) is drawn by the platform; a null font or any other kind draws
//   nothing.
class Graphics {
public:
    // Anchors of text and images.
    static constexpr int32_t kHCenter = 1;
    static constexpr int32_t kVCenter = 2;
    static constexpr int32_t kLeft = 4;
    static constexpr int32_t kRight = 8;
    static constexpr int32_t kTop = 16;
    static constexpr int32_t kBottom = 32;
    static constexpr int32_t kBaseline = 64;

    virtual ~Graphics() = default;

    virtual bool isDoubleBuffered() const { return true; }
    // Copies the changed part of the back buffer to the window; nothing for the surface of a
    // mutable image.
    virtual void flush() = 0;

    // The current colour, 0xRRGGBB, for lines, outlines, fills and text alike.
    virtual int32_t getColor() const = 0;
    virtual void setColor(int32_t rgb) = 0;

    // The clip rectangle in origin-relative coordinates; the whole surface until one is set.
    virtual int32_t getClipX() const = 0;
    virtual int32_t getClipY() const = 0;
    virtual int32_t getClipHeight() const = 0;
    virtual int32_t getClipWidth() const = 0;
    // Intersects the clip with the rectangle.
    virtual void clipRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Replaces the clip by the rectangle.
    virtual void setClip(int32_t x, int32_t y, int32_t width, int32_t height) = 0;

    virtual int32_t getTranslateX() const = 0;
    virtual int32_t getTranslateY() const = 0;
    // Moves the origin; moves add up.
    virtual void translate(int32_t dx, int32_t dy) = 0;

    // The whole image placed by the anchor; a null image draws nothing.
    virtual void drawImage(const Image* image, int32_t x, int32_t y, int32_t anchor) = 0;
    // The part (srcX, srcY, width, height) of the image with its top left at x, y.
    virtual void drawRegion(const Image* image, int32_t srcX, int32_t srcY, int32_t width,
                            int32_t height, int32_t x, int32_t y) = 0;
    // Copies width x height RGB565 pixels, row r starting at pixels[offset + r x rowLength],
    // to x, y without blending.
    virtual void drawRgb565(std::span<const uint16_t> pixels, int32_t offset, int32_t rowLength,
                            int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Paints the current colour through an 8-bit coverage mask (0 transparent .. 255 opaque)
    // laid out like drawRgb565's pixels, each value scaled by opacityPercent / 100.
    virtual void drawAlphaMask(std::span<const uint8_t> mask, int32_t offset, int32_t rowLength,
                               int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t opacityPercent) = 0;

    // The current font; the graphics does not own it.
    virtual void setFont(Font* font) = 0;
    virtual Font* getFont() const = 0;
    virtual void drawChar(char16_t ch, int32_t x, int32_t y, int32_t anchor) = 0;
    // length units of chars from offset.
    virtual void drawChars(const char16_t* chars, int32_t offset, int32_t length, int32_t x,
                           int32_t y, int32_t anchor) = 0;
    virtual void drawString(const StringRep& text, int32_t x, int32_t y, int32_t anchor) = 0;

    virtual void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void drawRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // The one arc value serves as corner width and height.
    virtual void drawRoundRect(int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t arc) = 0;
    // The current colour blended over the rectangle with weight alpha (clamped to 0..255).
    virtual void fillRectBlended(int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t alpha) = 0;
    virtual void fillRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void fillRoundRect(int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t arc) = 0;
    virtual void fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                              int32_t y3) = 0;

    // The surface's 16-bit pixels, for code that writes pixels directly, getRowStride a row.
    virtual uint16_t* getPixelBuffer() = 0;
    virtual int32_t getRowStride() const = 0;
};

}  // namespace kelvor
