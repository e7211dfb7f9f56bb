/*
 * Fills a configuration with fonts and colours that tests can replace, and answers lookups from
 * them. Lookups outside the known entries give a fallback instead of failing: 0, a null font, no
 * colour or a computed skin colour.
 */
#include "tests/support/FakeUiConfig.h"

namespace kelvor {

FakeUiConfig::FakeUiConfig() {
    // Fonts 4 to 6 repeat the heights of fonts 0 to 2, so height alone does not tell them apart.
    static constexpr int32_t kHeights[kFontCount] = {10, 12, 14, 16, 10, 12, 14};
    for (int32_t i = 0; i < kFontCount; ++i) {
        fonts[i] = std::make_unique<FixedWidthFont>(kHeights[i]);
    }
    colours = {
        {Colour::kScreenBackground, 0xFFFFFF},
        {Colour::kTitle, kNoColour},
        {Colour::kTitleText, kDefaultTextColour},
        {Colour::kPopupBackground, 0xFFFFFF},
        {Colour::kPopupBar, 0x445054},
        {Colour::kPopupText, kDefaultTextColour},
        {Colour::kMenuBackground, 0xFFFFFF},
        {Colour::kMenuText, kDefaultTextColour},
        {Colour::kBar, kNoColour},
        {Colour::kSecondBar, 0xD6E0E3},
        {Colour::kSoftKeyText, 0xFFFFFF},
        {Colour::kItemText, kDefaultTextColour},
        {Colour::kItemBackground, 0xFFFFFF},
        {Colour::kFocus, 0xFFB924},
        {Colour::kFocusText, kDefaultTextColour},
        {Colour::kHighlightedRowText, 0xC00000},
        {Colour::kRowText, kDefaultTextColour},
    };
}

int32_t FakeUiConfig::softKeyValue(int32_t index) const {
    return index == 0 || index == 1 ? softKeyValues[index] : 0;
}

// The font stays owned by this object; replacing the entry invalidates pointers handed out
// earlier.
Font* FakeUiConfig::font(int32_t index) const {
    return index >= 0 && index < kFontCount ? fonts[index].get() : nullptr;
}

int32_t FakeUiConfig::textBoxValue(int32_t index) const {
    return index == 0 || index == 1 ? textBoxValues[index] : 0;
}

// An erased entry reads the same as one set to kNoColour.
int32_t FakeUiConfig::colour(Colour which) const {
    const auto found = colours.find(which);
    return found == colours.end() ? kNoColour : found->second;
}

int32_t FakeUiConfig::skinColour(int32_t number) const {
    const auto found = skin.find(number);
    // Unset number 18 gives 0x650012, so different numbers stay distinguishable; a stored value is
    // returned even when it is 0.
    return found == skin.end() ? 0x650000 + number : found->second;
}

}  // namespace kelvor
