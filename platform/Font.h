// A font that measures text in pixels: the platform's native font (SysServices::CreateFont)
// or the core's bitmap font. Graphics draws with it.
#pragma once

#include <cstdint>

namespace kelvor {

class Graphics;
class String;

// The two font descriptions agree except in these points:
//
// | Operation      | The core            | The phone layer                   | Here               |
// |----------------|---------------------|-----------------------------------|--------------------|
// | style, kind    | —                   | unnamed slots                     | getStyle, getKind  |
// | descent        | —                   | unnamed slot                      | getDescent         |
// | slot "returns  | —                   | answers 0, no caller              | not in the         |
// | 0"             |                     |                                   | interface          |
// | bitmap text    | drawn by the core   | Graphics hands it to the core     | drawChars, which   |
// |                |                     |                                   | only kind 3 draws  |
class Font {
public:
    // Style bits of SysServices::CreateFont.
    static constexpr int32_t kBold = 1;
    static constexpr int32_t kItalic = 2;
    static constexpr int32_t kUnderline = 4;
    // Size codes of SysServices::CreateFont, smallest to largest.
    static constexpr int32_t kSizeSmall = 8;
    static constexpr int32_t kSizeMedium = 0;
    static constexpr int32_t kSizeLarge = 16;
    static constexpr int32_t kSizeHuge = 36;
    // Kinds: Graphics draws a native font itself and has a bitmap font draw its own text
    // (drawChars), so that the platform never reaches into the screens' code.
    static constexpr int32_t kNativeKind = 2;
    static constexpr int32_t kBitmapKind = 3;

    virtual ~Font() = default;

    // Line height in pixels.
    virtual int32_t getHeight() const = 0;
    // The size code the font was made with.
    virtual int32_t getSize() const = 0;
    // The style bits the font was made with.
    virtual int32_t getStyle() const = 0;
    virtual int32_t getKind() const = 0;
    // Width of length units of chars from offset; 0 when length <= 0 or chars is null.
    virtual int32_t charsWidth(const char16_t* chars, int32_t offset, int32_t length) const = 0;
    virtual int32_t charWidth(char16_t ch) const = 0;
    // Width of the whole text; 0 for a null or empty one.
    virtual int32_t stringWidth(const String& text) const = 0;
    // Width of length units of text from offset; 0 when that range is not inside the text.
    virtual int32_t substringWidth(const String& text, int32_t offset, int32_t length) const = 0;
    // Pixels below the baseline, for text placed by its baseline.
    virtual int32_t getDescent() const = 0;
    // Draws length units of chars from offset into graphics at x, y placed by the anchor
    // (Graphics' anchors), painting glyph masks through Graphics::drawAlphaMask with opacity
    // 100. Graphics calls it for a current font of kBitmapKind; other fonts draw nothing here.
    virtual void drawChars(Graphics& graphics, const char16_t* chars, int32_t offset,
                           int32_t length, int32_t x, int32_t y, int32_t anchor) const {
        (void)graphics;
        (void)chars;
        (void)offset;
        (void)length;
        (void)x;
        (void)y;
        (void)anchor;
    }
};

}  // namespace kelvor
