#pragma once
// Makes the image pack: every picture the image catalogue names, as the PNG files the program
// loads from res/i/ (name + ".png", RGBA, so each carries its alpha plane), by the recipes of
// ImageRecipeTable: icons from the icon font, maneuver signs and signal bars drawn, the
// background in the screen-size variants the platform looks for, and the start screen's
// picture taken as it is from the sources. Sizes are those of a 240 x 320 screen times the
// scale (2 for 480 x 640). The same inputs always give the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class IconFont;

class ImagePackBuilder {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrRecipe = -1;  // a catalogue name without a recipe
    static constexpr int32_t kErrDraw = -2;    // a glyph missing from the font, or a failed drawing
    static constexpr int32_t kErrSource = -3;  // a kept picture missing from the sources
    static constexpr int32_t kErrScale = -4;   // a scale outside 1..kMaxScale

    static constexpr int32_t kMaxScale = 4;

    struct File {
        std::string name;  // under the root, "res/i/general/inbox.png"
        std::vector<uint8_t> bytes;
    };

    // The screen sizes of the background's variants ("res/i/background_<w>x<h>.png").
    struct ScreenSize {
        int32_t width;
        int32_t height;
    };
    static const std::vector<ScreenSize>& backgroundSizes();

    // Pictures kept as they are are read from sourceDir (name + ".png").
    ImagePackBuilder(const IconFont& font, std::string sourceDir, int32_t scale);

    // Every file of the pack, in catalogue order; on an error error() names the picture.
    [[nodiscard]] int32_t build(std::vector<File>& out);
    // One catalogue name's file(s).
    [[nodiscard]] int32_t buildOne(const std::string& name, std::vector<File>& out);
    const std::string& error() const { return error_; }

private:
    int32_t fail(int32_t code, const std::string& text);

    const IconFont& font_;
    std::string sourceDir_;
    int32_t scale_;
    std::string error_;
};

}  // namespace kelvor
