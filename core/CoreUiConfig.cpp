/*
 * Answers the toolkit's questions about fonts, texts, layout and colours from four referenced
 * sources, or with fixed values. Nothing is cached here, so each call asks its source again and a
 * change there shows at the next call. A colour takes two steps: colour() and skinColour() turn a
 * role or number into a table entry, then tableColour() reads that entry from the customization
 * and replaces a value that cannot be painted.
 */
#include "core/CoreUiConfig.h"

#include "core/CustomizationDefaults.h"
#include "core/DeviceInfo.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"

namespace kelvor {

namespace {

// Colour-table entries of the roles; see the header for the reasons.
constexpr int32_t kTitleEntry = 0;
// These are indexes into the colour table, not customization item numbers: entry 4, for example,
// is the one that item 40 sets.
constexpr int32_t kScreenBackgroundEntry = 1;
constexpr int32_t kTitleTextEntry = 3;
constexpr int32_t kItemBackgroundEntry = 4;
constexpr int32_t kItemTextEntry = 5;
constexpr int32_t kFocusTextEntry = 6;
constexpr int32_t kRowTextEntry = 7;
constexpr int32_t kRowFrameEntry = 8;
constexpr int32_t kFocusFrameEntry = 9;
constexpr int32_t kFocusShadowEntry = 10;
constexpr int32_t kRowShadowEntry = 11;
constexpr int32_t kFocusEntry = 12;
constexpr int32_t kHighlightedRowTextEntry = 14;
constexpr int32_t kSoftKeyTextEntry = 16;
constexpr int32_t kMenuTextEntry = 18;
constexpr int32_t kBarEntry = 19;
constexpr int32_t kMenuBackgroundEntry = 20;
constexpr int32_t kSecondBarEntry = 21;
constexpr int32_t kPopupBackgroundEntry = 25;
constexpr int32_t kPopupBarEntry = 27;
constexpr int32_t kPopupTextEntry = 28;

// Colours are plain 24-bit values, so anything with a bit set in the top byte lies outside the
// range and cannot be painted as it stands.
constexpr int32_t kLargestColour = 0xFFFFFF;

}  // namespace

CoreUiConfig::CoreUiConfig(const DeviceInfo& device, const SessionConfig& session,
                           const Settings& settings, const CustomizationDefaults& customization)
    : device_(device), session_(session), settings_(settings), customization_(customization) {}

int32_t CoreUiConfig::displayScale() const {
    // A record with no usable resolution, zero or negative, gets the default, so the toolkit does
    // not scale by it.
    return device_.displayDpi > 0 ? device_.displayDpi : kDefaultDisplayScale;
}

int32_t CoreUiConfig::softKeyValue(int32_t index) const {
    (void)index;
    return 0;
}

bool CoreUiConfig::uiLeftToRight() const { return session_.uiLeftToRight(); }

int32_t CoreUiConfig::reorderMode() const { return session_.reorderMode(); }

Font* CoreUiConfig::font(int32_t index) const {
    // The index is checked before the session is asked; callers must expect null for an index
    // outside the range.
    return index >= 0 && index < kFontCount ? session_.font(index) : nullptr;
}

SharedString CoreUiConfig::defaultTitle() const { return session_.defaultTitle(); }

String CoreUiConfig::applicationName() const { return session_.applicationName(); }

int32_t CoreUiConfig::textBoxValue(int32_t index) const {
    (void)index;
    return 0;
}

int32_t CoreUiConfig::unitSystem() const { return settings_.value(Settings::kTagUnits); }

int32_t CoreUiConfig::tableColour(int32_t index, bool noneAllowed) const {
    // The "none" value is negative as a signed 32-bit number, so it fails the range test and needs
    // its own check. With 0xff000000 stored, the title keeps "none", while the screen background
    // falls through to its built-in 0xFFFFFF. A stored 0x1000000 is one too large and is replaced
    // for every role.
    const int32_t value = customization_.colour(index);
    if (value >= 0 && value <= kLargestColour) {
        return value;
    }
    if (noneAllowed && value == kNoColour) {
        return kNoColour;
    }
    return CustomizationDefaults::defaultColour(index);
}

int32_t CoreUiConfig::colour(Colour which) const {
    switch (which) {
        case Colour::kScreenBackground:
            return tableColour(kScreenBackgroundEntry, false);
        case Colour::kTitle:
            return tableColour(kTitleEntry, true);
        case Colour::kTitleText:
            return tableColour(kTitleTextEntry, false);
        case Colour::kPopupBackground:
            return tableColour(kPopupBackgroundEntry, false);
        case Colour::kPopupBar:
            return tableColour(kPopupBarEntry, false);
        case Colour::kPopupText:
            return tableColour(kPopupTextEntry, false);
        case Colour::kMenuBackground:
            return tableColour(kMenuBackgroundEntry, false);
        case Colour::kMenuText:
            return tableColour(kMenuTextEntry, false);
        case Colour::kBar:
            return tableColour(kBarEntry, true);
        case Colour::kSecondBar:
            return tableColour(kSecondBarEntry, false);
        case Colour::kSoftKeyText:
            return tableColour(kSoftKeyTextEntry, false);
        case Colour::kItemText:
            return tableColour(kItemTextEntry, false);
        case Colour::kItemBackground:
            return tableColour(kItemBackgroundEntry, false);
        case Colour::kFocus:
            return tableColour(kFocusEntry, false);
        case Colour::kFocusText:
            return tableColour(kFocusTextEntry, false);
        case Colour::kHighlightedRowText:
            return tableColour(kHighlightedRowTextEntry, false);
        case Colour::kRowText:
            return tableColour(kRowTextEntry, false);
    }
    // Reached only by a value without a case above, since each case returns; a new role needs its
    // own case or it is painted in this colour.
    return kDefaultTextColour;
}

int32_t CoreUiConfig::skinColour(int32_t number) const {
    switch (number) {
        case 65:
            return tableColour(kRowFrameEntry, false);
        case 69:
            return tableColour(kRowShadowEntry, false);
        case 70:
            return tableColour(kFocusFrameEntry, false);
        case 76:
        case 80:
            return tableColour(kFocusShadowEntry, false);
        default:
            // Here "none" means that the number has no table entry. The numbers listed above pass
            // false to tableColour(), so a customization cannot make them "none".
            return kNoColour;
    }
}

}  // namespace kelvor
