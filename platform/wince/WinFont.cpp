/*
 * Creates a GDI font from style bits and a size code and measures text with it. create() keeps the
 * font selected in a memory context, reads height and descent once, and the width methods all end
 * in charsWidth(), which asks that context. The destructor undoes the steps in reverse.
 */
#include "platform/wince/WinFont.h"

#include <new>

#include "foundation/String.h"

namespace kelvor {

namespace {

// The face every native font asks for; the device maps it to the face it has.
constexpr char16_t kFaceName[] = u"MS Sans Serif";

}  // namespace

// The switch yields positive heights, which GDI takes as cell heights; a negative one would mean
// character height.
LONG WinFont::heightForSize(int32_t sizeCode) {
    switch (sizeCode) {
        case kSizeMedium:
            return 30;
        case kSizeSmall:
            return 22;
        case kSizeLarge:
            return 36;
        case kSizeHuge:
            return 40;
        default:
            return 0;
    }
}

std::unique_ptr<WinFont> WinFont::create(int32_t style, int32_t sizeCode) {
    // Returning early destroys the half-built font, and the destructor releases only the handles
    // already set.
    std::unique_ptr<WinFont> font(new (std::nothrow) WinFont());
    if (!font) {
        return nullptr;
    }
    font->style_ = style;
    font->size_ = sizeCode;
    LOGFONTW& lf = font->logFont_;
    lf.lfHeight = heightForSize(sizeCode);
    lf.lfWeight = (style & kBold) != 0 ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style & kItalic) != 0 ? 1 : 0;
    lf.lfUnderline = (style & kUnderline) != 0 ? 1 : 0;
    // The bound counts the terminating zero, which the loop copies along with the name.
    static_assert(sizeof(kFaceName) / sizeof(kFaceName[0]) <= LF_FACESIZE);
    for (size_t i = 0; i < sizeof(kFaceName) / sizeof(kFaceName[0]); ++i) {
        lf.lfFaceName[i] = kFaceName[i];
    }
    font->font_ = CreateFontIndirectW(&lf);
    if (font->font_ == nullptr) {
        return nullptr;
    }
    font->dc_ = CreateCompatibleDC(nullptr);
    if (font->dc_ == nullptr) {
        return nullptr;
    }
    font->previousFont_ = SelectObject(font->dc_, font->font_);
    TEXTMETRICW metrics{};
    if (font->previousFont_ == nullptr || !GetTextMetricsW(font->dc_, &metrics)) {
        return nullptr;
    }
    font->height_ = metrics.tmHeight;
    font->descent_ = metrics.tmDescent;
    return font;
}

WinFont::~WinFont() {
    if (dc_ != nullptr) {
        if (previousFont_ != nullptr) {
            // GDI does not delete a font that is selected in a context, so the original goes back
            // first.
            SelectObject(dc_, previousFont_);
        }
        DeleteDC(dc_);
    }
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
}

int32_t WinFont::charsWidth(const char16_t* chars, int32_t offset, int32_t length) const {
    if (chars == nullptr || length <= 0 || offset < 0) {
        return 0;
    }
    SIZE size{};
    // With no fit pointer the extent limit of 0 is ignored and the whole run is measured.
    if (!GetTextExtentExPointW(dc_, chars + offset, length, 0, nullptr, nullptr, &size)) {
        return 0;
    }
    return size.cx;
}

int32_t WinFont::charWidth(char16_t ch) const { return charsWidth(&ch, 0, 1); }

int32_t WinFont::stringWidth(const String& text) const {
    return charsWidth(text.chars(), 0, text.length());
}

int32_t WinFont::substringWidth(const String& text, int32_t offset, int32_t length) const {
    // Comparing with the remaining length avoids the overflow that offset + length could have.
    if (offset < 0 || length < 0 || offset > text.length() || length > text.length() - offset) {
        return 0;
    }
    return charsWidth(text.chars(), offset, length);
}

}  // namespace kelvor
