/*
 * Turns a font role into an index into the configuration's fonts, so that changing one constant of
 * the class changes the font for every caller of that role.
 */
#include "screens/ScreenFonts.h"

#include "ui/text/UiConfig.h"

namespace kelvor {

Font* ScreenFonts::standard(const UiConfig& config) { return config.font(kStandard); }
Font* ScreenFonts::standardDialog(const UiConfig& config) { return config.font(kStandardDialog); }
Font* ScreenFonts::text(const UiConfig& config) { return config.font(kText); }
Font* ScreenFonts::label(const UiConfig& config) { return config.font(kLabel); }
Font* ScreenFonts::information(const UiConfig& config) { return config.font(kInformation); }
Font* ScreenFonts::large(const UiConfig& config) { return config.font(kLarge); }
Font* ScreenFonts::bold(const UiConfig& config) { return config.font(kBold); }
// Taken from the configuration's item font, not by index.
Font* ScreenFonts::list(const UiConfig& config) { return config.defaultItemFont(); }
// Same value as baseSizeUnit; SplashScreen sizes its squares from this one, Screen610 its centre
// row from the other.
int32_t ScreenFonts::baseTextHeight(const UiConfig& config) { return config.displayScale(); }
int32_t ScreenFonts::baseSizeUnit(const UiConfig& config) { return config.displayScale(); }

}  // namespace kelvor
