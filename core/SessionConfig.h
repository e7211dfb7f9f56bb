#pragma once
// What the running session takes from the configuration and from the server: the user-interface
// and second (voice) languages with their text directions, the screens' fonts, the server
// parameters by id, the prompt clip timing and the route update interval.

#include <cstdint>
#include <memory>

#include "foundation/CountedArray.h"
#include "foundation/SharedString.h"
#include "foundation/String.h"

namespace kelvor {

class CustomizationDefaults;
class Font;
class DrawingServices;

class SessionConfig {
public:
    static constexpr int32_t kFontCount = 8;
    static constexpr int32_t kDefaultRouteUpdateIntervalMs = 600000;
    // Font modes: the platform's own fonts, or bitmap fonts read from files.
    static constexpr int32_t kFontModeNative = 2;
    static constexpr int32_t kFontModeBitmap = 3;

    explicit SessionConfig(const CustomizationDefaults& config);
    ~SessionConfig();

    SessionConfig(const SessionConfig&) = delete;
    SessionConfig& operator=(const SessionConfig&) = delete;

    // Makes the fonts: (style, size code) plain 8, plain 0, plain 16, plain 36, bold 8, bold 0,
    // bold 16, plain 36, and the further font bold 0. When both languages read left to right
    // nothing is ever reordered, so the reorder mode becomes 0.
    void createFonts(DrawingServices& drawing);
    // Font i of the set (null before createFonts or outside 0..kFontCount-1).
    Font* font(int32_t i) const;
    Font* furtherFont() const { return furtherFont_.get(); }
    // Puts font, read from fileName, in place i of the set (nothing outside 0..kFontCount-1).
    void setFont(int32_t i, std::unique_ptr<Font> font, const String& fileName);
    // The file font i was read from; empty for a platform font.
    String fontFileName(int32_t i) const;
    int32_t fontMode() const { return fontMode_; }
    void setFontMode(int32_t mode) { fontMode_ = mode; }
    // The address entry offers one fixed country in place of the country list.
    bool countryListFlag() const { return countryListFlag_; }
    void setCountryListFlag(bool on) { countryListFlag_ = on; }

    // Whether the server sent parameter id. Ids are kept as signed 16-bit values, so an id
    // above 32767 is never found.
    bool hasServerParam(int32_t id) const;
    // The value of parameter id; for a missing parameter (or a null value) the text
    // "*** Server param <id> ***", which shows wherever the missing value is used.
    String getServerParam(int32_t id) const;
    // Replaces the parameters by ids[i] = values[i].
    void setServerParams(CountedArray<int16_t> ids, CountedArray<String> values);

    const String& uiLanguage() const { return uiLanguage_; }
    const String& voiceLanguage() const { return voiceLanguage_; }
    void setUiLanguage(const String& code) { uiLanguage_ = code; }
    void setVoiceLanguage(const String& code) { voiceLanguage_ = code; }
    bool uiLeftToRight() const { return uiLeftToRight_ != 0; }
    bool secondLeftToRight() const { return secondLeftToRight_ != 0; }
    void setUiLeftToRight(bool leftToRight) { uiLeftToRight_ = leftToRight ? 1 : 0; }
    int32_t reorderMode() const { return reorderMode_; }
    void setReorderMode(int32_t mode) { reorderMode_ = mode; }

    // Whether a run of digits in a spoken text is read as one number.
    bool numbersWhole() const { return numbersWhole_ != 0; }
    // The screens' title when they have none of their own; empty.
    const SharedString& defaultTitle() const { return defaultTitle_; }
    // The application's name (configuration item 28).
    const String& applicationName() const { return applicationName_; }

    // Microseconds a prompt clip plays per byte and in addition per clip.
    int32_t clipMicrosPerByte() const { return clipMicrosPerByte_; }
    int32_t clipFixedMicros() const { return clipFixedMicros_; }
    void setClipTiming(int32_t microsPerByte, int32_t fixedMicros) {
        clipMicrosPerByte_ = microsPerByte;
        clipFixedMicros_ = fixedMicros;
    }
    uint32_t routeUpdateIntervalMs() const { return routeUpdateIntervalMs_; }
    void setRouteUpdateIntervalMs(uint32_t ms) { routeUpdateIntervalMs_ = ms; }

private:
    SharedString defaultTitle_{u""};
    int32_t numbersWhole_ = 1;
    String uiLanguage_;
    String voiceLanguage_;
    uint8_t uiLeftToRight_ = 1;
    uint8_t secondLeftToRight_ = 1;
    int32_t reorderMode_ = 0;
    std::unique_ptr<Font> fonts_[kFontCount];
    std::unique_ptr<Font> furtherFont_;
    String fontFiles_[kFontCount];
    int32_t fontMode_ = kFontModeNative;
    bool countryListFlag_ = false;
    String applicationName_;
    CountedArray<int16_t> paramIds_;
    CountedArray<String> paramValues_;
    int32_t clipMicrosPerByte_ = 0;
    int32_t clipFixedMicros_ = 0;
    uint32_t routeUpdateIntervalMs_ = kDefaultRouteUpdateIntervalMs;
};

}  // namespace kelvor
