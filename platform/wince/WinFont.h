#pragma once
// The platform's native font: a GDI font kept selected in a memory device context of its own,
// which measures text for the core; WinGraphics selects the same font to draw with it.

#include <windows.h>

#include <memory>

#include "platform/Font.h"

namespace kelvor {

class WinFont : public Font {
public:
    // The font for the style bits and size code of SysServices::CreateFont; null when the
    // device refuses the font or the measuring context.
    static std::unique_ptr<WinFont> create(int32_t style, int32_t sizeCode);
    ~WinFont() override;
    WinFont(const WinFont&) = delete;
    WinFont& operator=(const WinFont&) = delete;

    // The cell height asked of the device for a size code: 0 (the device's default) for a code
    // that is none of the four.
    static LONG heightForSize(int32_t sizeCode);

    int32_t getHeight() const override { return height_; }
    int32_t getSize() const override { return size_; }
    int32_t getStyle() const override { return style_; }
    int32_t getKind() const override { return kNativeKind; }
    int32_t charsWidth(const char16_t* chars, int32_t offset, int32_t length) const override;
    int32_t charWidth(char16_t ch) const override;
    int32_t stringWidth(const String& text) const override;
    int32_t substringWidth(const String& text, int32_t offset, int32_t length) const override;
    int32_t getDescent() const override { return descent_; }

    HFONT handle() const { return font_; }
    // What the font was made from, for tests and diagnostics.
    const LOGFONTW& logFont() const { return logFont_; }

private:
    WinFont() = default;

    HFONT font_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previousFont_ = nullptr;
    int32_t height_ = 0;
    int32_t size_ = 0;
    int32_t style_ = 0;
    int32_t descent_ = 0;
    LOGFONTW logFont_{};
};

}  // namespace kelvor
