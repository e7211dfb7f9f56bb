// A native font for tests: every character is a fixed number of pixels wide (6 unless set),
// and a test can make single characters wider or narrower, down to 0 or wider than a line.
#pragma once

#include <cstdint>
#include <map>

#include "platform/Font.h"

namespace kelvor {

class FixedWidthFont final : public Font {
public:
    static constexpr int32_t kDefaultWidth = 6;
    static constexpr int32_t kDefaultHeight = 10;

    explicit FixedWidthFont(int32_t height = kDefaultHeight, int32_t width = kDefaultWidth,
                            int32_t style = 0, int32_t sizeCode = kSizeSmall);

    // The height a font of the size code gets from FakeSysServices::CreateFont: 10 for small,
    // 12 medium, 14 large, 16 for numbers, 10 for any other code.
    static int32_t heightOfSize(int32_t sizeCode);

    // Gives ch its own width (0 and more).
    void setCharWidth(char16_t ch, int32_t width) { widths_[ch] = width; }
    void setDescent(int32_t descent) { descent_ = descent; }

    int32_t getHeight() const override { return height_; }
    int32_t getSize() const override { return sizeCode_; }
    int32_t getStyle() const override { return style_; }
    int32_t getKind() const override { return kNativeKind; }
    int32_t charsWidth(const char16_t* chars, int32_t offset, int32_t length) const override;
    int32_t charWidth(char16_t ch) const override;
    int32_t stringWidth(const String& text) const override;
    int32_t substringWidth(const String& text, int32_t offset, int32_t length) const override;
    int32_t getDescent() const override { return descent_; }

private:
    int32_t height_;
    int32_t width_;
    int32_t style_;
    int32_t sizeCode_;
    int32_t descent_ = 2;
    std::map<char16_t, int32_t> widths_;
};

}  // namespace kelvor
