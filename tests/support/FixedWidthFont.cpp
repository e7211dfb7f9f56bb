/*
 * Measures text without a real font: a width is the sum of the widths of its characters, each
 * taken from the table of exceptions or else from the common width. The string and substring forms
 * end in charsWidth, which asks charWidth for each character, so a width set for one character
 * shows in all of them.
 */
#include "tests/support/FixedWidthFont.h"

#include "foundation/String.h"

namespace kelvor {

FixedWidthFont::FixedWidthFont(int32_t height, int32_t width, int32_t style, int32_t sizeCode)
    : height_(height), width_(width), style_(style), sizeCode_(sizeCode) {}

int32_t FixedWidthFont::heightOfSize(int32_t sizeCode) {
    switch (sizeCode) {
        case kSizeMedium:
            return 12;
        case kSizeLarge:
            return 14;
        case kSizeHuge:
            return 16;
        default:
            return kDefaultHeight;
    }
}

int32_t FixedWidthFont::charWidth(char16_t ch) const {
    const auto found = widths_.find(ch);
    return found == widths_.end() ? width_ : found->second;
}

int32_t FixedWidthFont::charsWidth(const char16_t* chars, int32_t offset, int32_t length) const {
    if (chars == nullptr || offset < 0 || length <= 0) {
        return 0;
    }
    int32_t width = 0;
    for (int32_t i = 0; i < length; ++i) {
        width += charWidth(chars[offset + i]);
    }
    return width;
}

int32_t FixedWidthFont::stringWidth(const String& text) const {
    return charsWidth(text.chars(), 0, text.length());
}

int32_t FixedWidthFont::substringWidth(const String& text, int32_t offset, int32_t length) const {
    // Subtracting avoids the overflow that offset + length could cause. In a text of 5 with offset
    // 3, length 2 passes and length 3 gives 0.
    if (offset < 0 || length < 0 || offset > text.length() || length > text.length() - offset) {
        return 0;
    }
    return charsWidth(text.chars(), offset, length);
}

}  // namespace kelvor
