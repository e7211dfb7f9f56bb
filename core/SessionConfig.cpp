/*
 * Holds the languages, fonts and server parameters a running session works with. The constructor
 * derives both reading directions from the configured language codes, and createFonts later uses
 * them to settle the reorder mode. Fonts and their file names sit in parallel arrays, as do
 * parameter ids and values, so each pair is changed together. Lookups outside the font set or for
 * an unknown id give a null, empty or marker result instead of failing.
 */
#include "core/SessionConfig.h"

#include "core/CustomizationDefaults.h"
#include "platform/DrawingServices.h"
#include "platform/Font.h"

#include <utility>

namespace kelvor {

namespace {

bool readsRightToLeft(const String& code) { return code.equals("ar") || code.equals("he"); }

}  // namespace

SessionConfig::SessionConfig(const CustomizationDefaults& config)
    : uiLanguage_(config.text(CustomizationDefaults::kItemUiLanguage)),
      voiceLanguage_(config.text(CustomizationDefaults::kItemVoiceLanguage)),
      applicationName_(config.text(CustomizationDefaults::kItemTitle)) {
    // The fallback has to come before the directions are derived: with interface language "he" and
    // no voice language, both direction flags become 0.
    if (voiceLanguage_.length() == 0) {
        voiceLanguage_ = uiLanguage_;
    }
    uiLeftToRight_ = readsRightToLeft(uiLanguage_) ? 0 : 1;
    secondLeftToRight_ = readsRightToLeft(voiceLanguage_) ? 0 : 1;
}

SessionConfig::~SessionConfig() = default;

void SessionConfig::createFonts(DrawingServices& drawing) {
    static constexpr int32_t kStyles[kFontCount] = {0,           0,           0,           0,
                                                    Font::kBold, Font::kBold, Font::kBold, 0};
    static constexpr int32_t kSizes[kFontCount] = {
        Font::kSizeSmall, Font::kSizeMedium, Font::kSizeLarge, Font::kSizeHuge,
        Font::kSizeSmall, Font::kSizeMedium, Font::kSizeLarge, Font::kSizeHuge};
    for (int32_t i = 0; i < kFontCount; ++i) {
        fonts_[i] = drawing.CreateFont(kStyles[i], kSizes[i]);
        // A platform font has no file, so a name left by an earlier setFont is cleared.
        fontFiles_[i] = String();
    }
    furtherFont_ = drawing.CreateFont(Font::kBold, Font::kSizeMedium);
    // This only ever lowers the mode to 0; with a right-to-left language the mode set earlier
    // stays.
    if (uiLeftToRight_ != 0 && secondLeftToRight_ != 0) {
        reorderMode_ = 0;
    }
}

Font* SessionConfig::font(int32_t i) const {
    return i >= 0 && i < kFontCount ? fonts_[i].get() : nullptr;
}

void SessionConfig::setFont(int32_t i, std::unique_ptr<Font> font, const String& fileName) {
    if (i < 0 || i >= kFontCount) {
        return;
    }
    fonts_[i] = std::move(font);
    fontFiles_[i] = fileName;
}

String SessionConfig::fontFileName(int32_t i) const {
    return i >= 0 && i < kFontCount ? fontFiles_[i] : String();
}

bool SessionConfig::hasServerParam(int32_t id) const {
    for (int32_t i = 0; i < paramIds_.count(); ++i) {
        if (paramIds_[i] == id) {
            return true;
        }
    }
    return false;
}

String SessionConfig::getServerParam(int32_t id) const {
    for (int32_t i = 0; i < paramIds_.count(); ++i) {
        if (paramIds_[i] != id) {
            continue;
        }
        if (i < paramValues_.count() && !paramValues_[i].isNull()) {
            return paramValues_[i];
        }
        // The first entry with the id decides, so a later duplicate is not looked at even when
        // this value is null or absent.
        break;
    }
    return String(String(String("*** Server param "), id), " ***");
}

void SessionConfig::setServerParams(CountedArray<int16_t> ids, CountedArray<String> values) {
    paramIds_ = std::move(ids);
    paramValues_ = std::move(values);
}

}  // namespace kelvor
