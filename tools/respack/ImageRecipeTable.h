#pragma once
// How the image pack makes each catalogue picture: the one table that says which icon-font
// glyph stands for which catalogue name (with its colour and size), and the drawn pictures
// besides it (maneuver signs, signal bars, the background). A name without a recipe is a fault
// of the build, never a silent gap.

#include <cstdint>
#include <string>

namespace kelvor {

class ImageRecipeTable {
public:
    enum class Kind {
        kGlyph,       // a glyph of the icon font
        kSign,        // a maneuver sign drawn with the maneuver view's strokes and palette
        kSignalBars,  // the GPS signal strength: level bars
        kBackground,  // the screens' background picture
        kKeep,        // a picture of resources/images, laid as it is
    };

    // The colours of the icons: the toolkit's text colour by day, light ink by night, and the
    // status colours of the GPS and traffic pictures.
    enum class Ink { kText, kNight, kGood, kWarn, kAlert, kMuted, kAccent };

    enum class SignSize { kField, kLarge, kNext };

    struct Recipe {
        Kind kind = Kind::kGlyph;
        const char* glyph = nullptr;  // kGlyph: the glyph's name in the icon font
        Ink ink = Ink::kText;
        int32_t size = 0;  // side in pixels at scale 1 (kGlyph, kSignalBars)
        // kSign: which arrow ("turn_l", "rndbt90_r", ...), by day or night, and its size.
        std::string arrow;
        bool night = false;
        SignSize signSize = SignSize::kField;
        int32_t level = 0;  // kSignalBars: bars lit, 0..4
    };

    // The recipe of a catalogue name; false when the table has none.
    [[nodiscard]] static bool find(const std::string& name, Recipe& out);
    // The colour 0xRRGGBB of an ink.
    static uint32_t colourOf(Ink ink);
};

}  // namespace kelvor
