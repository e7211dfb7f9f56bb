// The named fonts of the application screens and their base size unit, in one place: the
// screens ask for a font by its role, and the table below can change without touching them.
//
// The fonts follow the session's font order (0 plain small, 1 plain medium, 2 plain large):
// | role                                 | font                 |
// |--------------------------------------|----------------------|
// | standard, standard dialog, text      | 1 (plain medium)     |
// | label, information                   | 0 (plain small)      |
// | large                                | 2 (plain large)      |
// | bold (headings, header strips)       | 5 (bold medium)      |
// The list font is the one list rows are drawn in (the configuration's default item font).
// The base text height h and the base size unit f are both the display scale S (the display's
// dots per inch): every size the screens derive from them has the (a x S + b) / 100 shape.
#pragma once

#include <cstdint>

namespace kelvor {

class Font;
class UiConfig;

class ScreenFonts {
public:
    static constexpr int32_t kStandard = 1;
    static constexpr int32_t kStandardDialog = 1;
    static constexpr int32_t kText = 1;
    static constexpr int32_t kLabel = 0;
    static constexpr int32_t kInformation = 0;
    static constexpr int32_t kLarge = 2;
    static constexpr int32_t kBold = 5;

    static Font* standard(const UiConfig& config);
    static Font* standardDialog(const UiConfig& config);
    static Font* text(const UiConfig& config);
    static Font* label(const UiConfig& config);
    static Font* information(const UiConfig& config);
    static Font* large(const UiConfig& config);
    static Font* bold(const UiConfig& config);
    static Font* list(const UiConfig& config);
    // h: the base text height.
    static int32_t baseTextHeight(const UiConfig& config);
    // f: the base size unit.
    static int32_t baseSizeUnit(const UiConfig& config);
};

}  // namespace kelvor
