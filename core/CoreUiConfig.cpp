#include "core/CoreUiConfig.h"

#include "core/DeviceInfo.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"

namespace kelvor {

CoreUiConfig::CoreUiConfig(const DeviceInfo& device, const SessionConfig& session,
                           const Settings& settings)
    : device_(device), session_(session), settings_(settings) {}

int32_t CoreUiConfig::displayScale() const {
    return device_.displayDpi > 0 ? device_.displayDpi : kDefaultDisplayScale;
}

int32_t CoreUiConfig::softKeyValue(int32_t index) const {
    (void)index;
    return 0;
}

bool CoreUiConfig::uiLeftToRight() const { return session_.uiLeftToRight(); }

int32_t CoreUiConfig::reorderMode() const { return session_.reorderMode(); }

Font* CoreUiConfig::font(int32_t index) const {
    return index >= 0 && index < kFontCount ? session_.font(index) : nullptr;
}

SharedString CoreUiConfig::defaultTitle() const { return session_.defaultTitle(); }

String CoreUiConfig::applicationName() const { return session_.applicationName(); }

int32_t CoreUiConfig::textBoxValue(int32_t index) const {
    (void)index;
    return 0;
}

int32_t CoreUiConfig::unitSystem() const { return settings_.value(Settings::kTagUnits); }

int32_t CoreUiConfig::colour(Colour which) const {
    switch (which) {
        case Colour::kTitleText:
        case Colour::kPopupText:
        case Colour::kMenuText:
        case Colour::kSoftKeyText:
        case Colour::kItemText:
        case Colour::kFocusText:
        case Colour::kHighlightedRowText:
        case Colour::kRowText:
            return kDefaultTextColour;
        default:
            return kNoColour;
    }
}

int32_t CoreUiConfig::skinColour(int32_t number) const {
    (void)number;
    return kNoColour;
}

}  // namespace kelvor
