// What the toolkit reads of the values the core holds (device information, session
// configuration, settings, customization colours), through one small read-only interface:
// the toolkit sits below the core and cannot include it. The core implements it over its
// Settings, SessionConfig and CustomizationDefaults; tests use FakeUiConfig.
#pragma once

#include <cstdint>

#include "foundation/SharedString.h"
#include "foundation/String.h"

namespace kelvor {

class Font;

class UiConfig {
public:
    // 0xff000000 in a colour: none (or the style's default).
    static constexpr int32_t kNoColour = static_cast<int32_t>(0xff000000u);
    static constexpr int32_t kDefaultTextColour = 0x2B3B41;
    // The display scale S when the device reports none.
    static constexpr int32_t kDefaultDisplayScale = 100;
    static constexpr int32_t kFontCount = 7;
    // Unit systems of the settings' unit value (tag 6): 0 metric, 3 miles and feet, any other
    // miles and yards.
    static constexpr int32_t kUnitsMetric = 0;
    static constexpr int32_t kUnitsMilesFeet = 3;

    // The named colours of the configuration (0xRRGGBB, or kNoColour).
    enum class Colour {
        kScreenBackground,
        kTitle,  // kNoColour: no title fill
        kTitleText,
        kPopupBackground,
        kPopupBar,
        kPopupText,
        kMenuBackground,
        kMenuText,
        kBar,  // kNoColour: the bar images that the bar style flags select
        kSecondBar,
        kSoftKeyText,
        kItemText,
        kItemBackground,
        kFocus,
        kFocusText,
        // Rows of the icon lists: the text of a highlighted row and of a plain one.
        kHighlightedRowText,
        kRowText,
    };

    virtual ~UiConfig() = default;

    // Device information.
    // The display scale S, the screen's dots per inch (kDefaultDisplayScale when unknown).
    virtual int32_t displayScale() const = 0;
    // Bit 1 set: the letter keys send digit codes.
    virtual int32_t keyboardWord() const = 0;
    virtual bool hasHardwareKeyboard() const = 0;
    // Whether the soft-key labels share the title bar.
    virtual bool softKeyLabelsInTitle() const = 0;
    // The two soft-key values handed to the soft-key bars (index 0 or 1; 0 otherwise).
    virtual int32_t softKeyValue(int32_t index) const = 0;

    // Session configuration.
    // Set: Latin text, left alignment.
    virtual bool uiLeftToRight() const = 0;
    // 0 none, 1 or 2 (see reorderRightToLeft).
    virtual int32_t reorderMode() const = 0;
    // Font index 0..kFontCount-1; null outside or before the fonts are made.
    virtual Font* font(int32_t index) const = 0;
    // The font list rows are drawn in unless they pick another.
    virtual Font* defaultItemFont() const = 0;
    // The screens' title when they have none of their own.
    virtual SharedString defaultTitle() const = 0;
    // The application's name, which replaces "<app_name>" in the texts that name it.
    virtual String applicationName() const = 0;
    // Whether list screens page with the soft keys.
    virtual bool pagingFlag() const = 0;
    virtual int32_t screenStyleFlags() const = 0;
    // The text box's font and its two style values (index 0 or 1).
    virtual Font* textBoxFont() const = 0;
    virtual int32_t textBoxValue(int32_t index) const = 0;

    // Settings.
    // The settings' unit value (tag 6).
    virtual int32_t unitSystem() const = 0;
    // Distances in metric units (the unit value is kUnitsMetric).
    virtual bool metricUnits() const = 0;

    // Customization.
    virtual int32_t colour(Colour which) const = 0;
    // Bit 0 centred image; bits 1, 2 and 3 right, left and top edge images.
    virtual int32_t backgroundStyleFlags() const = 0;
    // Bit 0 bar image; bits 1 and 2 right and left edge images.
    virtual int32_t barStyleFlags() const = 0;
    // The skin colour table by colour number (the box painter uses 65, 69, 70, 76 and 80).
    virtual int32_t skinColour(int32_t number) const = 0;
};

}  // namespace kelvor
